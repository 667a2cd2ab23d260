// ArchiveWriter: every change to the open archive: entries added and deleted, comments written, and the
// journal steps that keep each change whole (begin, flush and commit, roll back).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AddAhead;
class ArchiveReader;
struct EngineSettings;
struct OpenArchive;

class ArchiveWriter {
public:
    // reader reloads the directory once a write is undone.
    ArchiveWriter(const EngineSettings& settings, const ArchiveReader& reader);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // The folder inside the archive that Add stores under ("docs/sub"); "" for the top.
    void SetStoredFolder(const std::string& folder);
    // The stored name Add gives path, "" for the base folder's own item.
    std::string AddedNameFor(const std::string& path, bool isDir, bool fullPath) const;
    // As CZipEngine::WouldReplace and NameClash.
    bool WouldReplace(OpenArchive& archive, const std::string& path, bool fullPath) const;
    std::string NameClash(OpenArchive& archive, const std::string& path, bool fullPath) const;

    // Adds a file, a folder or a symlink at the archive's end (see CZipEngine::AddFile). level: 0-9 or
    // CZipEngine::kLevelUltra, anything else means 6.
    bool Add(OpenArchive& archive, const std::string& path, int level, bool fullPath);
    void AbortNewEntry(OpenArchive& archive);
    // Files the coming adds take, compressed ahead on other threads (see CZipEngine::PrepareAhead).
    void PrepareAhead(const std::vector<std::string>& paths, int level, const std::vector<uint64_t>& sizes);
    void EndPrepareAhead();

    // Removes the entries (any order, repeats and indexes past the end ignored) and closes up their space.
    void Delete(OpenArchive& archive, std::vector<uint32_t> indexes);
    bool SetArchiveComment(OpenArchive& archive, const std::string& comment);
    bool SetEntryComment(OpenArchive& archive, uint32_t index, const std::string& comment);

    // Writes the central directory when it changed and commits the journal, then closes up the space of the
    // entries adds replaced. A failed write is rolled back.
    void Flush(OpenArchive& archive);
    // Flushes (or, abandon, undoes the writes since the last flush) and closes the file.
    void Close(OpenArchive& archive, bool abandon);

private:
    // Saves the archive's tail before the first byte of it is overwritten.
    void BeginWrite(OpenArchive& archive);
    // Undoes the writes since the last consistent state (journal) and reloads the directory.
    void RollBack(OpenArchive& archive);
    // After a flush: closes up the space of the entries adds replaced.
    void CloseUpReplaced(OpenArchive& archive);
    std::string StoredNameFor(const std::string& path, bool fullPath) const;

    const EngineSettings& m_settings;
    const ArchiveReader& m_reader;
    std::string m_storedFolder; // normalised, no slash at either end
    std::unique_ptr<AddAhead> m_compressAhead;
};
