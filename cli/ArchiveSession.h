// ArchiveSession: one archive opened through the document for a command, and entry names resolved to indexes.
#pragma once

#include "KestruneDoc.h"
#include "TerminalSeam.h"

#include <cstdint>
#include <string>
#include <vector>

// Why an archive that opened read-only cannot be changed: "the file system is read-only", else "it can
// only be read".
std::string ReadOnlyText(const std::string& path);

class ArchiveSession {
public:
    ArchiveSession();
    ~ArchiveSession();

    // Where the password of an archive with encrypted names is asked; the run's source, so it is asked once.
    void SetPasswords(class PasswordSource* passwords) { m_seam.SetPasswords(passwords); }
    // Opens an existing archive; raises CliUsageError with the reason when it cannot be opened.
    void Open(const std::string& path);
    // Opens it with --encoding's character set for the stored names when the option is given.
    void Open(const std::string& path, const class ParsedArgs& args);
    // Opens the archive, or creates it when no file is there (add).
    void OpenOrCreate(const std::string& path);
    // Writes the central directory and closes; false (and the reason on stderr) when the write failed.
    bool Close();

    // The document with its folder tree, built on first use: listing and testing never need it.
    CKestruneDoc& Doc();
    CZipEngine& Engine() { return m_doc.EngineToChange(); }

    // Entry indexes for names as `list` prints them: an exact entry name, or a folder (with or without
    // its trailing '/') standing for its whole subtree. Each index once, in the order first named.
    // Raises CliUsageError naming every name that matches nothing.
    std::vector<uint32_t> Resolve(const std::vector<std::string>& names) const;
    // The one entry a name stands for: the entry of that exact name, or a folder's own entry.
    // Raises CliUsageError when there is none.
    uint32_t ResolveSingle(const std::string& name) const;

private:
    // The tree node of a folder name ("a/b" or "a/b/"); null when the tree has no such folder.
    const CFolderNode* FindFolder(const std::string& name) const;
    std::vector<uint32_t> ExactEntries(const std::string& name) const;
    [[noreturn]] void ThrowOpenFailure(const std::string& path) const;
    const CFolderNode* Tree() const;

    CTerminalSeam m_seam;
    CKestruneDoc m_doc;
    std::string m_path;
    bool m_open = false;
};
