// Temporary folders for tests, file helpers, and a snapshot of a folder tree to compare extractions.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + "/" + relative.
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

// Writes bytes to path, creating the folders on the way.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Deterministic incompressible bytes.
std::string PseudoRandomBytes(size_t size, uint32_t seed);

// Every file, folder and symbolic link under root by relative path: a file maps to its bytes, a
// folder "name/" to "", a symbolic link to "-> " + its target. Modes and times are not compared.
std::map<std::string, std::string> SnapshotTree(const std::string& root);
// Lines of differences between two snapshots, "" when equal (for assertion messages).
std::string DiffSnapshots(const std::map<std::string, std::string>& expected,
                          const std::map<std::string, std::string>& actual);
