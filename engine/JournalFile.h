// JournalFile: the file beside an archive that the write journal (WriteJournal.h) and the move journal
// (MoveJournal.h) keep at one path; one of them at a time. Both journals build on this, neither on the other.
//
// A journal found beside an archive is carried out only when it is provably that archive's own: a regular
// file reached without a link, owned by the archive's owner (or by the user who runs this process, who
// wrote it), naming the archive's device and inode and the size it had when the change began, with every
// offset inside that size and its checksums right. Anyone who can create files in the archive's folder can
// put a file there; one that does not pass is left untouched and the archive is read as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ArchiveFile;
class ByteWriter;

class JournalFile {
public:
    enum class Kind { unknown, write, move };
    static constexpr size_t kMagicSize = 12;
    // The identity a journal names and where it sits in its header (right after the magic).
    struct Identity {
        uint64_t device = 0, inode = 0, sizeAtStart = 0;
    };
    static constexpr size_t kIdentitySize = 24;

    static std::string PathFor(const std::string& archivePath);
    // True when anything (a file, a link, anything else) has the journal's name.
    static bool Exists(const std::string& archivePath);
    // Removes the journal once the archive is consistent again.
    static void Commit(const std::string& archivePath);

    // Writes a new journal of kind: a header of the magic, the archive's identity (its size now as the size
    // at start), fields and a CRC of all these, then body. The file is whole and synced before it gets the
    // journal's name, and an existing name is never replaced. journal is left open (read-write) under it.
    static void Create(const ArchiveFile& archive, Kind kind, std::string_view fields, std::string_view body,
                       ArchiveFile& journal);
    // Whether the header's last four bytes are the CRC of the rest.
    static bool HeaderIntact(const uint8_t* header, size_t size);

    enum class Found { none, opened, refused };
    // Opens the journal beside the archive (flags O_RDONLY or O_RDWR) when it may be the archive's own
    // (a regular file, no link, a trusted owner), without blocking whatever it is. refused: why says why
    // (a phrase such as "it belongs to another user").
    static Found OpenTrusted(const ArchiveFile& archive, ArchiveFile& journal, int flags, std::string& why);
    // The kind the journal's magic names; unknown for a file too short or of another format.
    static Kind KindOf(const ArchiveFile& journal);
    // Reads the identity stored at header + kMagicSize and checks it names archive; why says otherwise.
    static bool NamesArchive(const uint8_t* header, const ArchiveFile& archive, Identity& stored, std::string& why);

    // The one line an open gives when a journal was not carried out.
    static std::string NotAppliedNotice(const std::string& archivePath, const std::string& why);

    // Reasons shared by both journals' checks.
    static const char* const kDamaged;
    static const char* const kDoesNotFit;
};
