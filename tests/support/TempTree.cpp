// Temporary folders for tests, file helpers, and a snapshot of a folder tree to compare extractions.
#include "TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "kestrune-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string PseudoRandomBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::map<std::string, std::string> SnapshotTree(const std::string& root)
{
    std::map<std::string, std::string> snapshot;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return snapshot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            snapshot[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            snapshot[relative + "/"] = "";
        else
            snapshot[relative] = ReadFile(it->path().string());
    }
    return snapshot;
}

std::string DiffSnapshots(const std::map<std::string, std::string>& expected,
                          const std::map<std::string, std::string>& actual)
{
    std::string diff;
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        if (it == actual.end())
            diff += "missing: " + name + "\n";
        else if (it->second != bytes)
            diff += "differs: " + name + " (" + std::to_string(it->second.size()) + " bytes, expected " +
                    std::to_string(bytes.size()) + ")\n";
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name))
            diff += "unexpected: " + name + "\n";
    return diff;
}
