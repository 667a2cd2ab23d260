// Hostile archives: extraction never writes outside the destination, bad entries fail clearly, no crash.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each archive is written by Python from (name, data, is-symlink) triples; $ROOT is the test's temporary
// folder, the destination is $ROOT/dest, and $ROOT/outside is a folder a hostile entry aims at.
struct HostileCase {
    const char* name;
    const char* entries;       // Python list literal of (name, data, symlink) with ROOT available
    const char* badEntry;      // the entry that must not land outside; "" when no entry must fail
    bool mustFail;             // the engine refuses it (exit 1, named on stderr) rather than writing it inside
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase hostileCases[] = {
    {"dot_dot_prefix", R"([("../evil", b"x", False), ("good.txt", b"g", False)])", "../evil", false},
    {"absolute_path", R"([(ROOT + "/outside/abs_evil", b"x", False), ("good.txt", b"g", False)])", "", false},
    {"dot_dot_inside_path", R"([("a/../../evil", b"x", False), ("good.txt", b"g", False)])", "a/../../evil", false},
    {"symlink_out_then_file_through_it",
     R"([("link", b"../outside", True), ("link/evil", b"x", False), ("good.txt", b"g", False)])", "link", true},
    {"symlink_to_absolute_path",
     R"([("abslink", (ROOT + "/outside").encode(), True), ("abslink/evil", b"x", False), ("good.txt", b"g", False)])",
     "abslink", true},
    {"symlink_chain_out",
     R"([("l1", b"l2", True), ("l2", b"..", True), ("l1/outside/evil", b"x", False), ("good.txt", b"g", False)])",
     "l2", true},
};

const char* const makeHostile = R"(import sys, zipfile
ROOT = sys.argv[2]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name, data, link in eval(sys.argv[3]):
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = ((0o120777 if link else 0o100644) << 16)
        z.writestr(info, data))";

// Everything under root except the destination and the archive.
std::map<std::string, std::string> OutsideDestination(const std::string& root)
{
    auto tree = SnapshotTree(root);
    std::erase_if(tree, [](const auto& item) { return item.first.rfind("dest/", 0) == 0 || item.first == "h.zip"; });
    return tree;
}

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, NothingLandsOutsideTheDestination)
{
    const HostileCase& c = GetParam();
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = tmp / "h.zip", dest = tmp / "dest";
    fs::create_directories(tmp / "outside");
    CommandResult made = RunPython(makeHostile, {archive, tmp.Path(), c.entries});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    auto before = OutsideDestination(tmp.Path());

    for (bool fullPath : {true, false}) {
        std::vector<std::string> args{"extract", "--overwrite"};
        if (fullPath)
            args.push_back("--full-path");
        args.insert(args.end(), {archive, dest});
        CommandResult r = RunCli(args);
        ASSERT_EQ(r.signal, 0) << r.Describe();
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.Describe();
        EXPECT_EQ(DiffSnapshots(before, OutsideDestination(tmp.Path())), "") << "full path " << fullPath;
        EXPECT_EQ(ReadFile(dest + "/good.txt"), "g");
        if (c.mustFail) {
            EXPECT_EQ(r.exitCode, 1) << r.Describe();
            EXPECT_NE(r.err.find(std::string(c.badEntry) + ": "), std::string::npos) << r.err;
        } else if (r.exitCode == 1 && *c.badEntry) {
            EXPECT_NE(r.err.find(c.badEntry), std::string::npos) << r.err;
        }
        // Whatever was written lies inside the destination, and no link in it points outside.
        for (auto it = fs::recursive_directory_iterator(dest); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_symlink())
                continue;
            fs::path target = fs::weakly_canonical(it->path().parent_path() / fs::read_symlink(it->path()));
            EXPECT_EQ(target.string().rfind(fs::canonical(dest).string(), 0), 0u) << it->path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchive, ::testing::ValuesIn(hostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A link already in the destination is never written through.
TEST(HostileArchiveDestination, ExistingLinkInDestinationIsNotFollowed)
{
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = tmp / "h.zip", dest = tmp / "dest";
    fs::create_directories(tmp / "outside");
    fs::create_directories(dest);
    fs::create_directory_symlink(tmp / "outside", dest + "/pre");
    CommandResult made = RunPython(makeHostile, {archive, tmp.Path(), R"([("pre/evil", b"x", False)])"});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();

    CommandResult r = RunCli({"extract", "--full-path", "--overwrite", archive, dest});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_NE(r.err.find("pre/evil: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "outside/evil"));
}

} // namespace
