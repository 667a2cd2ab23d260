// Archives kestrune-cli writes and changes pass unzip, 7zz, bsdtar and Python's zipfile, byte-identical.
#include "CliHarness.h"
#include "SourceTree.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// One way of writing or changing an archive with kestrune-cli. Make writes `archive` from the tree at
// `src` (and may add files beside it under `extra`) and returns the tree a peer must extract.
struct CliWriteCase {
    const char* name;
    const char* password;
    std::function<std::map<std::string, std::string>(const std::string& src, const std::string& archive,
                                                     const std::string& extra)>
        make;
};

void MustRun(const std::vector<std::string>& args, const std::string& stdinText = {})
{
    CommandResult r = RunCli(args, stdinText);
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
}

std::map<std::string, std::string> Without(std::map<std::string, std::string> tree, const std::string& prefix)
{
    std::erase_if(tree, [&](const auto& item) { return item.first.rfind(prefix, 0) == 0; });
    return tree;
}

// Text past the size that is compressed whole (16 MiB), varied enough that deflate finds short matches too.
std::string LargeText(size_t size)
{
    std::string text;
    text.reserve(size + 100);
    for (uint32_t i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " value " + std::to_string((i * 2654435761u) % 100003) + "\n";
    text.resize(size);
    return text;
}

const CliWriteCase cliWriteCases[] = {
    {"add_files", "",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", archive, src + "/hello.txt", src + "/data/random.bin", src + "/data/zeros.bin",
                  src + "/data/empty.txt"});
         return std::map<std::string, std::string>{{"hello.txt", ReadFile(src + "/hello.txt")},
                                                   {"random.bin", ReadFile(src + "/data/random.bin")},
                                                   {"zeros.bin", ReadFile(src + "/data/zeros.bin")},
                                                   {"empty.txt", ""}};
     }},
    {"add_folder", "",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", "--folder", src, archive});
         return SnapshotTree(src);
     }},
    {"add_folder_stored", "",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", "--level", "0", "--folder", src, archive});
         return SnapshotTree(src);
     }},
    {"add_folder_with_password", "secret",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", "--password-stdin", "--folder", src, archive}, "secret\n");
         return SnapshotTree(src);
     }},
    {"add_to_existing_archive", "",
     [](const std::string& src, const std::string& archive, const std::string& extra) {
         MustRun({"add", "--folder", src, archive});
         WriteFile(extra + "/later.bin", PseudoRandomBytes(70000, 3));
         MustRun({"add", archive, extra + "/later.bin"});
         auto tree = SnapshotTree(src);
         tree["later.bin"] = ReadFile(extra + "/later.bin");
         return tree;
     }},
    {"delete_file_and_folder", "",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", "--folder", src, archive});
         MustRun({"delete", archive, "hello.txt", "data/deep/"});
         return Without(Without(SnapshotTree(src), "hello.txt"), "data/deep");
     }},
    {"comments_set", "",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", "--folder", src, archive});
         MustRun({"comment", archive, "--set", "archive note"});
         MustRun({"comment", archive, "--entry", "data/random.bin", "--set", "entry note"});
         return SnapshotTree(src);
     }},
    {"add_full_path", "",
     [](const std::string& src, const std::string& archive, const std::string&) {
         MustRun({"add", "--full-path", "--folder", src, archive});
         // Whole paths are stored without the leading '/': the tree reappears under its absolute path.
         std::map<std::string, std::string> tree;
         std::string prefix;
         for (const auto& part : fs::path(src).relative_path()) {
             prefix += part.string() + "/";
             tree[prefix] = "";
         }
         for (const auto& [name, bytes] : SnapshotTree(src))
             tree[prefix + name] = bytes;
         return tree;
     }},
    // Large files are deflated in pieces on several threads and joined into one stream.
    {"add_large_files_in_pieces", "",
     [](const std::string&, const std::string& archive, const std::string& extra) {
         std::map<std::string, std::string> tree{{"text.txt", LargeText(24 << 20)},
                                                 {"mixed.bin", LargeText(9 << 20) + PseudoRandomBytes(9 << 20, 4)}};
         for (const auto& [name, bytes] : tree) WriteFile(extra + "/" + name, bytes);
         MustRun({"add", archive, extra + "/text.txt"});
         MustRun({"add", "--level", "9", archive, extra + "/mixed.bin"});
         return tree;
     }},
    {"add_large_file_in_pieces_with_password", "secret",
     [](const std::string&, const std::string& archive, const std::string& extra) {
         const std::string text = LargeText(18 << 20);
         WriteFile(extra + "/text.txt", text);
         MustRun({"add", "--level", "10", "--password-stdin", archive, extra + "/text.txt"}, "secret\n");
         return std::map<std::string, std::string>{{"text.txt", text}};
     }},
};

struct Peer {
    const char* name;
    const char* program;
    // Test and extract commands; $A archive, $D destination (exists), $P password ("" when none).
    const char* test;
    const char* extract;
};

void PrintTo(const CliWriteCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Peer& p, std::ostream* os) { *os << p.name; }

const Peer peers[] = {
    {"unzip", "unzip", R"(unzip -t ${P:+-P "$P"} "$A")", R"(unzip -q ${P:+-P "$P"} "$A" -d "$D")"},
    {"7zz", "7zz", R"(7zz t -bd ${P:+-p"$P"} "$A")", R"(7zz x -bd -y ${P:+-p"$P"} -o"$D" "$A")"},
    {"bsdtar", "bsdtar", R"(bsdtar -tf "$A" ${P:+--passphrase "$P"} > /dev/null)",
     R"(bsdtar -xf "$A" -C "$D" ${P:+--passphrase "$P"})"},
    {"python", "python3",
     R"(python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); z.setpassword(sys.argv[2].encode() or None)
bad = z.testzip(); sys.exit("bad entry: %s" % bad if bad else 0)' "$A" "$P")",
     R"(python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); z.extractall(sys.argv[3], pwd=sys.argv[2].encode() or None)' "$A" "$P" "$D")"},
};

class CliWrittenArchive : public ::testing::TestWithParam<std::tuple<CliWriteCase, Peer>> {};

TEST_P(CliWrittenArchive, PeerTestsAndExtractsExactly)
{
    const auto& [c, peer] = GetParam();
    if (!HaveProgram(peer.program))
        GTEST_SKIP() << peer.program << " is not installed";
    TempDir tmp;
    const std::string src = tmp / "src", archive = tmp / "out.zip", dest = tmp / "dest";
    MakeSourceTree(src);
    std::map<std::string, std::string> expected = c.make(src, archive, tmp / "extra");
    if (HasFatalFailure())
        return;
    fs::create_directories(dest);

    std::string env = "export A='" + archive + "' D='" + dest + "' P='" + c.password + "'\n";
    CommandResult test = RunShell(env + peer.test);
    EXPECT_TRUE(test.Exited(0)) << test.Describe();
    CommandResult extract = RunShell(env + peer.extract);
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();
    EXPECT_EQ(DiffSnapshots(expected, SnapshotTree(dest)), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, CliWrittenArchive,
                         ::testing::Combine(::testing::ValuesIn(cliWriteCases), ::testing::ValuesIn(peers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(CliWrittenComments, PythonReadsTheCommentsSet)
{
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string src = tmp / "src", archive = tmp / "out.zip";
    MakeSourceTree(src);
    MustRun({"add", "--folder", src, archive});
    MustRun({"comment", archive, "--set", "archive note ✓"});
    MustRun({"comment", archive, "--entry", "hello.txt", "--set", "entry note"});
    CommandResult r = RunPython(R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.comment.decode()); print(z.getinfo("hello.txt").comment.decode()))",
                                {archive});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(r.out, "archive note ✓\nentry note\n");
    CommandResult shown = RunCli({"comment", archive});
    EXPECT_EQ(shown.out, "archive note ✓\n");
}

} // namespace
