// Where an extract goes when nobody names a folder: never loose beside the archive, never over a folder
// that is there.
#include "CoreFixture.h"
#include "ExtractDestination.h"
#include "OtherFormats.h"
#include "ZipEngine.h"

#include <cstdlib>
#include <fstream>

namespace {

class ExtractDestinationTest : public CoreTest {};

TEST_F(ExtractDestinationTest, OneTopFolderIsKeptOnlyWithFullPath)
{
    const struct {
        const char* what;
        std::vector<ZipSpec> entries;
        std::vector<std::string> existing; // folders made beside the archive first
        bool fullPath;
        std::string expected; // relative to the archive's folder; "" for that folder itself
    } cases[] = {
        {"one top, full path", {{"top/", ""}, {"top/a.txt", "a"}, {"top/sub/b.txt", "b"}}, {}, true, ""},
        {"one top, bare names", {{"top/", ""}, {"top/a.txt", "a"}, {"top/sub/b.txt", "b"}}, {}, false, "pics"},
        {"one top that is there", {{"top/a.txt", "a"}}, {"top"}, true, "pics"},
        {"several tops", {{"a.txt", "a"}, {"d/b.txt", "b"}}, {}, true, "pics"},
        {"named folder taken", {{"a.txt", "a"}, {"d/b.txt", "b"}}, {"pics", "pics (2)"}, false, "pics (3)"},
        {"no entries", {}, {}, true, "pics"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Path("case" + std::to_string(n++));
        for (const std::string& existing : c.existing)
            fs::create_directories(folder + "/" + existing);
        fs::create_directories(folder);
        const std::string archive = MakeZip("pics.zip", c.entries);
        CZipEngine engine;
        engine.Open(archive, CZipEngine::zipOpenReadOnly);
        // The archive lies elsewhere; the folder is named.
        const std::string expected = c.expected.empty() ? folder : folder + "/" + c.expected;
        EXPECT_EQ(ProposedDestination(engine, archive, folder, c.fullPath), expected);
        engine.Close();
    }
}

TEST_F(ExtractDestinationTest, BesideTheArchiveByDefault)
{
    const std::string archive = MakeZip("report.zip", {{"a.txt", "a"}});
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(ProposedDestination(engine, archive), Path("report"));
    fs::create_directories(Path("report"));
    EXPECT_EQ(ProposedDestination(engine, archive), Path("report (2)"));
    EXPECT_EQ(ArchiveNamedFolder(archive), Path("report (2)"));
    engine.Close();
}

// A converted archive is proposed beside its source without the source's suffixes; a ZIP archive, whose own
// name is taken, gets the next number.
TEST_F(ExtractDestinationTest, TheZipArchiveAConvertWritesByDefault)
{
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"backup.tar.gz", "backup.zip"}, {"backup.tar.zst", "backup.zip"}, {"backup.tgz", "backup.zip"},
        {"photos.7z", "photos.zip"},     {"notes.txt.gz", "notes.txt.zip"}, {"disc.iso", "disc.zip"},
        {"README", "README.zip"},        {".hidden.tar", ".hidden.zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedZipPath(Path(c.source)), Path(c.expected)) << c.source;
    const std::string zip = MakeZip("report.zip", {{"a.txt", "a"}});
    EXPECT_EQ(ProposedZipPath(zip), Path("report (2).zip"));
    WriteFile(Path("report (2).zip"), "taken");
    EXPECT_EQ(ProposedZipPath(zip), Path("report (3).zip"));
}

TEST_F(ExtractDestinationTest, CompressedTarIsNamedWithoutTarAndASingleCompressedFileComesOutAsItself)
{
    for (const char* name : {"backup.tar.gz", "backup.tar.xz", "backup.tar.Z", "backup.tar.zst"})
        EXPECT_EQ(ArchiveNamedFolder(Path(name)), Path("backup")) << name;
    // Only a compression's suffix takes ".tar" with it; a ZIP keeps its whole stem.
    EXPECT_EQ(ArchiveNamedFolder(Path("old.tar.zip")), Path("old.tar"));
    EXPECT_EQ(ArchiveNamedFolder(Path("disc.iso")), Path("disc"));

    UseOtherFormats();
    fs::create_directories(Path("gz"));
    {
        std::ofstream(Path("gz/notes.txt")) << "words\n";
    }
    ASSERT_EQ(std::system(("gzip -q " + Path("gz/notes.txt")).c_str()), 0);
    const std::string archive = Path("gz/notes.txt.gz");
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    ASSERT_TRUE(engine.IsOtherFormat());
    EXPECT_EQ(ProposedDestination(engine, archive), Path("gz"));
    // Never over a file of that name: then a folder named after the archive.
    std::ofstream(Path("gz/notes.txt")) << "mine\n";
    EXPECT_EQ(ProposedDestination(engine, archive), Path("gz/notes.txt (2)"));
    engine.Close();
}

} // namespace
