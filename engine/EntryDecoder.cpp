// Decoding an entry's data with its checks; the whole-buffer path uses libdeflate, big entries stream, the
// other methods go through their stream decoders, and WinZip AES data is authenticated as it is read.
#include "EntryDecoder.h"

#include "ArchiveFile.h"
#include "ByteBuffer.h"
#include "ByteOrder.h"
#include "Codec.h"
#include "ExtraFields.h"
#include "MethodDecoders.h"
#include "ProgressCallback.h"
#include "ReadWindow.h"
#include "WinZipAes.h"
#include "ZipCrypto.h"
#include "ZipException.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr uint64_t kWholeBufferLimit = 16u << 20; // entries up to this size are decoded in one piece
constexpr size_t kMinChunk = 256 * 1024;

const char* MethodName(uint16_t method)
{
    switch (method) {
    case 1: return "Shrink";
    case 2: case 3: case 4: case 5: return "Reduce";
    case 6: return "Implode";
    case 9: return "Deflate64";
    case 10: return "PKWARE DCL Implode";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 18: return "IBM TERSE";
    case 19: return "IBM LZ77";
    case 93: return "Zstandard";
    case 94: return "MP3";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    default: return nullptr;
    }
}

constexpr uint16_t kMethodAes = 99;

bool IsDecodableMethod(uint16_t method)
{
    switch (method) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 12: case 14: case 93: case 95: case 98:
        return true;
    default: return false;
    }
}

struct Failure {
    Failure(int c, const char* d) : code(c), detail(d ? d : "") {}
    Failure(int c, std::string d) : code(c), detail(std::move(d)) {}
    int code;
    std::string detail;
};

// Feeds decoded pieces to the sink and the callback, keeping the CRC and the count.
class Output {
public:
    Output(const DecodeRequest& req, const std::function<void(const uint8_t*, size_t)>& sink, uint64_t declared)
        : m_req(req), m_sink(sink), m_declared(declared) {}

    void Put(const uint8_t* p, size_t n)
    {
        if (n == 0) return;
        m_total += n;
        if (m_total > m_declared) throw Failure{CZipException::badZipFile, "the entry holds more data than its size says"};
        m_crc = Crc32(m_crc, p, n);
        m_sink(p, n);
        if (m_req.callback && !m_req.callback->Step(n)) m_aborted = true;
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
};

void PutInPieces(Output& out, const uint8_t* p, size_t n, size_t piece)
{
    for (size_t at = 0; at < n; at += piece) {
        out.Put(p + at, std::min(piece, n - at));
        out.CheckAbort(false);
    }
}

} // namespace

namespace {

uint64_t DataOffsetAfter(const CentralRecord& r, const uint8_t (&h)[30], size_t got)
{
    if (got != sizeof h || GetLE32(h) != sigLocalHeader)
        CZipException::Throw(CZipException::badZipFile, std::string(r.Name()), 0, "the entry's local header is missing");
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
        CZipException::Throw(CZipException::unsupportedEncryption, name, 0, "strong encryption");
    uint16_t method = r.method;
    if (method == kMethodAes) {
        AesExtra aes;
        if (!(r.flags & flagEncrypted) || !AesFromExtra(r.Extra(), aes) || WinZipAes::SaltSize(aes.strength) == 0)
            CZipException::Throw(CZipException::unsupportedEncryption, name, 0, "AES without a valid AES field");
        method = aes.actualMethod;
    }
    if (!IsDecodableMethod(method)) {
        const char* m = MethodName(method);
        CZipException::Throw(CZipException::unsupportedMethod, name, 0,
                             m ? std::string(m) : "method " + std::to_string(method));
    }
}

bool DecodeEntryData(const ArchiveFile& file, const CentralRecord& r, const DecodeRequest& req,
                     const std::function<void(const uint8_t*, size_t)>& sink)
{
    const std::string name = req.nameForErrors ? *req.nameForErrors : std::string(r.Name());
    CheckDecodable(r, name);
    std::optional<ReadWindow> direct;
    ReadWindow& in = req.window ? *req.window : direct.emplace(file);
    uint64_t offset = EntryDataOffset(in, r);
    uint64_t csize = r.compressedSize;
    const uint64_t fileSize = in.Size();
    if (offset > fileSize || csize > fileSize - offset)
        CZipException::Throw(CZipException::badZipFile, name, 0, "the entry's data goes past the end of the archive");
    if (offset > req.dataEnd || csize > req.dataEnd - offset)
        CZipException::Throw(CZipException::badZipFile, name, 0, "the entry's data overlaps another entry");

    const bool encrypted = (r.flags & flagEncrypted) != 0;
    uint16_t method = r.method;
    bool checkCrc = !req.ignoreCrc;
    std::optional<ZipCrypto> crypto;
    std::unique_ptr<WinZipAes> aes;
    if (encrypted && (!req.password || req.password->empty())) CZipException::Throw(CZipException::badPassword, name);
    if (method == kMethodAes) {
        AesExtra field;
        AesFromExtra(r.Extra(), field); // CheckDecodable made sure it is there
        const size_t saltSize = WinZipAes::SaltSize(field.strength);
        if (csize < saltSize + WinZipAes::kVerifierSize + WinZipAes::kAuthCodeSize)
            CZipException::Throw(CZipException::badZipFile, name, 0, "the AES header is missing");
        uint8_t head[16 + WinZipAes::kVerifierSize];
        in.ReadExactAt(offset, head, saltSize + WinZipAes::kVerifierSize);
        aes = std::make_unique<WinZipAes>(*req.password, field.strength, head);
        if (!aes->VerifierMatches(head + saltSize)) CZipException::Throw(CZipException::badPassword, name);
        offset += saltSize + WinZipAes::kVerifierSize;
        csize -= saltSize + WinZipAes::kVerifierSize + WinZipAes::kAuthCodeSize;
        method = field.actualMethod;
        // AE-2 stores no CRC; the authentication code stands for it.
        if (field.vendorVersion == 2) checkCrc = false;
    } else if (encrypted) {
        if (csize < ZipCrypto::kHeaderSize)
            CZipException::Throw(CZipException::badZipFile, name, 0, "the encryption header is missing");
        uint8_t header[ZipCrypto::kHeaderSize];
        in.ReadExactAt(offset, header, sizeof header);
        crypto.emplace(*req.password);
        // Writers take the check byte from the CRC, or from the time when sizes follow the data; accept either.
        ZipCrypto probe = *crypto;
        const bool byCrc = probe.CheckHeader(header, static_cast<uint8_t>(r.crc >> 24));
        const bool byTime = crypto->CheckHeader(header, static_cast<uint8_t>(r.dosTime >> 8));
        if (!byCrc && !byTime) CZipException::Throw(CZipException::badPassword, name);
        if (byCrc) crypto = probe;
        offset += ZipCrypto::kHeaderSize;
        csize -= ZipCrypto::kHeaderSize;
    }
    const auto decrypt = [&](uint8_t* p, size_t n) {
        if (crypto) crypto->Decrypt(p, n);
        else if (aes) aes->Decrypt(p, n);
    };

    const size_t chunk = std::max(req.bufferSize, kMinChunk);
    Output out(req, sink, r.uncompressedSize);
    bool leftover = false;
    uint64_t readSoFar = 0; // compressed bytes read (and decrypted) so far
    // Reads the compressed data in order, decrypted; 0 at its end.
    const auto readNext = [&](uint8_t* buf, size_t cap) -> size_t {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(cap, csize - readSoFar));
        if (n == 0) return 0;
        in.ReadExactAt(offset + readSoFar, buf, n);
        decrypt(buf, n);
        readSoFar += n;
        return n;
    };
    // The authentication code covers all the encrypted data, read or not.
    const auto authenticated = [&]() {
        std::vector<uint8_t> rest(static_cast<size_t>(std::min<uint64_t>(chunk, csize - readSoFar)));
        while (readNext(rest.data(), rest.size()) > 0) {
        }
        uint8_t stored[WinZipAes::kAuthCodeSize];
        in.ReadExactAt(offset + csize, stored, sizeof stored);
        return aes->AuthCode() == std::string(reinterpret_cast<const char*>(stored), sizeof stored);
    };
    try {
        if (method == 0) {
            if (csize != r.uncompressedSize)
                throw Failure{CZipException::badZipFile, "the entry's sizes disagree"};
            std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(chunk, csize)));
            while (readSoFar < csize) {
                const size_t n = readNext(buf.data(), buf.size());
                out.Put(buf.data(), n);
                out.CheckAbort(readSoFar == csize);
            }
        } else if (method == 8 && csize <= kWholeBufferLimit && r.uncompressedSize <= kWholeBufferLimit) {
            ScratchBuffer in(0, static_cast<size_t>(csize));
            readNext(in.data(), in.size());
            ScratchBuffer data(1, static_cast<size_t>(r.uncompressedSize));
            size_t produced = 0, consumed = 0;
            switch (InflateWhole(in.data(), in.size(), data.data(), data.size(), produced, consumed)) {
            case InflateWholeResult::badData: throw Failure{CZipException::zlibData, nullptr};
            case InflateWholeResult::tooLarge:
                throw Failure{CZipException::badZipFile, "the entry holds more data than its size says"};
            case InflateWholeResult::ok: break;
            }
            leftover = consumed < in.size();
            PutInPieces(out, data.data(), produced, chunk);
        } else if (method == 8) {
            StreamInflater inflater;
            std::vector<uint8_t> inBuf(chunk), outBuf(chunk);
            const uint8_t* inPtr = inBuf.data();
            size_t inLeft = 0;
            for (;;) {
                if (inLeft == 0 && readSoFar < csize) {
                    inLeft = readNext(inBuf.data(), inBuf.size());
                    inPtr = inBuf.data();
                }
                size_t produced = 0;
                const size_t before = inLeft;
                const int z = inflater.Inflate(inPtr, inLeft, outBuf.data(), outBuf.size(), produced);
                out.Put(outBuf.data(), produced);
                if (z == Z_STREAM_END) break;
                if (z == Z_NEED_DICT || z == Z_DATA_ERROR || z == Z_STREAM_ERROR || z == Z_MEM_ERROR)
                    throw Failure{CZipException::ZlibErrorToCode(z), nullptr};
                if (produced == 0 && before == inLeft && readSoFar >= csize)
                    throw Failure{CZipException::zlibData, "the compressed data ends too early"};
                out.CheckAbort(false);
            }
            leftover = inLeft > 0 || readSoFar < csize;
        } else {
            const ByteSink put = [&](const uint8_t* p, size_t n) {
                out.Put(p, n);
                out.CheckAbort(out.Total() == r.uncompressedSize);
            };
            try {
                const uint64_t size = r.uncompressedSize;
                switch (method) {
                case 1: leftover = DecodeShrink(readNext, put, chunk, size); break;
                case 2: case 3: case 4: case 5: leftover = DecodeReduce(readNext, put, chunk, method, size); break;
                case 6: leftover = DecodeImplode(readNext, put, chunk, r.flags, size); break;
                case 9: leftover = DecodeDeflate64(readNext, put, chunk); break;
                case 12: leftover = DecodeBzip2(readNext, put, chunk); break;
                case 14: leftover = DecodeZipLzma(readNext, put, chunk, size); break;
                case 93: leftover = DecodeZstd(readNext, put, chunk, size); break;
                case 98: leftover = DecodePpmd(readNext, put, chunk, size); break;
                default: leftover = DecodeXz(readNext, put, chunk); break;
                }
            } catch (const MethodDataError& e) {
                throw Failure{e.code, e.detail};
            }
        }
        if (out.Total() != r.uncompressedSize)
            throw Failure{CZipException::badZipFile, "the entry's size does not match its data"};
    } catch (const Failure& f) {
        // Damaged AES data shows in its authentication code; the check of the data comes second.
        if (aes && !authenticated())
            CZipException::Throw(CZipException::badZipFile, name, 0, "the AES authentication code does not match");
        // With a password that passed the one-byte check by chance, the data comes out as garbage.
        if (crypto) CZipException::Throw(CZipException::badPassword, name);
        CZipException::Throw(f.code, name, 0, f.detail);
    }
    if (aes && !authenticated())
        CZipException::Throw(CZipException::badZipFile, name, 0, "the AES authentication code does not match");
    if (out.Crc() != r.crc && checkCrc) {
        if (crypto) CZipException::Throw(CZipException::badPassword, name);
        CZipException::Throw(CZipException::badCrc, name);
    }
    if (out.Aborted()) CZipException::Throw(CZipException::abortedSafely, name);
    return !leftover;
}
