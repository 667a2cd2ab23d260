// kestrune-cli on archives of other formats made by their own tools: list (no packed size or CRC of their
// own), test, extract and convert into a ZIP archive the peers read; convert's arguments and its all-or-nothing
// output.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Name -> bytes of the files a ZIP archive holds, as Python's zipfile reads them (folders as "").
std::map<std::string, std::string> ZipFiles(const std::string& zip)
{
    const CommandResult r = RunPython("import sys, zipfile\n"
                                      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                      "    d = zipfile.ZipFile(sys.argv[1]).read(i)\n"
                                      "    sys.stdout.write(i.filename + '\\t' + d.hex() + '\\n')\n",
                                      {zip});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    std::map<std::string, std::string> files;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        std::string bytes;
        for (size_t i = tab + 1; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        files[line.substr(0, tab)] = bytes;
    }
    return files;
}

struct Listed {
    std::string name;
    uint64_t size;
};

// `list` lines of an archive of another format: "SIZE\t-\t-\tNAME"; any other line fails the test.
std::vector<Listed> ListOther(const std::string& archive)
{
    const CommandResult r = RunCli({"list", archive});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    std::vector<Listed> entries;
    static const std::regex line(R"((\d+)\t-\t-\t(.+))");
    std::istringstream lines(r.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, line)) << text;
        if (!m.empty())
            entries.push_back({m[2].str(), std::stoull(m[1].str())});
    }
    return entries;
}

class CliOtherFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(tmp / "d/a.txt", "alpha\n");
        WriteFile(tmp / "d/sub/b.txt", std::string(5000, 'b'));
        fs::create_directories(tmp / "d/empty");
        WriteFile(tmp / "pkg/DEBIAN/control", "Package: kt\nVersion: 1.0\nArchitecture: all\n"
                                              "Maintainer: T <t@example.org>\nDescription: test\n");
        WriteFile(tmp / "pkg/usr/share/kt/a.txt", "alpha\n");
    }
    TempDir tmp;
};

TEST_F(CliOtherFormats, ListTestExtractAndConvertEveryCommonFormat)
{
    const std::string tree = std::string(5000, 'b');
    const std::map<std::string, std::string> treeFiles = {{"d/a.txt", "alpha\n"}, {"d/sub/b.txt", tree}};
    const struct {
        const char* archive;
        const char* make;     // run in the temporary folder
        const char* needs;    // a program the making needs
        std::map<std::string, std::string> files; // files every command must see, by entry name
    } cases[] = {
        {"x.tar.gz", "tar czf x.tar.gz d", "tar", treeFiles},
        {"x.tar.xz", "tar cJf x.tar.xz d", "xz", treeFiles},
        {"x.tar.bz2", "tar cjf x.tar.bz2 d", "bzip2", treeFiles},
        {"x.tar.zst", "tar --zstd -cf x.tar.zst d", "zstd", treeFiles},
        {"x.7z", "7zz a -bd -bso0 x.7z d", "7zz", treeFiles},
        {"x.cpio", "find d | bsdtar --format cpio -cf x.cpio -T - -n", "bsdtar", treeFiles},
        {"a.txt.gz", "gzip -c d/a.txt > a.txt.gz", "gzip", {{"a.txt", "alpha\n"}}},
        {"x.a", "cd d && ar rc ../x.a a.txt sub/b.txt", "ar", {{"a.txt", "alpha\n"}, {"b.txt", tree}}},
        {"x.deb", "dpkg-deb --root-owner-group -Zxz --build pkg x.deb >/dev/null", "dpkg-deb", {{"debian-binary", "2.0\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        if (!HaveProgram(c.needs)) {
            ADD_FAILURE() << c.needs << " is not installed";
            continue;
        }
        const CommandResult made = RunShell(c.make, tmp.Path());
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
        const std::string archive = tmp / c.archive;

        const std::vector<Listed> listed = ListOther(archive);
        std::set<std::string> names;
        for (const Listed& e : listed)
            names.insert(e.name);
        for (const auto& [name, data] : c.files) {
            const auto it = std::find_if(listed.begin(), listed.end(), [&](const Listed& e) { return e.name == name; });
            ASSERT_NE(it, listed.end()) << name;
            // A single compressed file does not say its size before it is read.
            if (std::string(c.archive) != "a.txt.gz")
                EXPECT_EQ(it->size, data.size()) << name;
        }

        const CommandResult tested = RunCli({"test", archive});
        EXPECT_TRUE(tested.Exited(0)) << tested.Describe();

        const std::string dest = tmp / (std::string("out-") + c.archive);
        const CommandResult extracted = RunCli({"extract", "--full-path", archive, dest});
        ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
        for (const auto& [name, data] : c.files)
            EXPECT_EQ(ReadFile(dest + "/" + name), data) << name;

        const std::string zip = tmp / (std::string(c.archive) + ".zip");
        const CommandResult converted = RunCli({"convert", archive, zip});
        ASSERT_TRUE(converted.Exited(0)) << converted.Describe();
        const std::map<std::string, std::string> inZip = ZipFiles(zip);
        std::set<std::string> zipNames;
        for (const auto& entry : inZip)
            zipNames.insert(entry.first);
        EXPECT_EQ(zipNames, names);
        for (const auto& [name, data] : c.files)
            EXPECT_EQ(inZip.count(name) ? inZip.at(name) : "(missing)", data) << name;
    }
}

TEST_F(CliOtherFormats, ConvertRefusesBadArgumentsBeforeWritingAnything)
{
    ASSERT_TRUE(RunShell("tar czf x.tar.gz d", tmp.Path()).Exited(0));
    const std::string in = tmp / "x.tar.gz", out = tmp / "x.zip";
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"convert", in}, "Usage: kestrune-cli convert"},
        {{"convert", "--aes", in, out}, "--aes"},
        {{"convert", "--level", "11", in, out}, "--level takes a number from 0 to 10"},
        {{"convert", in, tmp.Path()}, "is a folder"},
        {{"convert", in, tmp / "no/such/x.zip"}, "no folder"},
        {{"convert", in, in}, "The output is the archive being read"},
        {{"convert", tmp / "missing.tar", out}, "missing.tar"},
        {{"convert", "--password-stdin", in, out}, "empty password"},
    };
    const std::string before = ReadFile(in);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CommandResult r = RunCli(c.args, "");
        EXPECT_TRUE(r.Exited(2)) << r.Describe();
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(ReadFile(in), before);
}

TEST_F(CliOtherFormats, ConvertLevelAndPassword)
{
    ASSERT_TRUE(RunShell("tar czf x.tar.gz d", tmp.Path()).Exited(0));
    const std::string in = tmp / "x.tar.gz";
    for (const auto& [level, method] : {std::pair{"0", 0}, std::pair{"9", 8}}) {
        const std::string out = tmp / (std::string("l") + level + ".zip");
        ASSERT_TRUE(RunCli({"convert", "--level", level, in, out}).Exited(0));
        // The compressible file's method (a tiny one may be stored at any level).
        const CommandResult methods =
            RunPython("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).getinfo('d/sub/b.txt').compress_type)\n",
                      {out});
        EXPECT_EQ(methods.out, std::to_string(method) + "\n") << methods.Describe();
    }
    const std::string aes = tmp / "aes.zip";
    const CommandResult converted = RunCli({"convert", "--password-stdin", "--aes", in, aes}, "pass word\n");
    ASSERT_TRUE(converted.Exited(0)) << converted.Describe();
    if (HaveProgram("7zz")) {
        const CommandResult good = RunCommand({"7zz", "t", "-ppass word", aes});
        EXPECT_TRUE(good.Exited(0)) << good.Describe();
        EXPECT_NE(good.out.find("Everything is Ok"), std::string::npos) << good.out;
        const CommandResult bad = RunCommand({"7zz", "t", "-pwrong", aes});
        EXPECT_FALSE(bad.Exited(0)) << bad.Describe();
    }
}

// A FIFO is never made, so the archive cannot be converted whole: it is named, and the output is not
// written, or left as it was.
TEST_F(CliOtherFormats, ConvertWritesNothingWhenAnEntryFails)
{
    ASSERT_TRUE(RunShell("mkfifo d/pipe && tar czf x.tar.gz d", tmp.Path()).Exited(0));
    const std::string in = tmp / "x.tar.gz", out = tmp / "x.zip";
    for (bool there : {false, true}) {
        SCOPED_TRACE(there ? "output there" : "no output");
        if (there)
            WriteFile(out, "kept");
        const CommandResult r = RunCli({"convert", in, out});
        EXPECT_TRUE(r.Exited(1)) << r.Describe();
        EXPECT_NE(r.err.find("d/pipe: Device nodes, FIFOs and sockets are not created"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(there ? "was left as it was" : "was not written"), std::string::npos) << r.err;
        if (there)
            EXPECT_EQ(ReadFile(out), "kept");
        else
            EXPECT_FALSE(fs::exists(out));
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.Path()))
            names.insert(e.path().filename().string());
        std::set<std::string> expected = {"d", "pkg", "x.tar.gz"};
        if (there)
            expected.insert("x.zip");
        EXPECT_EQ(names, expected) << "the run's own files stay behind";
    }
}

} // namespace
