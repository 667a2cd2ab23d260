// EntryExtractor: reading entries out of the open archive, onto the disk, into memory or only tested; the
// work ahead that decodes (and writes) the coming entries on other threads; the folder times and modes that
// are set once the folders' contents are in.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DecodeAhead;
class ExtractFolderCache;
struct CentralRecord;
struct DecodedEntry;
struct EngineSettings;
struct EntryInfo;
struct OpenArchive;
class OtherFormatAhead;
class OtherFormatArchive;

class EntryExtractor {
public:
    explicit EntryExtractor(const EngineSettings& settings);
    ~EntryExtractor();
    EntryExtractor(const EntryExtractor&) = delete;
    EntryExtractor& operator=(const EntryExtractor&) = delete;

    // While set, reading an entry skips the CRC comparison.
    void SetIgnoreCrc(bool ignore) { m_ignoreCrc = ignore; }
    bool IgnoresCrc() const { return m_ignoreCrc; }

    enum class Outcome { extracted, extractedBadData, keptExisting };
    // One entry under destination. replace: whatever has the target's name is replaced, else kept and the
    // entry skipped. Folders are made now and get their time and mode from ApplyPendingFolderAttributes.
    Outcome Extract(const OpenArchive& archive, uint32_t index, const std::string& destination, bool fullPath,
                    const char* newName, bool replace);
    // Where Extract writes an entry of that stored name ("" destination: the path relative to it).
    std::string ExtractPath(const std::string& entryName, const std::string& destination, bool fullPath,
                            const char* newName) const;
    // Appends the entry's data to out; raises CZipException 122 past limit bytes. False on a failed check.
    bool ExtractToMemory(const OpenArchive& archive, uint32_t index, std::vector<uint8_t>& out, uint64_t limit);
    // Decodes the whole entry and compares its local header with its record. False when compressed data is
    // left over.
    bool Test(const OpenArchive& archive, uint32_t index);
    void ApplyPendingFolderAttributes();

    // The same three for an archive of another format (OtherFormatEntries.cpp): the same names, links and
    // folders are refused; device nodes, FIFOs and sockets are never made (609); setuid, setgid and sticky
    // bits are dropped; the holes of sparse entries stay holes.
    Outcome ExtractOther(OtherFormatArchive& archive, uint32_t index, const std::string& destination, bool fullPath,
                         const char* newName, bool replace);
    bool OtherToMemory(OtherFormatArchive& archive, uint32_t index, std::vector<uint8_t>& out, uint64_t limit);
    bool TestOther(OtherFormatArchive& archive, uint32_t index);
    // Starts writing the run's files ahead (OtherFormatAhead.h); any earlier work ahead ends.
    void ReadAheadOther(const OtherFormatArchive& archive, const std::vector<uint32_t>& indexes,
                        const std::string& destination);

    // Starts decoding indexes ahead (see CZipEngine::ReadAhead); any earlier work ahead ends.
    void ReadAhead(const OpenArchive& archive, std::vector<uint32_t> indexes, bool keepData,
                   const std::string* destination);
    // Ends the decoding ahead: the directory is about to change.
    void EndReadAhead();
    // Ends the decoding ahead and lets go of the destination folder kept open (the archive closes or changes).
    void EndWorkAhead();

private:
    struct PendingFolder {
        std::string destination;
        std::vector<std::string> parts; // below destination, as the extraction walked them
        uint32_t mode;
        std::time_t mtime;
    };

    // How many leading parts of a name the base folder covers when the name lies below it, else 0.
    size_t BaseFolderDepth(const std::vector<std::string>& parts) const;
    // Decodes an entry with the callback of that kind around it. taken: an entry already taken from the
    // work ahead (then not asked for again). sink may be empty when only the progress is reported.
    // sinkFd: the fresh file at externalPath the sink writes, if it writes one; a large entry may then be
    // written on a thread of the decoder's, or inflated straight into the file (DecodeRequest).
    bool DecodeWithProgress(const OpenArchive& archive, uint32_t index, const CentralRecord& r, const EntryInfo& info,
                            int kind, const char* externalPath,
                            const std::function<void(const uint8_t*, size_t)>& sink,
                            std::optional<DecodedEntry>* taken = nullptr, int sinkFd = -1);

    const EngineSettings& m_settings;
    bool m_ignoreCrc = false;
    std::unique_ptr<DecodeAhead> m_decodeAhead;
    std::unique_ptr<OtherFormatAhead> m_otherAhead;
    std::unique_ptr<ExtractFolderCache> m_folderCache; // the folder the last extracted entry went into
    std::vector<PendingFolder> m_pendingFolders;
};
