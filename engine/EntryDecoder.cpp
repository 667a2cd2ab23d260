// Decoding an entry's data with its checks; deflate is inflated in one piece with libdeflate (in scratch
// buffers for small entries, in mapped ones for large entries where memory allows) and streamed through
// zlib otherwise, the other methods go through their stream decoders, and WinZip AES data is authenticated
// as it is read. A large entry's pieces may go to the sink on a thread of its own.
#include "EntryDecoder.h"

#include "ArchiveFile.h"
#include "ByteBuffer.h"
#include "ByteOrder.h"
#include "Codec.h"
#include "CompressionMethods.h"
#include "ExtraFields.h"
#include "FileMapping.h"
#include "MappedBuffer.h"
#include "MemoryGrant.h"
#include "Prefault.h"
#include "ProgressCallback.h"
#include "ReadWindow.h"
#include "SinkThread.h"
#include "WinZipAes.h"
#include "ZipCrypto.h"
#include "ZipException.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr size_t kMinChunk = 256 * 1024;
// Pieces a sink on its own thread may be behind by (each a chunk): enough to ride out an uneven write.
constexpr size_t kPiecesAhead = 8;
// No deflate data decodes to more than this many times its size (258 bytes from a code of about two bits):
// a declared size beyond it is a lie, and not worth mapping memory for.
constexpr uint64_t kMaxDeflateRatio = 1032;

constexpr uint16_t kMethodAes = 99;

// Damage met while decoding, raised once the cipher has had its say (see VerifyDecoded).
struct Failure {
    int code;
    ErrorDetail detail;
};

// Feeds decoded pieces to the sink and the callback, keeping the CRC and the count.
class Output {
public:
    Output(const DecodeRequest& req, const std::function<void(const uint8_t*, size_t)>& sink, uint64_t declared)
        : m_req(req), m_sink(sink), m_declared(declared) {}

    // From here on, when the request allows it, the pieces go to the sink on a thread of its own.
    void HandOnFromThread(size_t pieceSize)
    {
        if (m_req.sinkOnThread && !m_thread) m_thread.emplace(m_sink, pieceSize, kPiecesAhead);
    }
    // Where the next piece may be made (size bytes, at most the thread's piece size): free until Put.
    uint8_t* Space(size_t size)
    {
        if (m_thread) return m_thread->Space();
        if (m_space.size() < size) m_space.resize(size);
        return m_space.data();
    }
    // A piece made in Space, or one that stays unchanged until Flush. toSink false: only counted, checked
    // and reported, as the data is where the sink would put it already.
    void Put(const uint8_t* p, size_t n, bool toSink = true)
    {
        if (n == 0) return;
        m_total += n;
        if (m_total > m_declared) throw Failure{CZipException::badZipFile, ZipDetail::moreDataThanSize};
        m_crc = Crc32(m_crc, p, n);
        if (toSink) {
            if (m_thread) m_thread->Put(p, n);
            else m_sink(p, n);
        }
        if (m_req.callback && !m_req.callback->Step(n)) m_aborted = true;
    }
    // Waits until the sink has had every piece; raises what it raised.
    void Flush()
    {
        if (m_thread) m_thread->Finish();
    }
    // Stops after the callback asked to: 106 once everything is out and checked, else 105.
    void CheckAbort(bool complete) const
    {
        if (m_aborted && !complete) CZipException::Throw(CZipException::abortedAction, Name());
    }
    uint64_t Total() const { return m_total; }
    uint32_t Crc() const { return m_crc; }
    bool Aborted() const { return m_aborted; }
    std::string Name() const { return m_req.nameForErrors ? *m_req.nameForErrors : std::string(); }

private:
    const DecodeRequest& m_req;
    const std::function<void(const uint8_t*, size_t)>& m_sink;
    uint64_t m_declared;
    uint64_t m_total = 0;
    uint32_t m_crc = 0;
    bool m_aborted = false;
    ByteBuffer m_space;
    std::optional<SinkThread> m_thread;
};

void PutInPieces(Output& out, const uint8_t* p, size_t n, size_t piece, bool toSink = true)
{
    for (size_t at = 0; at < n; at += piece) {
        out.Put(p + at, std::min(piece, n - at), toSink);
        out.CheckAbort(false);
    }
}

} // namespace

namespace {

uint64_t DataOffsetAfter(const CentralRecord& r, const uint8_t (&h)[30], size_t got)
{
    if (got != sizeof h || GetLE32(h) != sigLocalHeader)
        CZipException::Throw(CZipException::badZipFile, std::string(r.Name()), 0, ZipDetail::localHeaderMissing);
    return r.localHeaderOffset + sizeof h + GetLE16(h + 26) + GetLE16(h + 28);
}

} // namespace

uint64_t EntryDataOffset(const ArchiveFile& file, const CentralRecord& r)
{
    uint8_t h[30];
    return DataOffsetAfter(r, h, file.ReadAt(r.localHeaderOffset, h, sizeof h));
}

uint64_t EntryDataOffset(ReadWindow& in, const CentralRecord& r)
{
    uint8_t h[30];
    return DataOffsetAfter(r, h, in.ReadAt(r.localHeaderOffset, h, sizeof h));
}

namespace {

// Records that agree in every field locating and checking the data: one entry listed again.
bool SameEntry(const CentralRecord& a, const CentralRecord& b)
{
    return a.localHeaderOffset == b.localHeaderOffset && a.Name() == b.Name() && a.method == b.method &&
           a.flags == b.flags && a.compressedSize == b.compressedSize && a.uncompressedSize == b.uncompressedSize &&
           a.crc == b.crc;
}

} // namespace

uint64_t NextLocalHeader(const std::vector<CentralRecord>& records, uint32_t index)
{
    const CentralRecord& r = records[index];
    // An entry listed twice (some writers do) reads twice; every further copy of it would cost one more
    // decoding of the same data, so from the third on a copy overlaps its first like any record sharing
    // a local header. A copy knows it is a third by its two neighbours alone, so a long run costs little.
    const bool third = index >= 2 && SameEntry(records[index - 1], r) && SameEntry(records[index - 2], r);
    if (third) return r.localHeaderOffset;
    size_t n = index + 1;
    while (n < records.size() && SameEntry(records[n], r)) ++n;
    if (n >= records.size()) return UINT64_MAX;
    const CentralRecord& next = records[n];
    // Read records are in offset order; a pair left otherwise by some change sets no bound.
    if (next.localHeaderOffset < r.localHeaderOffset) return UINT64_MAX;
    return next.localHeaderOffset;
}

void CheckDecodable(const CentralRecord& r, const std::string& name)
{
    if (r.flags & flagStrongEncryption)
        CZipException::Throw(CZipException::unsupportedEncryption, name, 0, ZipDetail::strongEncryption);
    uint16_t method = r.method;
    if (method == kMethodAes) {
        AesExtra aes;
        if (!(r.flags & flagEncrypted) || !AesFromExtra(r.Extra(), aes) || WinZipAes::SaltSize(aes.strength) == 0)
            CZipException::Throw(CZipException::unsupportedEncryption, name, 0, ZipDetail::aesFieldInvalid);
        method = aes.actualMethod;
    }
    const CompressionMethod* row = FindCompressionMethod(method);
    if (!row || !row->decodable)
        CZipException::Throw(CZipException::unsupportedMethod, name, 0,
                             row ? ErrorDetail(ZipDetail::methodByName, row->name)
                                 : ErrorDetail(ZipDetail::methodByNumber, std::to_string(method)));
}


namespace {

// Where an entry's compressed bytes are and how they are decrypted, once the encryption header is read.
struct EntryCipherState {
    uint64_t offset = 0;  // of the compressed bytes, past any encryption header
    uint64_t size = 0;    // compressed bytes, without encryption header and authentication code
    uint16_t method = 0;  // of the data itself (an AES entry names it in its field)
    bool checkCrc = true; // AE-2 stores no CRC; the authentication code stands for it
    std::optional<ZipCrypto> crypto;
    std::unique_ptr<WinZipAes> aes;

    void Decrypt(uint8_t* p, size_t n)
    {
        if (crypto) crypto->Decrypt(p, n);
        else if (aes) aes->Decrypt(p, n);
    }
};

// The password checked and the cipher made from the encryption header: 110 for no or a wrong password, 101
// when the header is not there.
EntryCipherState SetUpCipher(ReadWindow& in, const CentralRecord& r, const DecodeRequest& req,
                             const std::string& name, uint64_t offset, uint64_t csize)
{
    EntryCipherState c;
    c.offset = offset;
    c.size = csize;
    c.method = r.method;
    c.checkCrc = !req.ignoreCrc;
    const bool encrypted = (r.flags & flagEncrypted) != 0;
    if (encrypted && (!req.password || req.password->empty())) CZipException::Throw(CZipException::badPassword, name);
    if (r.method == kMethodAes) {
        AesExtra field;
        AesFromExtra(r.Extra(), field); // CheckDecodable made sure it is there
        const size_t saltSize = WinZipAes::SaltSize(field.strength);
        if (c.size < saltSize + WinZipAes::kVerifierSize + WinZipAes::kAuthCodeSize)
            CZipException::Throw(CZipException::badZipFile, name, 0, ZipDetail::aesHeaderMissing);
        uint8_t head[16 + WinZipAes::kVerifierSize];
        in.ReadExactAt(c.offset, head, saltSize + WinZipAes::kVerifierSize);
        c.aes = std::make_unique<WinZipAes>(*req.password, field.strength, head);
        if (!c.aes->VerifierMatches(head + saltSize)) CZipException::Throw(CZipException::badPassword, name);
        c.offset += saltSize + WinZipAes::kVerifierSize;
        c.size -= saltSize + WinZipAes::kVerifierSize + WinZipAes::kAuthCodeSize;
        c.method = field.actualMethod;
        if (field.vendorVersion == 2) c.checkCrc = false;
    } else if (encrypted) {
        if (c.size < ZipCrypto::kHeaderSize)
            CZipException::Throw(CZipException::badZipFile, name, 0, ZipDetail::encryptionHeaderMissing);
        uint8_t header[ZipCrypto::kHeaderSize];
        in.ReadExactAt(c.offset, header, sizeof header);
        c.crypto.emplace(*req.password);
        // Writers take the check byte from the CRC, or from the time when sizes follow the data; accept either.
        ZipCrypto probe = *c.crypto;
        const bool byCrc = probe.CheckHeader(header, static_cast<uint8_t>(r.crc >> 24));
        const bool byTime = c.crypto->CheckHeader(header, static_cast<uint8_t>(r.dosTime >> 8));
        if (!byCrc && !byTime) CZipException::Throw(CZipException::badPassword, name);
        if (byCrc) c.crypto = probe;
        c.offset += ZipCrypto::kHeaderSize;
        c.size -= ZipCrypto::kHeaderSize;
    }
    return c;
}

// The compressed bytes in order, decrypted.
class CompressedReader {
public:
    CompressedReader(ReadWindow& in, EntryCipherState& cipher) : m_in(in), m_cipher(cipher) {}

    // Up to cap bytes into buf; 0 at the end of the data.
    size_t Next(uint8_t* buf, size_t cap)
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(cap, m_cipher.size - m_read));
        if (n == 0) return 0;
        m_in.ReadExactAt(m_cipher.offset + m_read, buf, n);
        m_cipher.Decrypt(buf, n);
        m_read += n;
        return n;
    }
    bool AtEnd() const { return m_read >= m_cipher.size; }
    uint64_t Left() const { return m_cipher.size - m_read; }

    // Whether the AES authentication code matches: it covers all the encrypted data, read or not.
    bool Authenticated(size_t chunk)
    {
        std::vector<uint8_t> rest(static_cast<size_t>(std::min<uint64_t>(chunk, Left())));
        while (Next(rest.data(), rest.size()) > 0) {
        }
        uint8_t stored[WinZipAes::kAuthCodeSize];
        m_in.ReadExactAt(m_cipher.offset + m_cipher.size, stored, sizeof stored);
        return m_cipher.aes->AuthCode() == std::string(reinterpret_cast<const char*>(stored), sizeof stored);
    }

private:
    ReadWindow& m_in;
    EntryCipherState& m_cipher;
    uint64_t m_read = 0;
};

bool DecodeStored(CompressedReader& reader, uint64_t csize, Output& out, size_t chunk, uint64_t size)
{
    if (csize != size) throw Failure{CZipException::badZipFile, ZipDetail::sizesDisagree};
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(chunk, csize));
    while (!reader.AtEnd()) {
        uint8_t* buf = out.Space(piece);
        const size_t n = reader.Next(buf, piece);
        out.Put(buf, n);
        out.CheckAbort(reader.AtEnd());
    }
    return false;
}

// Deflate of a small entry in one piece with libdeflate.
bool InflateInOnePiece(CompressedReader& reader, uint64_t csize, Output& out, size_t chunk, uint64_t size)
{
    ScratchBuffer in(0, static_cast<size_t>(csize));
    reader.Next(in.data(), in.size());
    ScratchBuffer data(1, static_cast<size_t>(size));
    size_t produced = 0, consumed = 0;
    switch (InflateWhole(in.data(), in.size(), data.data(), data.size(), produced, consumed)) {
    case InflateWholeResult::badData: throw Failure{CZipException::zlibData, {}};
    case InflateWholeResult::tooLarge: throw Failure{CZipException::badZipFile, ZipDetail::moreDataThanSize};
    case InflateWholeResult::ok: break;
    }
    PutInPieces(out, data.data(), produced, chunk);
    return consumed < in.size();
}

// The failure a result of zlib's inflate shows, if any. stalled: no input taken and no output made with
// the data all read.
std::optional<Failure> InflateFailure(int z, bool stalled)
{
    if (z == Z_NEED_DICT || z == Z_DATA_ERROR || z == Z_STREAM_ERROR || z == Z_MEM_ERROR)
        return Failure{CZipException::ZlibErrorToCode(z), {}};
    if (stalled) return Failure{CZipException::zlibData, {ZipDetail::dataEndsEarly, "compressed"}};
    return std::nullopt;
}

// The failure streaming finds in deflate data libdeflate found damaged (libdeflate does not tell data that
// ends early from other damage), so a large entry fails alike whichever way it was inflated.
Failure StreamedFailure(const uint8_t* in, size_t size, size_t chunk)
{
    StreamInflater inflater;
    std::vector<uint8_t> out(chunk);
    for (;;) {
        size_t produced = 0;
        const size_t before = size;
        const int z = inflater.Inflate(in, size, out.data(), out.size(), produced);
        if (z == Z_STREAM_END) break;
        if (const std::optional<Failure> f = InflateFailure(z, produced == 0 && before == size)) return *f;
    }
    return Failure{CZipException::zlibData, {}};
}

// Deflate of a large entry in one piece with libdeflate, in buffers mapped for it: straight into the file
// the sink writes when it can be mapped, else into memory and then handed to the sink. nullopt (nothing
// read) when the memory cannot be had.
std::optional<bool> InflateMapped(CompressedReader& reader, uint64_t csize, Output& out, size_t chunk,
                                  uint64_t size, const DecodeRequest& req)
{
    // The file's pages take memory as much as a buffer would, in the page cache.
    const std::optional<MemoryGrant> grant = MemoryGrant::Ask(csize + size);
    if (!grant) return std::nullopt;
    // The input first: without it nothing is done, and the output file is not yet given its size.
    MappedBuffer in(static_cast<size_t>(csize));
    if (!in) return std::nullopt;
    std::optional<FileMapping> file;
    if (req.outputFd >= 0) file.emplace(req.outputFd, static_cast<size_t>(size), req.outputPath ? req.outputPath : "");
    const bool inFile = file && *file;
    std::optional<MappedBuffer> memory;
    if (!inFile) {
        memory.emplace(static_cast<size_t>(size), false);
        if (!*memory) return std::nullopt;
    }
    uint8_t* data = inFile ? file->data() : memory->data();

    size_t produced = 0, consumed = 0;
    InflateWholeResult result;
    {
        // The output's pages are made present on another core while the input is read and inflated.
        const Prefault ahead(data, static_cast<size_t>(size));
        reader.Next(in.data(), in.size());
        result = InflateWhole(in.data(), in.size(), data, static_cast<size_t>(size), produced, consumed);
    }
    if (result == InflateWholeResult::badData) throw StreamedFailure(in.data(), in.size(), chunk);
    if (result == InflateWholeResult::tooLarge) throw Failure{CZipException::badZipFile, ZipDetail::moreDataThanSize};
    in.Release();
    if (inFile) {
        PutInPieces(out, data, produced, chunk, false);
        return consumed < csize;
    }
    // The pieces are written from the buffer itself: it must outlast the sink's work on them, whatever
    // ends the handing on.
    out.HandOnFromThread(chunk);
    try {
        PutInPieces(out, data, produced, chunk);
    } catch (...) {
        out.Flush();
        throw;
    }
    out.Flush();
    return consumed < csize;
}

// Deflate of a large entry streamed through zlib.
bool InflateStreamed(CompressedReader& reader, Output& out, size_t chunk)
{
    StreamInflater inflater;
    out.HandOnFromThread(chunk);
    std::vector<uint8_t> inBuf(chunk);
    const uint8_t* inPtr = inBuf.data();
    size_t inLeft = 0;
    for (;;) {
        if (inLeft == 0 && !reader.AtEnd()) {
            inLeft = reader.Next(inBuf.data(), inBuf.size());
            inPtr = inBuf.data();
        }
        size_t produced = 0;
        const size_t before = inLeft;
        uint8_t* outBuf = out.Space(chunk);
        const int z = inflater.Inflate(inPtr, inLeft, outBuf, chunk, produced);
        out.Put(outBuf, produced);
        if (z == Z_STREAM_END) break;
        if (const std::optional<Failure> f = InflateFailure(z, produced == 0 && before == inLeft && reader.AtEnd()))
            throw *f;
        out.CheckAbort(false);
    }
    return inLeft > 0 || !reader.AtEnd();
}

// Decodes the data by its method into out; true when compressed data is left over after the stream's end.
// Damage is thrown as a Failure, for the verification to weigh against the cipher.
bool DecodeByMethod(CompressedReader& reader, const EntryCipherState& cipher, const CentralRecord& r,
                    const DecodeRequest& req, Output& out, size_t chunk)
{
    const InflateLimits& limits = req.inflateLimits;
    const uint64_t size = r.uncompressedSize;
    const uint64_t larger = std::max(cipher.size, size);
    if (cipher.method == methodStored) {
        if (larger > limits.scratch) out.HandOnFromThread(chunk);
        return DecodeStored(reader, cipher.size, out, chunk, size);
    }
    if (cipher.method == methodDeflated) {
        if (larger <= limits.scratch) return InflateInOnePiece(reader, cipher.size, out, chunk, size);
        // Data that barely shrank (mostly stored blocks) inflates at the speed of a copy either way, and the
        // stream costs no page faults of fresh mappings: 0.04 s against 0.07 s for 20 MB of random bytes.
        const bool shrank = cipher.size < size - size / 8;
        if (larger <= limits.mapped && size / kMaxDeflateRatio <= cipher.size && shrank)
            if (const std::optional<bool> leftover = InflateMapped(reader, cipher.size, out, chunk, size, req))
                return *leftover;
        return InflateStreamed(reader, out, chunk);
    }
    const CompressionMethod* row = FindCompressionMethod(cipher.method);
    // CheckDecodable lets only the table's decodable methods through, and each of those has its decoder.
    if (!row || !row->decoder) CZipException::Throw(CZipException::internalError, std::string(r.Name()));
    const ByteSink put = [&](const uint8_t* p, size_t n) {
        out.Put(p, n);
        out.CheckAbort(out.Total() == size);
    };
    const CompressedSource source = [&](uint8_t* buf, size_t cap) { return reader.Next(buf, cap); };
    try {
        return row->decoder(source, put, chunk, StreamParams{cipher.method, r.flags, size});
    } catch (const MethodDataError& e) {
        throw Failure{e.code, e.detail};
    }
}

// The checks after decoding: AES authentication first (damaged AES data shows there), then the failure
// the decoding met, the CRC and the callback's stop.
void VerifyDecoded(const std::optional<Failure>& failure, CompressedReader& reader, const EntryCipherState& cipher,
                   const Output& out, const CentralRecord& r, const std::string& name, size_t chunk)
{
    if (cipher.aes && !reader.Authenticated(chunk))
        CZipException::Throw(CZipException::badZipFile, name, 0, ZipDetail::aesAuthCodeMismatch);
    if (failure) {
        // With a password that passed the one-byte check by chance, the data comes out as garbage.
        if (cipher.crypto) CZipException::Throw(CZipException::badPassword, name);
        CZipException::Throw(failure->code, name, 0, failure->detail);
    }
    if (out.Crc() != r.crc && cipher.checkCrc) {
        if (cipher.crypto) CZipException::Throw(CZipException::badPassword, name);
        CZipException::Throw(CZipException::badCrc, name);
    }
    if (out.Aborted()) CZipException::Throw(CZipException::abortedSafely, name);
}

} // namespace

bool DecodeEntryData(const ArchiveFile& file, const CentralRecord& r, const DecodeRequest& req,
                     const std::function<void(const uint8_t*, size_t)>& sink)
{
    const std::string name = req.nameForErrors ? *req.nameForErrors : std::string(r.Name());
    CheckDecodable(r, name);
    std::optional<ReadWindow> direct;
    ReadWindow& in = req.window ? *req.window : direct.emplace(file);
    const uint64_t offset = EntryDataOffset(in, r);
    const uint64_t csize = r.compressedSize;
    const uint64_t fileSize = in.Size();
    if (offset > fileSize || csize > fileSize - offset)
        CZipException::Throw(CZipException::badZipFile, name, 0, ZipDetail::dataPastArchiveEnd);
    if (offset > req.dataEnd || csize > req.dataEnd - offset)
        CZipException::Throw(CZipException::badZipFile, name, 0, ZipDetail::dataOverlapsEntry);

    EntryCipherState cipher = SetUpCipher(in, r, req, name, offset, csize);
    CompressedReader reader(in, cipher);
    const size_t chunk = std::max(req.bufferSize, kMinChunk);
    Output out(req, sink, r.uncompressedSize);
    bool leftover = false;
    std::optional<Failure> failure;
    try {
        leftover = DecodeByMethod(reader, cipher, r, req, out, chunk);
        out.Flush();
        if (out.Total() != r.uncompressedSize)
            throw Failure{CZipException::badZipFile, ZipDetail::sizeNotItsData};
    } catch (const Failure& f) {
        // The pieces before the damage go out first, as they would one after the other: a failure of the
        // sink among them is the one raised.
        out.Flush();
        failure = f;
    } catch (...) {
        out.Flush();
        throw;
    }
    VerifyDecoded(failure, reader, cipher, out, r, name, chunk);
    return !leftover;
}
