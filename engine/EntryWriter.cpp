// EntryWriter: one new entry's record, local header and data (EntryWriter.h).
#include "EntryWriter.h"

#include "AddAhead.h"
#include "ArchiveFile.h"
#include "ByteBuffer.h"
#include "ByteOrder.h"
#include "CentralDirectoryReader.h"
#include "Codec.h"
#include "DosTime.h"
#include "EntryCipher.h"
#include "EntryInfo.h"
#include "ExtraFields.h"
#include "FileUtil.h"
#include "ParallelDeflate.h"
#include "ProgressCallback.h"
#include "RecordWriter.h"
#include "ZipException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr size_t kStreamChunk = 1 << 20;
constexpr uint64_t kZip64Threshold = 0xFFFF0000u; // leaves room for deflate's worst-case growth
constexpr uint16_t kMethodAes = 99;
constexpr uint8_t kAes256 = 3;

// An AES entry carries method 99 and the real method in its AES field; AE-2 leaves the CRC out (0), so the
// plain data's checksum does not leak beside its encryption.
void MarkAes(CentralRecord& r, const std::string& plainExtra, uint16_t actualMethod)
{
    r.method = kMethodAes;
    r.crc = 0;
    r.versionNeeded = std::max<uint16_t>(r.versionNeeded, 51);
    r.SetExtra(plainExtra + AesExtraBlock({2, kAes256, actualMethod}));
}

bool IsAscii(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The extended timestamp field with the modification time (UTC), as Info-ZIP writes it.
std::string TimestampExtra(time_t mtime)
{
    std::string out;
    if (mtime < 0 || static_cast<uint64_t>(mtime) > 0xFFFFFFFFu) return out;
    ByteWriter(out).U16(0x5455).U16(5).U8(1).U32(static_cast<uint32_t>(mtime));
    return out;
}

// A file to add, opened for reading without following a link.
class FileHandle {
public:
    explicit FileHandle(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0) CFileException::ThrowErrno(errno, path);
    }
    ~FileHandle() { ::close(m_fd); }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Samples spread over a large file (its start, its end and three places between) that deflate cannot shrink
// (packed or encrypted data) mean the whole file is stored at once, instead of being deflated in full and
// then written again stored. One sample that shrinks is enough to deflate the file: a packed header in front
// of compressible data (an installer, a disk image) must not decide for the rest.
bool LooksIncompressible(int fd, const std::string& path, uint64_t size)
{
    constexpr size_t kSample = 256 * 1024;
    constexpr uint64_t kPlaces = 5;
    if (size < kSample)
        return false;
    ScratchBuffer sample(3, kSample);
    ScratchBuffer packed(0, DeflateBound(1, kSample));
    const uint64_t places = size >= kPlaces * kSample ? kPlaces : 1;
    for (uint64_t i = 0; i < places; ++i) {
        const uint64_t at = places == 1 ? 0 : (size - kSample) / (places - 1) * i;
        ssize_t n;
        do {
            n = ::pread(fd, sample.data(), kSample, static_cast<off_t>(at));
        } while (n < 0 && errno == EINTR);
        if (n < 0) CFileException::ThrowErrno(errno, path);
        if (static_cast<size_t>(n) < kSample) return false; // the file shrank meanwhile: let the deflate decide
        const size_t out = DeflateWhole(1, sample.data(), kSample, packed.data(), packed.size());
        if (out != 0 && out < kSample - kSample / 64) return false;
    }
    return true;
}

// Writes a large file's data as it is read, deflated unless it looks incompressible (then stored), and
// stored after all when deflating did not shrink it. The header written first is rewritten at the end.
uint64_t StreamFileEntry(ArchiveFile& file, CentralRecord& r, int fd, const std::string& path, const struct stat& st,
                         int level, EntryCipher* cipher, const std::function<void(uint64_t, bool)>& step)
{
    const bool zip64 = static_cast<uint64_t>(st.st_size) >= kZip64Threshold;
    const uint64_t headerAt = r.localHeaderOffset;
    const bool aes = cipher && !(r.flags & flagDataDescriptor);
    const std::string plainExtra(r.Extra());
    const std::string cryptHeader = cipher ? cipher->Header() : std::string();
    uint64_t crc = 0;

    // Writes the data once with the given method, deflated in pieces on every core or stored as read;
    // returns the bytes of data written.
    const auto writeData = [&](uint16_t method, uint64_t dataAt, bool report) -> uint64_t {
        if (::lseek(fd, 0, SEEK_SET) < 0) CFileException::ThrowErrno(errno, path);
        if (cipher) cipher->Restart();
        uint64_t at = dataAt;
        const auto put = [&](uint8_t* data, size_t size) {
            if (cipher) cipher->Encrypt(data, size);
            file.WriteAt(at, data, size);
            at += size;
        };
        if (!cryptHeader.empty()) {
            file.WriteAt(at, cryptHeader.data(), cryptHeader.size());
            at += cryptHeader.size();
        }
        const auto readPiece = [&](uint8_t* buf, size_t cap) { return ReadFull(fd, buf, cap, path); };
        DeflatedStream data;
        if (method == 8) {
            data = DeflateInPieces(level, readPiece, [&](uint8_t* p, size_t size, uint64_t plainBytes) {
                put(p, size);
                if (report && plainBytes > 0) step(plainBytes, false);
            });
            if (report) step(0, true);
        } else {
            std::vector<uint8_t> buf(kStreamChunk);
            for (;;) {
                const size_t n = readPiece(buf.data(), buf.size());
                data.crc = Crc32(data.crc, buf.data(), n);
                data.plainSize += n;
                put(buf.data(), n);
                const bool last = n < buf.size();
                if (report) step(n, last);
                if (last) break;
            }
        }
        if (cipher) {
            const std::string trailer = cipher->Trailer();
            file.WriteAt(at, trailer.data(), trailer.size());
            at += trailer.size();
        }
        if (!zip64 && (data.plainSize >= kMax32 || at - dataAt >= kMax32))
            CZipException::Throw(CZipException::generic, path, EFBIG, ZipDetail::fileGrewPast4GiB);
        crc = data.crc;
        r.uncompressedSize = data.plainSize;
        return at - dataAt;
    };

    uint16_t method = level > 0 && !LooksIncompressible(fd, path, static_cast<uint64_t>(st.st_size)) ? 8 : 0;
    // The header written first has the size of the final one: method and AES field are already in place.
    r.method = method;
    if (aes) MarkAes(r, plainExtra, method);
    const size_t overhead = cryptHeader.size() + (aes ? WinZipAes::kAuthCodeSize : 0);
    const uint64_t dataAt = headerAt + BuildLocalHeader(r, r.Extra(), zip64).size();
    uint64_t written = writeData(method, dataAt, true);
    if (method == 8 && written - overhead >= r.uncompressedSize) {
        method = 0; // did not shrink: store it instead
        written = writeData(0, dataAt, false);
    }
    r.method = method;
    r.crc = static_cast<uint32_t>(crc);
    if (aes) MarkAes(r, plainExtra, method);
    r.compressedSize = written;
    if (zip64) r.versionNeeded = std::max<uint16_t>(r.versionNeeded, 45);
    const std::string header = BuildLocalHeader(r, r.Extra(), zip64);
    file.WriteAt(headerAt, header.data(), header.size());
    uint64_t end = dataAt + written;
    if (r.flags & flagDataDescriptor) {
        const std::string dd = BuildDataDescriptor(r, zip64);
        file.WriteAt(end, dd.data(), dd.size());
        end += dd.size();
    }
    return end;
}

// A regular file's data: small files compressed in memory and written in one go, large ones streamed.
uint64_t WriteFileEntry(ArchiveFile& file, CentralRecord& r, const std::string& path, const struct stat& st,
                        const NewEntryOptions& options)
{
    const int level = options.level;
    const std::string noPassword;
    const std::string& password = options.password ? *options.password : noPassword;
    const std::string name(r.Name());
    const bool encrypt = !password.empty();
    const bool aes = encrypt && options.aes;
    ProgressCallback* cb = options.progress;
    if (cb) {
        cb->Init(name.c_str(), path.c_str());
        cb->SetTotal(static_cast<uint64_t>(st.st_size));
    }
    const auto step = [&](uint64_t n, bool last) {
        if (cb && !cb->Step(n))
            CZipException::Throw(last ? CZipException::abortedSafely : CZipException::abortedAction, path);
    };
    // Traditional encryption takes its check byte from the time, so its sizes and CRC follow the data; AES
    // needs no check byte and its headers are written complete.
    if (encrypt) r.flags |= aes ? flagEncrypted : flagEncrypted | flagDataDescriptor;
    std::unique_ptr<EntryCipher> cipher;
    if (aes) cipher = MakeAesCipher(password, kAes256);
    else if (encrypt) cipher = MakeTraditionalCipher(password, static_cast<uint8_t>(r.dosTime >> 8));
    const std::string plainExtra(r.Extra());
    const uint64_t headerAt = r.localHeaderOffset;
    uint64_t end;

    if (static_cast<uint64_t>(st.st_size) <= kWholeFileLimit) {
        // Small file: compressed in memory (perhaps already, on another thread), then written in one go.
        std::optional<PreparedFile> prepared;
        if (options.prepared) prepared = options.prepared->Take(path, st, level);
        if (!prepared) {
            FileHandle in(path);
            prepared = PrepareFileFrom(in.Fd(), path, st, level);
        }
        ByteBuffer& body = prepared->body;
        r.crc = prepared->crc;
        r.uncompressedSize = prepared->size;
        r.method = prepared->deflated ? 8 : 0;
        std::string header, trailer;
        if (cipher) {
            header = cipher->Header();
            cipher->Encrypt(body.data(), body.size());
            trailer = cipher->Trailer();
        }
        if (aes) MarkAes(r, plainExtra, r.method);
        r.compressedSize = header.size() + body.size() + trailer.size();
        // The body is written from where it was compressed, between its headers, not copied behind them.
        const std::string head = BuildLocalHeader(r, r.Extra(), false) + header;
        if (r.flags & flagDataDescriptor) trailer += BuildDataDescriptor(r, false);
        file.WriteAt(headerAt,
                       {{head.data(), head.size()}, {body.data(), body.size()}, {trailer.data(), trailer.size()}});
        step(prepared->size, true);
        end = headerAt + head.size() + body.size() + trailer.size();
    } else {
        FileHandle in(path);
        end = StreamFileEntry(file, r, in.Fd(), path, st, level, cipher.get(), step);
    }
    if (cb) cb->End();
    return end;
}

} // namespace

CentralRecord NewEntryRecord(const std::string& name, const struct stat& st, uint64_t offset)
{
    const bool isDir = S_ISDIR(st.st_mode);
    CentralRecord r;
    r.versionMadeBy = static_cast<uint16_t>((hostUnix << 8) | 30);
    r.versionNeeded = 20;
    r.flags = IsAscii(name) ? 0 : flagUtf8;
    r.method = 0;
    TimeToDosDateTime(st.st_mtime, r.dosDate, r.dosTime);
    const uint32_t dosAttrs = (isDir ? uint32_t{attrFolder} : 0u) | ((st.st_mode & S_IWUSR) ? 0u : uint32_t{attrReadOnly});
    r.externalAttr = (static_cast<uint32_t>(st.st_mode) << 16) | dosAttrs;
    r.SetText(name, name, TimestampExtra(st.st_mtime), {});
    r.localHeaderOffset = offset;
    return r;
}

uint64_t WriteNewEntry(ArchiveFile& file, CentralRecord& r, const std::string& path, const struct stat& st,
                       const NewEntryOptions& options)
{
    uint64_t end = r.localHeaderOffset;
    if (S_ISDIR(st.st_mode)) {
        r.versionNeeded = 10;
        const std::string header = BuildLocalHeader(r, r.Extra(), false);
        file.WriteAt(end, header.data(), header.size());
        end += header.size();
    } else if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) CFileException::ThrowErrno(errno, path);
        r.versionNeeded = 10;
        r.crc = Crc32(0, target.data(), static_cast<size_t>(n));
        r.compressedSize = r.uncompressedSize = static_cast<uint64_t>(n);
        std::string bytes = BuildLocalHeader(r, r.Extra(), false);
        bytes.append(target.data(), static_cast<size_t>(n));
        file.WriteAt(end, bytes.data(), bytes.size());
        end += bytes.size();
    } else {
        end = WriteFileEntry(file, r, path, st, options);
    }
    return end;
}
