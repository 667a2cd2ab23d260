// How the 7-Zip program is run and read: the password reaches it on its standard input only, it holds no
// descriptor of ours but its streams and the archive, its absence is said plainly, and its listing is read
// field by field.
#include "CommandRunner.h"
#include "OtherFormats.h"
#include "SevenZipListing.h"
#include "SevenZipTool.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// PATH set to a folder for the test's length.
class PathSetTo {
public:
    explicit PathSetTo(const std::string& path) : m_old(EnvOr("PATH", "")) { ::setenv("PATH", path.c_str(), 1); }
    ~PathSetTo() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// The Python interpreter itself, not a wrapper script that might hold descriptors of its own.
std::string PythonInterpreter()
{
    if (!HaveProgram("python3")) return {};
    const CommandResult r = RunShell("python3 -c 'import sys; print(sys.executable)'");
    std::string path = r.out;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

CZipException Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CZipException& e) {
        return e;
    }
    return CZipException(CZipException::none);
}

class SevenZipTool7z : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
        UseOtherFormats();
        WriteFile(m_dir / "src/a.txt", "alpha\n");
        for (const char* kind : {"entries", "headers"}) {
            const std::string made = std::string("7zz a -bd -bso0 -pSECRET ") +
                                     (std::string(kind) == "headers" ? "-mhe=on " : "") + "'" + (m_dir / kind) +
                                     ".7z' a.txt";
            ASSERT_TRUE(RunShell(made, m_dir / "src").Exited(0));
        }
    }
    TempDir m_dir;
};

// A stand-in for 7zz that writes down what it was given and answers as 7zz would for a.txt.
const char kFakeProgram[] = R"(
import os, sys
fds = []
for fd in range(0, 1024):
    try:
        os.fstat(fd)
        fds.append(fd)
    except OSError:
        pass
line = sys.stdin.readline().rstrip("\n")
st = os.fstat(3)
with open(os.environ["FAKE_7Z_LOG"], "w") as log:
    log.write("fds " + " ".join(map(str, fds)) + "\n")
    log.write("inode %d\n" % st.st_ino)
    log.write("stdin " + line + "\n")
    log.write("argv-has-password %d\n" % any("SECRET" in a for a in sys.argv))
    log.write("env-has-password %d\n" % any("SECRET" in v for v in os.environ.values()))
sys.stdout.write("alpha\n")
)";

TEST_F(SevenZipTool7z, ThePasswordGoesOnlyToItsInputAndNoDescriptorOfOursLeaks)
{
    const std::string python = PythonInterpreter();
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    const std::string bin = m_dir / "bin";
    WriteFile(bin + "/fake.py", kFakeProgram);
    WriteFile(bin + "/7zz", "#!" + python + "\nexec(open('" + bin + "/fake.py').read())\n");
    ::chmod((bin + "/7zz").c_str(), 0755);
    const std::string log = m_dir / "log";
    ::setenv("FAKE_7Z_LOG", log.c_str(), 1);

    // A descriptor opened without close-on-exec, as a library might leave one.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    CZipEngine engine;
    engine.SetPassword("SECRET");
    engine.Open(m_dir / "entries.7z", CZipEngine::zipOpenReadOnly);
    std::vector<uint8_t> bytes;
    {
        PathSetTo path(bin);
        ASSERT_TRUE(engine.ExtractEntryToMemory(0, bytes));
    }
    ::close(stray);
    ::unsetenv("FAKE_7Z_LOG");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "alpha\n");

    struct stat archive {};
    ASSERT_EQ(::stat((m_dir / "entries.7z").c_str(), &archive), 0);
    const std::string written = ReadFile(log);
    EXPECT_NE(written.find("fds 0 1 2 3\n"), std::string::npos) << written;
    EXPECT_NE(written.find("inode " + std::to_string(archive.st_ino) + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("stdin SECRET\n"), std::string::npos) << written;
    EXPECT_NE(written.find("argv-has-password 0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("env-has-password 0\n"), std::string::npos) << written;
}

TEST_F(SevenZipTool7z, WithoutSevenZipAnEncryptedArchiveSaysWhatOpensIt)
{
    const std::string words = "the 7-Zip archive is encrypted; 7-Zip (7zz, Debian's 7zip package) opens it";
    CZipEngine engine;
    engine.SetPassword("SECRET");
    engine.Open(m_dir / "entries.7z", CZipEngine::zipOpenReadOnly);
    TempDir empty;
    PathSetTo path(empty.Path());
    ASSERT_EQ(SevenZipTool::Program(), "");

    // An encrypted entry, read: said at the entry.
    std::vector<uint8_t> bytes;
    const CZipException atEntry = Raised([&] { engine.ExtractEntryToMemory(0, bytes); });
    EXPECT_EQ(atEntry.m_iCause, CZipException::unsupportedEncryption);
    EXPECT_NE(atEntry.GetErrorMessage().find(words), std::string::npos) << atEntry.GetErrorMessage();

    // Encrypted names: said at the open, password or not, since none would help.
    for (const char* password : {"", "SECRET"}) {
        CZipEngine headers;
        headers.SetPassword(password);
        const CZipException atOpen =
            Raised([&] { headers.Open(m_dir / "headers.7z", CZipEngine::zipOpenReadOnly); });
        EXPECT_EQ(atOpen.m_iCause, CZipException::unsupportedEncryption);
        EXPECT_NE(atOpen.GetErrorMessage().find(words), std::string::npos) << atOpen.GetErrorMessage();
    }
}

TEST_F(SevenZipTool7z, DamagedDataIsSaidInSevenZipsWords)
{
    // The headers cut away: 7zz cannot read the archive, which is no password's fault.
    const std::string whole = ReadFile(m_dir / "headers.7z");
    WriteFile(m_dir / "cut.7z", whole.substr(0, whole.size() - 20));
    const CZipException e = Raised([&] {
        SevenZipListing::Open(m_dir / "cut.7z", ::open((m_dir / "cut.7z").c_str(), O_RDONLY | O_CLOEXEC), "7-Zip",
                              "SECRET");
    });
    EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
    EXPECT_NE(e.GetErrorMessage().find("7-Zip: "), std::string::npos) << e.GetErrorMessage();
    EXPECT_EQ(e.GetErrorMessage().find("/dev/fd/"), std::string::npos) << e.GetErrorMessage();
}

struct ListingCase {
    const char* name;
    const char* text;   // one block of `7zz l -slt -ba`
    const char* path;
    uint64_t size;
    time_t modTime;
    uint32_t unixMode;
    bool folder;
    bool encrypted;
};

const ListingCase kListings[] = {
    {"file", "Path = a/b.txt\nSize = 6\nModified = 2020-05-06 07:08:09.1234567\nAttributes = A -rw-r-----\n"
             "Encrypted = +\n",
     "a/b.txt", 6, 1588748889, S_IFREG | 0640, false, true},
    {"folderByAttribute", "Path = d\nSize = 0\nModified = \nAttributes = D drwxr-xr-x\nEncrypted = -\n", "d", 0, 0,
     S_IFDIR | 0755, true, false},
    {"folderByField", "Path = r\nFolder = +\nSize = 0\nAttributes = D\n", "r", 0, 0, 0, true, false},
    {"link", "Path = l\nSize = 5\nAttributes = A lrwxrwxrwx\n", "l", 5, 0, S_IFLNK | 0777, false, false},
    {"setuid", "Path = s\nSize = 1\nAttributes = A -rwsr-sr-T\n", "s", 1, 0,
     S_IFREG | S_ISUID | S_ISGID | S_ISVTX | 0754, false, false},
    {"windowsOnly", "Path = w.txt\nSize = 3\nAttributes = RA\n", "w.txt", 3, 0, 0, false, false},
    {"afterPrompt", "\nEnter password (will not be echoed):\nPath = p = q.txt\nSize = 2\n", "p = q.txt", 2, 0, 0,
     false, false},
};

class SevenZipListingText : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SevenZipListingText, ReadsEachField)
{
    const ListingCase& c = GetParam();
    // Between two other entries, so the block's edges are found too.
    const std::string text = std::string("Path = first\nSize = 1\n\n") + c.text + "\nPath = last\nSize = 9\n";
    const std::vector<SevenZipTool::Item> items = SevenZipTool::ParseListing(text);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].path, "first");
    EXPECT_EQ(items[2].path, "last");
    EXPECT_EQ(items[2].size, 9u);
    const SevenZipTool::Item& item = items[1];
    EXPECT_EQ(item.path, c.path);
    EXPECT_EQ(item.size, c.size);
    EXPECT_EQ(item.modTime, c.modTime);
    EXPECT_EQ(item.unixMode, c.unixMode);
    EXPECT_EQ(item.folder, c.folder);
    EXPECT_EQ(item.encrypted, c.encrypted);

    // As the engine shows it: a folder ends in '/', the mode is never left without a type.
    const EntryInfo info = SevenZipListing::InfoOf(item);
    EXPECT_FALSE(info.zipRecord);
    EXPECT_EQ(info.isFolder, c.folder);
    EXPECT_EQ(info.fileName.back() == '/', c.folder);
    EXPECT_EQ(info.IsEncrypted(), c.encrypted);
    EXPECT_NE(info.unixMode & S_IFMT, 0u);
    EXPECT_EQ(info.isSymlink, (c.unixMode & S_IFMT) == S_IFLNK);
}

INSTANTIATE_TEST_SUITE_P(Cases, SevenZipListingText, ::testing::ValuesIn(kListings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
