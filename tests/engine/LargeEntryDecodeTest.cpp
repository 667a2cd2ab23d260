// Large deflated and stored entries, made small: the inflate limits lowered so that a few megabytes take
// the ways a large entry takes (inflated in one buffer mapped for it, or streamed), each with the file
// written on a thread of its own. Every check fires there with the error it raises for a small entry, a
// write that fails on the writer's thread is the error raised, a cancel stops the entry midway, and no
// entry that failed leaves a file named.
#include "ArchiveFile.h"
#include "CentralDirectoryReader.h"
#include "EntryDecoder.h"
#include "InflateLimits.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = kKiB * kKiB;

// Lines of a table: deflates to a few hundred KiB, many of the decoder's 256 KiB pieces either side.
std::string Rows(size_t size)
{
    std::string s;
    s.reserve(size + 64);
    for (uint32_t i = 0; s.size() < size; ++i) s += "row " + std::to_string(i * 7919 % 100003) + " of the table\n";
    s.resize(size);
    return s;
}

// Raw deflate of data; with breakAt, a block of the reserved type (invalid) is put in after the first
// breakAt bytes, so decoding fails there and not before.
std::string RawDeflate(const std::string& data, size_t breakAt = std::string::npos)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out;
    const auto feed = [&](size_t from, size_t to, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + from));
        z.avail_in = static_cast<uInt>(to - from);
        do {
            char buf[64 * 1024];
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0 || z.avail_in > 0);
    };
    if (breakAt < data.size()) {
        feed(0, breakAt, Z_FULL_FLUSH); // ends on a byte boundary
        out += '\x06';                  // BFINAL 0, BTYPE 11
        feed(breakAt, data.size(), Z_FINISH);
    } else {
        feed(0, data.size(), Z_FINISH);
    }
    deflateEnd(&z);
    return out;
}

struct Way {
    const char* name;
    InflateLimits limits;
    bool large; // a way a large entry takes
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

// The small entries' way first: what the others must agree with.
const Way ways[] = {
    {"scratch", InflateLimits{}, false},
    {"mapped", InflateLimits{64 * kKiB, InflateLimits{}.mapped}, true},
    {"streamed", InflateLimits{64 * kKiB, 64 * kKiB}, true},
};

// What a call came to: done (and its result), or the error it raised.
struct Outcome {
    bool raised = false;
    bool result = false;
    int code = 0;      // CZipException's code, or CFileException's cause
    int detail = 0;    // CZipException's detail row
    int sysError = 0;  // CFileException's errno
    bool fileError = false;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os)
{
    if (!o.raised) *os << "returned " << o.result;
    else
        *os << (o.fileError ? "file error " : "zip error ") << o.code << " detail " << o.detail << " errno "
            << o.sysError;
}

Outcome OutcomeOf(const std::function<bool()>& call)
{
    Outcome o;
    try {
        o.result = call();
    } catch (const CZipException& e) {
        o.raised = true;
        o.code = e.m_iCause;
        o.detail = static_cast<int>(e.m_detailCode);
        o.sysError = e.m_sysError;
    } catch (const CFileException& e) {
        o.raised = true;
        o.fileError = true;
        o.code = e.m_cause;
        o.sysError = e.m_sysError;
    }
    return o;
}

Outcome Raised(int code, ZipDetail detail = ZipDetail::none)
{
    Outcome o;
    o.raised = true;
    o.code = code;
    o.detail = static_cast<int>(detail);
    return o;
}

Outcome Returned(bool result)
{
    Outcome o;
    o.result = result;
    return o;
}

// The files in folder, temporaries included.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

class LargeEntryWays : public ::testing::TestWithParam<Way> {
protected:
    CZipEngine& Open(const std::string& bytes, const char* password = nullptr)
    {
        WriteFile(m_archive, bytes);
        m_zip.emplace();
        m_zip->SetInflateLimits(GetParam().limits);
        m_zip->Open(m_archive, CZipEngine::zipOpenReadOnly);
        if (password) m_zip->SetPassword(password);
        return *m_zip;
    }

    // Test, extraction to memory and to a file of entry 0 all come to expected; a file stays only when the
    // extraction returned, and then holds content.
    void ExpectEveryRead(const Outcome& expected, const std::string& content)
    {
        EXPECT_EQ(OutcomeOf([&] { return m_zip->TestEntry(0); }), expected) << "test";
        std::vector<uint8_t> memory;
        EXPECT_EQ(OutcomeOf([&] { return m_zip->ExtractEntryToMemory(0, memory); }), expected) << "to memory";
        if (!expected.raised) {
            EXPECT_EQ(std::string(memory.begin(), memory.end()), content);
        }
        const std::string out = m_tmp / "out";
        fs::remove_all(out);
        EXPECT_EQ(OutcomeOf([&] { return m_zip->ExtractEntry(0, out, false); }), expected) << "to a file";
        if (expected.raised) {
            EXPECT_EQ(FilesIn(out), std::vector<std::string>{});
        } else {
            EXPECT_EQ(ReadFile(out + "/big.txt"), content);
        }
    }

    TempDir m_tmp;
    const std::string m_archive = m_tmp / "big.zip";
    std::optional<CZipEngine> m_zip;
};

TEST_P(LargeEntryWays, ReadsAWholeEntry)
{
    const std::string content = Rows(3 * kMiB);
    Open(RawZip({{"big.txt", 8, 0, 20, RawDeflate(content), content}}));
    ExpectEveryRead(Returned(true), content);
}

TEST_P(LargeEntryWays, ReadsAStoredEntry)
{
    const std::string content = Rows(3 * kMiB);
    Open(RawZip({{"big.txt", 0, 0, 20, content, content}}));
    ExpectEveryRead(Returned(true), content);
}

struct Damage {
    const char* name;
    std::function<RawEntry(const std::string& content)> entry;
    Outcome expected;
    std::optional<Outcome> large; // where a large entry fails otherwise
};

const Damage damages[] = {
    {"invalid_block_midway",
     [](const std::string& c) { return RawEntry{"big.txt", 8, 0, 20, RawDeflate(c, c.size() / 2), c}; },
     Raised(CZipException::zlibData), std::nullopt},
    {"more_data_than_its_size",
     [](const std::string& c) { return RawEntry{"big.txt", 8, 0, 20, RawDeflate(c), c.substr(0, c.size() - kMiB)}; },
     Raised(CZipException::badZipFile, ZipDetail::moreDataThanSize), std::nullopt},
    {"less_data_than_its_size",
     [](const std::string& c) { return RawEntry{"big.txt", 8, 0, 20, RawDeflate(c), c + std::string(kMiB, 'x')}; },
     Raised(CZipException::badZipFile, ZipDetail::sizeNotItsData), std::nullopt},
    {"crc",
     [](const std::string& c) {
         std::string other = c;
         other[c.size() / 2] ^= 1;
         return RawEntry{"big.txt", 8, 0, 20, RawDeflate(c), other};
     },
     Raised(CZipException::badCrc), std::nullopt},
    {"stream_ends_before_its_data",
     [](const std::string& c) { return RawEntry{"big.txt", 8, 0, 20, RawDeflate(c) + "left over", c}; },
     Returned(false), std::nullopt},
    {"stream_cut_short",
     [](const std::string& c) {
         const std::string d = RawDeflate(c);
         return RawEntry{"big.txt", 8, 0, 20, d.substr(0, d.size() / 2), c};
     },
     Raised(CZipException::zlibData),
     // A large entry says where the damage is.
     Raised(CZipException::zlibData, ZipDetail::dataEndsEarly)},
};

TEST_P(LargeEntryWays, EachCheckFiresWithItsError)
{
    const std::string content = Rows(3 * kMiB);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Open(RawZip({d.entry(content)}));
        ExpectEveryRead(GetParam().large && d.large ? *d.large : d.expected, content);
    }
}

// An entry the engine writes, encrypted with password the way encryption says.
std::string Encrypted(const TempDir& tmp, const std::string& content, CZipEngine::Encryption encryption)
{
    WriteFile(tmp / "in/big.txt", content);
    CZipEngine zip;
    zip.Open(tmp / "made.zip", CZipEngine::zipCreate);
    EXPECT_TRUE(zip.SetPassword("secret", encryption));
    EXPECT_TRUE(zip.AddFile(tmp / "in/big.txt", 6, false));
    zip.Close();
    return ReadFile(tmp / "made.zip");
}

TEST_P(LargeEntryWays, AWrongPasswordIsSaid)
{
    const std::string content = Rows(3 * kMiB);
    const std::string bytes = Encrypted(m_tmp, content, CZipEngine::encryptTraditional);
    Open(bytes, "wrong");
    ExpectEveryRead(Raised(CZipException::badPassword), content);
    Open(bytes, "secret");
    ExpectEveryRead(Returned(true), content);
}

TEST_P(LargeEntryWays, DamagedAesDataFailsItsAuthentication)
{
    const std::string content = Rows(3 * kMiB);
    std::string bytes = Encrypted(m_tmp, content, CZipEngine::encryptAes256);
    Open(bytes, "secret");
    ExpectEveryRead(Returned(true), content);
    // The middle of the data: well past the header, salt and verifier, well before the code.
    bytes[bytes.size() / 2] ^= 0x10;
    Open(bytes, "secret");
    ExpectEveryRead(Raised(CZipException::badZipFile, ZipDetail::aesAuthCodeMismatch), content);
}

// Stops the run once more than half the entry is reported.
class StopHalfway : public ProgressCallback {
public:
    explicit StopHalfway(uint64_t size) : m_half(size / 2) {}
    bool OnProgress(uint64_t) override { return m_uTotalSoFar <= m_half; }

private:
    uint64_t m_half;
};

TEST_P(LargeEntryWays, ACancelStopsTheEntryMidway)
{
    const std::string content = Rows(3 * kMiB);
    Open(RawZip({{"big.txt", 8, 0, 20, RawDeflate(content), content}}));
    StopHalfway stop(content.size());
    m_zip->RegisterCallback(&stop, cbTest | cbExtract);
    ExpectEveryRead(Raised(CZipException::abortedAction), content);
    EXPECT_LT(stop.m_uTotalSoFar, content.size());
}

// Files this process writes are cut at limit bytes while it lives: a write past it fails (EFBIG), as a
// full disk fails one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit cut = m_old;
        cut.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_FSIZE, &cut) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    bool Set() const { return m_set; }

private:
    struct rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

TEST_P(LargeEntryWays, AFailedWriteIsRaisedAndLeavesNoFile)
{
    for (const uint16_t method : {0, 8}) {
        SCOPED_TRACE(method);
        const std::string content = Rows(3 * kMiB);
        Open(RawZip({{"big.txt", method, 0, 20, method ? RawDeflate(content) : content, content}}));
        const std::string out = m_tmp / "out";
        fs::create_directories(out);
        Outcome o;
        {
            FileSizeLimit cut(kMiB + 100);
            ASSERT_TRUE(cut.Set());
            o = OutcomeOf([&] { return m_zip->ExtractEntry(0, out, false); });
        }
        EXPECT_TRUE(o.raised && o.fileError) << ::testing::PrintToString(o);
        EXPECT_EQ(o.sysError, EFBIG);
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{});
        // The archive is as it was: the same entry extracts once the files may grow.
        EXPECT_EQ(OutcomeOf([&] { return m_zip->ExtractEntry(0, out, false); }), Returned(true));
        EXPECT_EQ(ReadFile(out + "/big.txt"), content);
        fs::remove_all(out);
    }
}

// The decoder with a sink on its own thread and no file to inflate into: a large entry's pieces go to the
// sink from memory (mapped) or from the stream's buffers (streamed), whole and in order, and what the sink
// raises is what the decoding raises, with no piece handed on after it.
class SinkOnThread : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        const std::string content = Rows(3 * kMiB);
        m_content = content;
        WriteFile(m_tmp / "big.zip", RawZip({{"big.txt", 8, 0, 20, RawDeflate(content), content}}));
        m_file.Open(m_tmp / "big.zip", O_RDONLY);
        const ReadAtFn read = [this](uint64_t at, void* buf, size_t n) { return m_file.ReadAt(at, buf, n); };
        m_records = ReadCentralDirectory(read, m_file.Size(), 4096, m_file.Path()).records;
        ASSERT_EQ(m_records.size(), 1u);
        m_request.inflateLimits = GetParam().limits;
        m_request.sinkOnThread = true;
    }

    TempDir m_tmp;
    std::string m_content;
    ArchiveFile m_file;
    std::vector<CentralRecord> m_records;
    DecodeRequest m_request;
};

TEST_P(SinkOnThread, PiecesArriveWholeAndInOrder)
{
    std::string got;
    EXPECT_TRUE(DecodeEntryData(m_file, m_records[0], m_request,
                                [&](const uint8_t* p, size_t n) { got.append(p, p + n); }));
    EXPECT_TRUE(got == m_content);
}

TEST_P(SinkOnThread, TheSinksFailureIsRaisedAndEndsTheHandingOn)
{
    size_t calls = 0;
    try {
        DecodeEntryData(m_file, m_records[0], m_request, [&](const uint8_t*, size_t) {
            if (++calls == 3) CFileException::ThrowErrno(ENOSPC, "/full/big.txt");
        });
        ADD_FAILURE() << "no error";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_sysError, ENOSPC);
        EXPECT_EQ(e.m_fileName, "/full/big.txt");
    }
    EXPECT_EQ(calls, 3u);
}

TEST_P(SinkOnThread, ACancelEndsTheHandingOn)
{
    StopHalfway stop(m_content.size());
    stop.Init();
    m_request.callback = &stop;
    size_t handed = 0;
    EXPECT_THROW(DecodeEntryData(m_file, m_records[0], m_request, [&](const uint8_t*, size_t n) { handed += n; }),
                 CZipException);
    EXPECT_LT(handed, m_content.size());
    EXPECT_LE(handed, stop.m_uTotalSoFar);
}

INSTANTIATE_TEST_SUITE_P(Ways, SinkOnThread, ::testing::ValuesIn(ways),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Ways, LargeEntryWays, ::testing::ValuesIn(ways),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

} // namespace
