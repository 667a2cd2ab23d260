// Peer corpus: archives written by other tools and their test suites, and what a correct reader does
// with each (open with N entries, every entry tests good or a named one fails with its code, or the
// archive is refused), and whether the open calls the archive damaged: only the damaged ones are.
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kGood = 0;         // TestEntry returns true
constexpr int kReturnsFalse = -1; // TestEntry returns false (data left over)
constexpr int kAnyFailure = -2;   // some failure: an exception of any code, or false
constexpr int kNotTested = -3;    // listed only (a password nobody knows)

struct CorpusCase {
    const char* path;       // under the corpus folder
    int openError = 0;      // expected CZipException code of Open, 0 = opens
    int entries = -1;       // expected count, -1 = not checked
    std::vector<std::string> names{};              // names that must be listed
    std::map<std::string, int> failing{};          // entry name -> expected outcome; others must test good
    const char* password = nullptr;
    bool damaged = false;   // the open must find the end records or the directory damaged (and say what)
};

const std::string kLibzip = "libzip/regress/data/";
const std::string kCommons = "commons-compress/src/test/resources/";
const std::string kLibarchive = "libarchive/decoded/libarchive/test/";
const std::string kYauzl = "yauzl/test/";

std::vector<CorpusCase> Cases()
{
    const int cdirNotFound = CZipException::cdirNotFound;
    const int badZip = CZipException::badZipFile;
    const int badCrc = CZipException::badCrc;
    const int badPassword = CZipException::badPassword;
    const int unsupportedMethod = CZipException::unsupportedMethod;
    const int unsupportedEncryption = CZipException::unsupportedEncryption;
    const int zlibData = CZipException::zlibData;
    auto p = [](const std::string& dir, const char* file) { return dir + file; };
    std::vector<std::pair<std::string, CorpusCase>> rows = {
        // Plain archives from many writers.
        {p("info-zip/", "testmake.zip"), {nullptr, 0, 2, {"notes", "testmake.zipinfo"}}},
        {p(kLibzip, "cm-default.zip"), {nullptr, 0, 4, {"large-uncompressible"}}},
        {p(kLibzip, "testempty.zip"), {nullptr, 0, 0}},
        {p(kYauzl, "success/empty.zip"), {nullptr, 0, 0}},
        {p(kYauzl, "success/windows-7-zip.zip"), {nullptr, 0, 2, {"a.txt", "b.txt"}}},
        {p(kYauzl, "success/windows-compressed-folder.zip"), {nullptr, 0, 2, {"a.txt", "b.txt"}}},
        {p(kYauzl, "success/everything.zip"), {nullptr, 0, -1, {"a/b/c/0x21000"}}},
        {p(kCommons, "mixed.zip"), {nullptr, 0, 2, {"inflated.txt", "stored.txt"}}},
        {p(kCommons, "ordertest.zip"), {nullptr, 0, 23}},
        {p(kCommons, "COMPRESS-227.zip"), {nullptr, 0, 2, {"test1.txt"}}}, // the same name twice
        {p(kCommons, "synthetic/long-name/long-name.zip"), {nullptr, 0, 1, {std::string(32767, 'a')}}},
        {p(kLibarchive, "test_read_format_zip_high_compression.zip"), {nullptr, 0, 1, {"char.bin"}}},
        {p(kLibarchive, "test_compat_zip_6.zip"), {nullptr, 0, 2, {"New Folder/New Folder/", "New Folder/New Folder/New Text Document.txt"}}},
        {p(kCommons, "zipbomb.xlsx"), {nullptr, 0, -1, {"[Content_Types].xml"}}},

        // Data descriptors, with and without their signature.
        {p(kLibzip, "streamed.zip"), {nullptr, 0, 1, {"-"}}},
        {p("go/src/archive/zip/testdata/", "decoded/go-no-datadesc-sig.zip"), {nullptr, 0, 2, {"foo.txt", "bar.txt"}}},
        // Made for streaming readers: the descriptor signatures were cut out without fixing the offsets, so
        // the directory's offset of test2.xml is 12 bytes short of its local header.
        {p(kCommons, "bla-stored-dd-nosig.zip"), {nullptr, 0, 2, {"test1.xml"}, {{"test2.xml", badZip}}, nullptr, true}},
        {p(kLibarchive, "test_read_format_zip_length_at_end.zip"), {nullptr, 0, 1, {"hello.txt"}}},
        {p(kLibarchive, "test_compat_zip_1.zip"), {nullptr, 0, 2, {"META-INF/MANIFEST.MF", "tmp.class"}}},
        {p(kLibarchive, "test_compat_zip_5.zip"), {nullptr, 0, 12, {"Metadata/Job_PT.xml"}}},
        {p(kYauzl, "success/streaming.zip"), {nullptr, 0, 2, {"test1.txt", "test2.txt"}}},

        // ZIP64.
        {p(kLibzip, "zip64.zip"), {nullptr, 0, 1, {"-"}}},
        {p(kLibzip, "zip64-3mf.zip"), {nullptr, 0, 1, {"-"}}},
        {p(kLibzip, "streamed-zip64.zip"), {nullptr, 0, 1, {"-"}}},
        {p(kLibarchive, "test_read_format_zip_zip64a.zip"), {nullptr, 0, 1, {"-"}}},
        {p(kLibarchive, "test_read_format_zip_zip64b.zip"), {nullptr, 0, 1, {"-"}}},
        {p(kLibarchive, "test_read_format_zip_with_invalid_traditional_eocd.zip"), {nullptr, 0, 2, {"test1.txt", "test2.txt"}}},
        {p(kYauzl, "success/zip64.zip"), {nullptr, 0, 2, {"test1.txt", "test2.txt"}}},
        {p(kCommons, "COMPRESS-228.zip"), {nullptr, 0, 23, {"src/main/java/org/apache/commons/compress/archivers/zip/ZipFile.java"}}},
        {p(kLibarchive, "test_read_format_zip_uncompressed_size_off_by_4gib.zip"), {nullptr, 0, 1, {}, {{"hello.txt", kAnyFailure}}}},

        // Data in front (self-extractors), trailing junk, end-record search.
        {p(kLibzip, "junk-at-start.zip"), {nullptr, 0, 3, {"test", "testdir/", "testdir/test2"}}},
        {p(kLibzip, "junk-at-end.zip"), {nullptr, 0, 3, {"test", "testdir/test2"}}},
        {p(kCommons, "COMPRESS-621.zip"), {nullptr, 0, 1, {"COMPRESS-621.txt"}}},
        {p(kCommons, "COMPRESS-208.zip"), {nullptr, 0, 2, {"test1.xml", "test2.xml"}}},
        {p(kCommons, "archive_with_trailer.zip"), {nullptr, 0, -1}},
        {p(kLibarchive, "test_read_format_zip_sfx"), {nullptr, 0, 2, {"file0", "build.sh"}}},
        {p(kLibarchive, "test_compat_zip_4.zip"), {nullptr, 0, 3, {"foo", "bar", "baz"}}},
        {p(kLibarchive, "test_read_format_zip_padded1.zip"), {nullptr, 0, 2, {"file0", "file1"}}},
        {p(kLibarchive, "test_read_format_zip_padded3.zip"), {nullptr, 0, 2, {"file0", "file1"}}},
        {p(kLibarchive, "test_read_format_zip_comment_stored_2.zip"), {nullptr, 0, 2, {"file0", "build.sh"}}},
        {p(kLibzip, "testfile-long-comment.zip"), {nullptr, 0, 1, {"testfile.txt"}}},
        {p(kLibzip, "zip-in-archive-comment.zip"), {nullptr, 0, 1, {"test"}}},
        {p(kLibzip, "zip64-in-archive-comment.zip"), {nullptr, 0, 1, {"testfile.txt"}}},
        {p(kLibzip, "incons-archive-comment-longer.zip"), {nullptr, 0, 1, {"a"}, {}, nullptr, true}}, // the file lost its tail
        {p(kLibzip, "incons-archive-comment-shorter.zip"), {nullptr, 0, 1, {"a"}}},
        {p(kLibzip, "incons-gap-before-eocd.zip"), {nullptr, 0, 1, {"test"}}},
        // One stray byte after the end record: trailing junk, read like the rest (yauzl alone refuses it).
        {p(kYauzl, "failure/Invalid comment length Expected 1 Found 0 Are there extra bytes at the end of the file Or is the end of central dir signature PK in the com.zip"),
         {nullptr, 0, 2, {"a.txt", "b.txt"}}},

        // Names: UTF-8 flagged or not, code page 437, Unicode path field, Windows separators.
        {p(kLibzip, "testfile-UTF8.zip"), {nullptr, 0, 1, {"ÄÖÜßäöü"}}},
        {p(kLibzip, "testfile-cp437.zip"), {nullptr, 0, 1, {"üéâäàåçêëèïîìÄÅÉ"}}},
        {p(kCommons, "utf8-7zip-test.zip"), {nullptr, 0, 3, {"ascii.txt", "Ölfässer.txt", "€_for_Dollar.txt"}}},
        {p(kCommons, "utf8-winzip-test.zip"), {nullptr, 0, 3, {"ascii.txt", "Ölfässer.txt", "€_for_Dollar.txt"}}},
        {p(kCommons, "test-winzip.zip"), {nullptr, 0, 5, {"ä/", "ä/ü.txt"}}},
        {p(kCommons, "COMPRESS-479.zip"), {nullptr, 0, 3, {"Ölfässer.txt", "ascii.txt"}}},
        {p(kLibarchive, "test_read_format_zip_7075_utf8_paths.zip"), {nullptr, 0, 4, {"File 2 - ö.txt", "File 3 - ä.txt", "File 4 - å.txt"}}},
        {p(kLibarchive, "test_compat_zip_8.zip"), {nullptr, 0, 1, {"arc/test"}}},
        {p(kLibarchive, "test_read_format_zip_filename_utf8_ru.zip"), {nullptr, 0, -1, {"ПРИВЕТ"}}},
        {p(kLibarchive, "test_read_format_zip_filename_cp932.zip"), {nullptr, 0, 2}},
        {p(kYauzl, "success/unicode.zip"), {nullptr, 0, -1, {"Turmion Kätilöt/Hoitovirhe/Rautaketju.mp3"}}},

        // Traditional encryption.
        {p(kLibzip, "encrypt.zip"), {nullptr, 0, 2, {"encrypted", "plain"}, {}, "foo"}},
        {p(kLibzip, "encrypt.zip"), {nullptr, 0, 2, {}, {{"encrypted", badPassword}}, "wrong"}},
        {p(kLibzip, "encrypt-1234.zip"), {nullptr, 0, 1, {"sample.txt"}, {}, "1234"}},
        // A wrong password: refused by the check byte (taken from the DOS time, bit 3 being set, as Python
        // does: 110) or, by a reader comparing another byte, only when the data fails to inflate (504).
        {p(kLibzip, "encrypt-1234.zip"), {nullptr, 0, 1, {}, {{"sample.txt", kAnyFailure}}, "sample"}},
        {p(kLibzip, "empty-pkware.zip"), {nullptr, 0, 1, {"0"}, {}, "1"}},
        {p("cpython/inline-fixtures/", "DecryptionTests.data.zip"), {nullptr, 0, 1, {"test.txt"}, {}, "python"}},
        {p("cpython/inline-fixtures/", "DecryptionTests.data.zip"), {nullptr, 0, 1, {}, {{"test.txt", badPassword}}, "perl"}},
        {p("cpython/inline-fixtures/", "DecryptionTests.data2.zip"), {nullptr, 0, 1, {"zero"}, {}, "12345"}},
        {p(kYauzl, "success/traditional-encryption-and-compression.zip"), {nullptr, 0, 1, {"a.bin"}, {}, "a"}},
        {p("libarchive/decoded/tar/test/", "test_option_passphrase.zip"), {nullptr, 0, 2, {"file1", "file2"}, {}, "pass1"}},

        // A named entry fails, the others work.
        {p("cpython/inline-fixtures/", "StoredBadCrcTests.zip"), {nullptr, 0, 1, {}, {{"afile", badCrc}}}},
        {p("cpython/inline-fixtures/", "DeflateBadCrcTests.zip"), {nullptr, 0, 1, {}, {{"afile", badCrc}}}},
        {p(kLibarchive, "test_read_format_zip.zip"), {nullptr, 0, 3, {"dir/", "file1"}, {{"file2", badCrc}}}},
        {p(kLibzip, "broken.zip"), {nullptr, 0, 6, {}, {{"storedcrcerror", badCrc}, {"deflatecrcerror", badCrc},
                                                         {"deflatezliberror", zlibData}, {"cryptok", kNotTested}}}},
        {p(kLibarchive, "test_read_format_zip_size_exceeds_declared_deflate.zip"), {nullptr, 0, 2, {"second"}, {{"first", kAnyFailure}}}},
        {p(kLibarchive, "test_read_format_zip_size_exceeds_declared_stored.zip"), {nullptr, 0, 2, {"second"}, {{"first", kAnyFailure}}}},

        // The methods beyond deflate and WinZip AES: decoded, every entry tests good.
        {p(kLibzip, "testfile-lzma.zip"), {nullptr, 0, 1, {"abac-repeat.txt"}}},
        {p(kLibzip, "lzma-no-eos.zip"), {nullptr, 0, 1}},
        {p(kLibarchive, "test_read_format_zip_lzma_stream_end.zipx"), {nullptr, 0, -1}},
        {p(kLibzip, "testfile-zstd.zip"), {nullptr, 0, 1, {"abac-repeat.txt"}}},
        {p(kLibarchive, "test_read_format_zip_zstd_multi.zipx"), {nullptr, 0, -1}},
        {p(kCommons, "COMPRESS-692/compress-692.zip"), {nullptr, 0, -1}}, // Zstandard
        {p(kLibzip, "testfile-xz.zip"), {nullptr, 0, 1}},
        {p(kLibarchive, "test_read_format_zip_xz_multi.zipx"), {nullptr, 0, -1}},
        {p(kCommons, "org/apache/commons/compress/zip/test-method-xz.zip"), {nullptr, 0, -1}},
        {p(kCommons, "SHRUNK.ZIP"), {nullptr, 0, 2, {"TEST1.XML", "TEST2.XML"}}},
        {p(kCommons, "moby-imploded.zip"), {nullptr, 0, 135}}, // Implode and one Shrink
        {p(kCommons, "imploding-4Kdict-2trees.zip"), {nullptr, 0, 1}},
        {p(kCommons, "imploding-8Kdict-3trees.zip"), {nullptr, 0, 1}},
        {p(kLibarchive, "test_read_format_zip_winzip_aes256_large_zstd.zip"), {nullptr, 0, -1, {}, {}, "password"}},
        {p(kLibarchive, "test_read_format_zip_winzip_aes256_large_xz.zip"), {nullptr, 0, -1, {}, {}, "password"}},
        {p("info-zip/", "testmake_ppmd.zip"), {nullptr, 0, 2, {"notes", "testmake.zipinfo"}}},
        {p(kLibarchive, "test_read_format_zip_ppmd8.zipx"), {nullptr, 0, -1}},
        {p(kLibarchive, "test_read_format_zip_ppmd8_multi.zipx"), {nullptr, 0, -1}},
        {p(kLibarchive, "test_read_format_zip_winzip_aes256_large_ppmd.zip"), {nullptr, 0, -1, {}, {}, "password"}},
        {p(kCommons, "COMPRESS-380/COMPRESS-380.zip"), {nullptr, 0, 1, {"input2"}}}, // Deflate64
        {p(kLibzip, "encrypt-aes128.zip"), {nullptr, 0, 2, {"plain", "encrypted"}, {}, "foofoofoo"}},

        // Methods and encryption the engine does not decode: listed, refused per entry.
        {p(kYauzl, "success/bogus-compression-method.zip"), {nullptr, 0, 1, {}, {{"index.js", unsupportedMethod}}}},
        {p(kLibarchive, "test_read_format_zip_encryption_data.zip"), {nullptr, 0, 2, {}, {{"bar.txt", unsupportedEncryption}, {"foo.txt", unsupportedEncryption}}}},
        {p(kLibarchive, "test_read_format_zip_encryption_partially.zip"), {nullptr, 0, 2, {"bar.txt"}, {{"foo.txt", unsupportedEncryption}}}},

        // End records that do not hold, directories that do not parse: read as 7-Zip reads them, from the
        // directory walked up to the end records or else from the local headers; the open calls them damaged.
        {p(kLibzip, "incons-file-count-high.zip"), {nullptr, 0, 1, {"a"}, {}, nullptr, true}},
        {p(kLibzip, "incons-file-count-overflow.zip"), {nullptr, 0, 1, {"-"}, {}, nullptr, true}},
        {p(kLibzip, "incons-central-magic-bad.zip"), {nullptr, 0, 1, {"a"}, {}, nullptr, true}},
        {p(kLibzip, "incons-central-file-comment-longer.zip"), {nullptr, 0, 1, {"a"}, {}, nullptr, true}},
        {p(kCommons, "org/apache/commons/compress/fuzz/crash-f2efd9eaeb86cda597d07b5e3c3d81363633c2da"), {nullptr, 0, -1, {"_rels/.rels"}, {}, nullptr, true}},
        {p(kCommons, "org/apache/commons/compress/zip/ZipFile-method.zip"), {nullptr, 0, 1, {}, {{"a.txt", badZip}}, nullptr, true}},
        {p(kYauzl, "failure/invalid central directory file header signature 0x1014b50.zip"), {nullptr, 0, 2, {"a.txt", "b.txt"}, {}, nullptr, true}},
        // Strong encryption with an encrypted directory: only the local headers' stand-in names are there.
        {p(kLibarchive, "test_read_format_zip_encryption_header.zip"), {nullptr, 0, 2, {"1", "2"}, {{"1", kAnyFailure}, {"2", kAnyFailure}}, nullptr, true}},

        // Refused archives.
        {p(kLibzip, "bogus.zip"), {nullptr, cdirNotFound}},
        {p(kLibzip, "testfile-truncated.zip"), {nullptr, cdirNotFound}},
        {p(kLibzip, "incons-eocd-magic-bad.zip"), {nullptr, cdirNotFound}},
        {p(kCommons, "invalid-zip.zip"), {nullptr, cdirNotFound}},
        {p(kCommons, "apache-maven-2.2.1.zip.001"), {nullptr, cdirNotFound}},
        {p(kYauzl, "failure/End of central directory record signature not found Either not a zip file or file is truncated.zip"), {nullptr, cdirNotFound}},
        {p(kLibzip, "multidisk.zip"), {nullptr, badZip}},
        {p(kCommons, "COMPRESS-477/split_zip_created_by_zip/split_zip_created_by_zip.zip"), {nullptr, badZip}},
        {p(kCommons, "COMPRESS-477/split_zip_created_by_zip/split_zip_created_by_zip.z01"), {nullptr, cdirNotFound}},
        {p(kCommons, "COMPRESS-477/split_zip_created_by_zip/split_zip_created_by_zip_zip64.zip"), {nullptr, badZip}},
        {p(kCommons, "COMPRESS-477/split_zip_created_by_winrar/split_zip_created_by_winrar.zip"), {nullptr, badZip}},
        {p(kYauzl, "failure/multi-disk zip files are not supported found disk number 1.zip"), {nullptr, badZip}},
        {p(kYauzl, "failure/invalid zip64 end of central directory record signature.zip"), {nullptr, badZip}},
    };
    std::vector<CorpusCase> cases;
    static std::vector<std::string> paths; // keeps the path strings alive for the c-string field
    paths.reserve(rows.size());
    for (auto& [path, c] : rows) {
        paths.push_back(path);
        c.path = paths.back().c_str();
        cases.push_back(std::move(c));
    }
    return cases;
}

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.path; }

std::string Describe(int outcome)
{
    switch (outcome) {
    case kGood: return "good";
    case kReturnsFalse: return "false";
    case kAnyFailure: return "a failure";
    default: return "code " + std::to_string(outcome);
    }
}

class CorpusTest : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusTest, ReadsAsACorrectReaderShould)
{
    const CorpusCase& c = GetParam();
    const std::string path = std::string(KESTRUNE_CORPUS_DIR) + "/" + c.path;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;

    CZipEngine e;
    e.SetBufferSizes(1500000, 16384, 32768);
    int openCode = 0;
    try {
        e.Open(path, CZipEngine::zipOpenReadOnly);
    } catch (const CZipException& ex) {
        openCode = ex.m_iCause;
    }
    ASSERT_EQ(openCode, c.openError);
    if (c.openError)
        return;

    if (c.entries >= 0) {
        EXPECT_EQ(e.GetEntryCount(), static_cast<uint32_t>(c.entries));
    }
    EXPECT_EQ(!e.GetOpenWarnings().empty(), c.damaged) << CZipEngine::DamageLine(e.GetOpenWarnings());
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < e.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(e.GetEntryInfo(i, info));
        listed.push_back(info.fileName);
    }
    for (const std::string& name : c.names) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << "missing name " << name;
    }
    for (const auto& [name, outcome] : c.failing) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << "missing entry " << name;
    }

    if (c.password) {
        ASSERT_TRUE(e.SetPassword(c.password));
    }
    for (uint32_t i = 0; i < listed.size(); ++i) {
        const auto it = c.failing.find(listed[i]);
        const int expected = it == c.failing.end() ? kGood : it->second;
        if (expected == kNotTested)
            continue;
        int outcome;
        try {
            outcome = e.TestEntry(i) ? kGood : kReturnsFalse;
        } catch (const CZipException& ex) {
            outcome = ex.m_iCause;
        }
        if (expected == kAnyFailure)
            EXPECT_NE(outcome, kGood) << listed[i];
        else
            EXPECT_EQ(Describe(outcome), Describe(expected)) << listed[i];
    }
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info)
{
    std::string name = std::to_string(info.index) + "_" + std::filesystem::path(info.param.path).filename().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name.substr(0, 60);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
