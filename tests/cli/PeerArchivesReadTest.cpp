// Archives made by zip, 7zz, bsdtar and Python's zipfile list, test and extract byte-identical through kestrune-cli.
#include "CliHarness.h"
#include "SourceTree.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Each table row gives a shell script that builds one archive from a fresh source tree. The
// parameterized test runs the script, puts the archive through list, test and extract, and
// compares the extracted tree with the expected one. Where Python is installed, its zipfile view
// of the central directory is a second check on the listing. A row whose peer is not installed is
// skipped, not failed. Two separate tests cover stored comments and an archive with more entries
// than the 16-bit count of a plain zip end record can hold.
struct PeerMadeCase {
    const char* name;
    const char* program;  // the peer that must be installed
    // The script has to create $EXPECT itself. The test only looks whether that path exists and
    // otherwise compares with the source tree as the script left it, so the link made by
    // zip_symlink is expected too.
    const char* script;   // run in the source tree with $OUT (archive) and $EXPECT (expected tree, optional)
    const char* password; // "" for none
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const PeerMadeCase& c, std::ostream* os) { *os << c.name; }

// Writes EXPECT from the same table the archive is made from, so names and bytes are checked exactly.
const char* const pythonUtf8Script = R"(python3 - "$OUT" "$EXPECT" <<'PY'
import os, sys, zipfile
out, expect = sys.argv[1], sys.argv[2]
items = {"ünïcødé/naïve.txt": "grüße\n" * 100, "日本語.txt": "こんにちは", "plain/ascii.txt": "x" * 5000}
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.comment = b"archive comment from python"
    for name, text in items.items():
        info = zipfile.ZipInfo(name, (2020, 5, 17, 12, 30, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.comment = ("comment of " + name).encode()
        z.writestr(info, text.encode())
        path = os.path.join(expect, name)
        os.makedirs(os.path.dirname(path) or expect, exist_ok=True)
        open(path, "wb").write(text.encode())
PY)";

// zipfile writing to a pipe cannot seek back, so every entry gets a data descriptor.
const char* const pythonStreamedScript = R"(python3 - hello.txt data/random.bin data/zeros.bin <<'PY' | cat > "$OUT"
import sys, zipfile
with zipfile.ZipFile(sys.stdout.buffer, "w", zipfile.ZIP_DEFLATED) as z:
    for path in sys.argv[1:]:
        z.write(path)
PY
mkdir -p "$EXPECT/data" && cp hello.txt "$EXPECT/" && cp data/random.bin data/zeros.bin "$EXPECT/data/")";

// The name column becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores. Rows that pipe through cat give the peer an output it cannot seek in, so
// it cannot go back and fill in sizes after writing the data.
const PeerMadeCase peerMadeCases[] = {
    {"zip_recursive", "zip", R"(zip -q -r "$OUT" hello.txt data emptydir)", ""},
    {"zip_stored", "zip", R"(zip -q -0 -r "$OUT" hello.txt data emptydir)", ""},
    {"zip_password", "zip", R"(zip -q -P secret -r "$OUT" hello.txt data emptydir)", "secret"},
    {"zip_symlink", "zip", R"(ln -s hello.txt link && zip -q -y -r "$OUT" hello.txt link data emptydir)", ""},
    {"zip_streamed", "zip", R"(zip -q -r - hello.txt data emptydir | cat > "$OUT")", ""},
    {"zip_stdin_to_stdout", "zip",
     R"(zip -q - - < data/random.bin | cat > "$OUT" && mkdir -p "$EXPECT" && cp data/random.bin "$EXPECT/-")", ""},
    {"zip_forced_zip64", "zip", R"(zip -q -fz -r "$OUT" hello.txt data emptydir)", ""},
    {"7zz_deflate", "7zz", R"(7zz a -tzip -bd -bso0 "$OUT" hello.txt data emptydir)", ""},
    {"7zz_stored", "7zz", R"(7zz a -tzip -mx=0 -bd -bso0 "$OUT" hello.txt data emptydir)", ""},
    {"7zz_zipcrypto", "7zz", R"(7zz a -tzip -psecret -mem=ZipCrypto -bd -bso0 "$OUT" hello.txt data emptydir)",
     "secret"},
    {"bsdtar_deflate", "bsdtar", R"(bsdtar --format zip -cf "$OUT" hello.txt data emptydir)", ""},
    {"bsdtar_stored_to_pipe", "bsdtar",
     R"(bsdtar --format zip --options zip:compression=store -cf - hello.txt data emptydir | cat > "$OUT")", ""},
    {"bsdtar_zipcrypt", "bsdtar",
     R"(bsdtar --format zip --options zip:encryption=zipcrypt --passphrase secret -cf "$OUT" hello.txt data emptydir)",
     "secret"},
    {"python_utf8_names_and_comments", "python3", pythonUtf8Script, ""},
    {"python_streamed", "python3", pythonStreamedScript, ""},
};

// What Python's zipfile sees in the central directory, in list's line format, sorted.
std::vector<std::string> PythonListing(const std::string& archive)
{
    // The fields, the tabs between them and the eight-digit lower-case CRC have to match list's
    // output exactly, because the two are compared as whole lines.
    CommandResult r = RunPython(R"(import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(f"{i.file_size}\t{i.compress_size}\t{i.CRC:08x}\t{i.filename}"))",
                                {archive});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    std::vector<std::string> lines;
    // For "ab\ncd\n" the first newline is at 2, giving "ab" and a new start of 3; the next is at
    // 5, giving "cd" and a start of 6, which is the size and ends the loop.
    size_t start = 0;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        lines.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    // Sorting both sides takes the order of the entries out of the comparison, while a vector,
    // unlike a set, still shows an entry that one side lists twice.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class PeerMadeArchive : public ::testing::TestWithParam<PeerMadeCase> {};

TEST_P(PeerMadeArchive, ListsTestsAndExtractsExactly)
{
    const PeerMadeCase& c = GetParam();
    if (!HaveProgram(c.program))
        GTEST_SKIP() << c.program << " is not installed";
    TempDir tmp;
    // The archive and the expected tree lie beside src, not inside it, so neither a recursive peer
    // nor the later snapshot of src picks them up.
    const std::string src = tmp / "src", archive = tmp / "peer.zip", expect = tmp / "expect", dest = tmp / "dest";
    MakeSourceTree(src);
    // The script runs with src as its working folder, so the peers store relative names that line
    // up with the tree extracted into dest.
    CommandResult made = RunShell("export OUT='" + archive + "' EXPECT='" + expect + "'\n" + c.script, src);
    ASSERT_TRUE(made.Exited(0)) << made.Describe();

    CommandResult list = RunCli({"list", archive});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    ASSERT_TRUE(ParseList(list.out).ok) << list.out;
    if (HaveProgram("python3")) {
        EXPECT_EQ(SortedLines(list.out), PythonListing(archive));
    }

    // A password goes in as one line on standard input, together with the option that asks for it.
    // For "" the first character is the terminator, so both the input and the option stay empty.
    std::string password = *c.password ? std::string(c.password) + "\n" : "";
    std::vector<std::string> pw = *c.password ? std::vector<std::string>{"--password-stdin"}
                                              : std::vector<std::string>{};
    std::vector<std::string> testArgs{"test"};
    testArgs.insert(testArgs.end(), pw.begin(), pw.end());
    testArgs.push_back(archive);
    CommandResult test = RunCli(testArgs, password);
    EXPECT_TRUE(test.Exited(0)) << test.Describe();

    std::vector<std::string> extractArgs{"extract", "--full-path"};
    extractArgs.insert(extractArgs.end(), pw.begin(), pw.end());
    extractArgs.insert(extractArgs.end(), {archive, dest});
    CommandResult extract = RunCli(extractArgs, password);
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();

    // The snapshot of src is taken only now, after the script has run, so it includes what the
    // script added there.
    auto expected = SnapshotTree(std::filesystem::exists(expect) ? expect : src);
    // The differences come back as text, so comparing with "" prints them when the trees are not
    // the same.
    EXPECT_EQ(DiffSnapshots(expected, SnapshotTree(dest)), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerMadeArchive, ::testing::ValuesIn(peerMadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeerMadeArchiveComments, ArchiveAndEntryCommentsShowAsStored)
{
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = tmp / "c.zip";
    // The entry comment is set after the entry's data is written; zipfile still stores it, because
    // comments belong to the central directory, which it writes on closing.
    CommandResult made = RunPython(R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.comment = "Kommentar für das Archiv".encode()
    z.writestr("docs/a.txt", b"a")
    z.getinfo("docs/a.txt").comment = b"entry comment"
    info = zipfile.ZipInfo("docs/")
    info.comment = b"folder comment"
    z.writestr(info, b""))",
                                   {archive});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    CommandResult archiveComment = RunCli({"comment", archive});
    ASSERT_TRUE(archiveComment.Exited(0)) << archiveComment.Describe();
    // The newline comes from the command, as the stored comment has none.
    EXPECT_EQ(archiveComment.out, "Kommentar für das Archiv\n");
    CommandResult entryComment = RunCli({"comment", archive, "--entry", "docs/a.txt"});
    ASSERT_TRUE(entryComment.Exited(0)) << entryComment.Describe();
    EXPECT_EQ(entryComment.out, "entry comment\n");
    // The entry is stored as "docs/" but asked for without the slash, so the lookup must find a
    // folder by its bare name.
    CommandResult folderComment = RunCli({"comment", archive, "--entry", "docs"});
    ASSERT_TRUE(folderComment.Exited(0)) << folderComment.Describe();
    EXPECT_EQ(folderComment.out, "folder comment\n");
}

TEST(PeerMadeArchiveManyEntries, SeventyThousandEntriesListTestAndExtract)
{
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = tmp / "many.zip", dest = tmp / "dest";
    // Entry i holds its own number as text, so a file extracted under the wrong name shows in its
    // contents.
    CommandResult made = RunPython(R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(70000):
        z.writestr(f"d{i // 1000:02d}/f{i:05d}.txt", str(i)))",
                                   {archive});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();

    CommandResult list = RunCli({"list", archive});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    ListedArchive listed = ParseList(list.out);
    ASSERT_TRUE(listed.ok);
    ASSERT_EQ(listed.entries.size(), 70000u);
    // This also pins the order: the entry written last must be listed last.
    EXPECT_EQ(listed.entries[69999].name, "d69/f69999.txt");

    CommandResult test = RunCli({"test", archive});
    EXPECT_TRUE(test.Exited(0)) << test.Describe();

    CommandResult extract = RunCli({"extract", "--full-path", archive, dest});
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();
    // These are the first and last file of d00, the first of d01, the two numbers on either side
    // of the 16-bit limit, and the last entry. For example, 1000 becomes "/d01/f01000.txt".
    for (int i : {0, 999, 1000, 65535, 65536, 69999}) {
        char name[32];
        std::snprintf(name, sizeof name, "/d%02d/f%05d.txt", i / 1000, i);
        EXPECT_EQ(ReadFile(dest + name), std::to_string(i)) << name;
    }
    // The samples above would miss a loss elsewhere, so all regular files are counted; the 70
    // folders are not.
    size_t files = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(dest); it != std::filesystem::recursive_directory_iterator(); ++it)
        files += it->is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 70000u);
}

} // namespace
