// WinZip AES entries, stored and deflated, AE-1 (with a CRC) and AE-2 (without), with one byte of their
// encrypted data or of their authentication code flipped: each fails. A stored AE-2 entry has no other
// check than the code, and a flipped code leaves the data decoding cleanly, so the code must be checked
// after a clean decode too.
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <tuple>

namespace {

uint32_t Le(const std::string& s, size_t at, int n)
{
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(s[at + k]);
    return v;
}

void PutLe(std::string& s, size_t at, uint32_t v, int n)
{
    for (int k = 0; k < n; ++k) s[at + k] = static_cast<char>(v >> (8 * k));
}

// The WinZip AES block in the extra field at [at, at + size): its offset in s.
size_t AesBlock(const std::string& s, size_t at, size_t size)
{
    for (size_t p = at; p + 4 <= at + size; p += 4 + Le(s, p + 2, 2))
        if (Le(s, p, 2) == 0x9901) return p;
    ADD_FAILURE() << "no AES block";
    return at;
}

// One entry's archive as the engine writes it with AES-256 (AE-2), made AE-1 when vendor is 1: the block
// says so and the CRC goes into both headers. Where its encrypted data starts and how long it is (salt,
// verifier, data and authentication code).
struct AesArchive {
    std::string bytes;
    size_t dataAt = 0;
    size_t dataSize = 0;
};

constexpr size_t kSaltAndVerifier = 16 + 2; // AES-256
constexpr size_t kAuthCode = 10;

AesArchive Make(const TempDir& tmp, const std::string& content, int level, uint16_t vendor)
{
    WriteFile(tmp / "in/a.txt", content);
    {
        CZipEngine zip;
        zip.Open(tmp / "made.zip", CZipEngine::zipCreate);
        EXPECT_TRUE(zip.SetPassword("pw", CZipEngine::encryptAes256));
        EXPECT_TRUE(zip.AddFile(tmp / "in/a.txt", level, false));
        zip.Close();
    }
    AesArchive a;
    a.bytes = ReadFile(tmp / "made.zip");
    std::string& s = a.bytes;
    const size_t central = Le(s, s.size() - 22 + 16, 4);
    EXPECT_EQ(Le(s, 0, 4), 0x04034b50u);
    EXPECT_EQ(Le(s, central, 4), 0x02014b50u);
    EXPECT_EQ(Le(s, 6, 2) & 8, 0u) << "sizes in a data descriptor";
    const size_t localBlock = AesBlock(s, 30 + Le(s, 26, 2), Le(s, 28, 2));
    const size_t centralBlock = AesBlock(s, central + 46 + Le(s, central + 28, 2), Le(s, central + 30, 2));
    EXPECT_EQ(Le(s, localBlock + 9, 2), level == 0 ? 0u : 8u) << "the method inside the AES block";
    EXPECT_EQ(Le(s, localBlock + 4, 2), 2u);
    if (vendor == 1) {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
        for (size_t block : {localBlock, centralBlock}) PutLe(s, block + 4, 1, 2);
        PutLe(s, 14, crc, 4);
        PutLe(s, central + 16, crc, 4);
    }
    a.dataAt = 30 + Le(s, 26, 2) + Le(s, 28, 2);
    a.dataSize = Le(s, 18, 4);
    return a;
}

// True when the entry fails its check (an exception, or false from the call).
bool Fails(const std::function<bool()>& run)
{
    try {
        return !run();
    } catch (const CZipException&) {
        return true;
    }
}

using AesDamageCase = std::tuple<int /*level*/, int /*vendor*/, bool /*authentication code*/>;

class AesDamage : public ::testing::TestWithParam<AesDamageCase> {};

TEST_P(AesDamage, AFlippedByteFailsTheEntry)
{
    const auto [level, vendor, inCode] = GetParam();
    std::string content;
    for (int i = 0; i < 4000; ++i) content += "line " + std::to_string(i % 113) + " of the text\n";
    TempDir tmp;
    AesArchive a = Make(tmp, content, level, static_cast<uint16_t>(vendor));
    const std::string archive = tmp / "a.zip";

    // Whole, the entry reads back: the damage alone makes it fail.
    WriteFile(archive, a.bytes);
    {
        CZipEngine zip;
        zip.Open(archive, CZipEngine::zipOpenReadOnly);
        zip.SetPassword("pw");
        EXPECT_TRUE(zip.TestEntry(0));
        std::vector<uint8_t> out;
        ASSERT_TRUE(zip.ExtractEntryToMemory(0, out));
        EXPECT_EQ(std::string(out.begin(), out.end()), content);
    }

    ASSERT_GT(a.dataSize, kSaltAndVerifier + kAuthCode + 100);
    const size_t at = inCode ? a.dataAt + a.dataSize - kAuthCode / 2
                             : a.dataAt + kSaltAndVerifier + (a.dataSize - kSaltAndVerifier - kAuthCode) / 2;
    a.bytes[at] = static_cast<char>(a.bytes[at] ^ 0x01);
    WriteFile(archive, a.bytes);
    CZipEngine zip;
    zip.Open(archive, CZipEngine::zipOpenReadOnly);
    zip.SetPassword("pw");
    EXPECT_TRUE(Fails([&] { return zip.TestEntry(0); }));
    std::vector<uint8_t> out;
    EXPECT_TRUE(Fails([&] { return zip.ExtractEntryToMemory(0, out); }));
    EXPECT_TRUE(Fails([&] { return zip.ExtractEntry(0, tmp / "out"); }));
}

INSTANTIATE_TEST_SUITE_P(Entries, AesDamage,
                         ::testing::Combine(::testing::Values(0, 6), ::testing::Values(1, 2), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<AesDamageCase>& info) {
                             return std::string(std::get<0>(info.param) == 0 ? "stored" : "deflated") + "_AE" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_code" : "_data");
                         });

} // namespace
