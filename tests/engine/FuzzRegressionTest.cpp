// Inputs the fuzz targets once failed on: each is opened, tested and extracted to memory, as a whole
// archive without a password and, like the reading targets take it, with its first byte choosing one.
// Any outcome but a crash, a hang or unbounded memory is fine: success or a clear error.
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kRegressions = fs::path(KESTRUNE_SOURCE_DIR) / "tests/engine/data/fuzz-regressions";

void ReadEverything(const std::string& archive, const char* password)
{
    CZipEngine engine;
    try {
        engine.Open(archive, CZipEngine::zipOpenReadOnly);
    } catch (const CZipException& e) {
        EXPECT_GT(e.m_iCause, 0);
        return;
    } catch (const CFileException& e) {
        EXPECT_GT(e.m_cause, 0);
        return;
    }
    if (password) engine.SetPassword(password);
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        EXPECT_TRUE(engine.GetEntryInfo(i, info));
        try {
            engine.TestEntry(i);
        } catch (const CZipException& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        try {
            std::vector<uint8_t> out;
            engine.ExtractEntryToMemory(i, out, 65535, 4u << 20);
            EXPECT_LE(out.size(), 4u << 20);
        } catch (const CZipException& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    engine.Close(CZipEngine::afterAbandon);
}

TEST(FuzzRegression, EveryKeptInputEndsCleanly)
{
    ASSERT_TRUE(fs::is_directory(kRegressions));
    const char* const passwords[] = {nullptr, "secret", "foo", "1234", "python", "12345", "a", "pass1", "1"};
    const fs::path scratch = fs::temp_directory_path() / ("kestrune-fuzz-regression-" + std::to_string(::getpid()));
    for (const auto& file : fs::directory_iterator(kRegressions)) {
        if (file.path().extension() == ".md") continue;
        SCOPED_TRACE(file.path().filename().string());
        ReadEverything(file.path(), nullptr);
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) continue;
        std::ofstream(scratch, std::ios::binary).write(bytes.data() + 1, static_cast<std::streamsize>(bytes.size() - 1));
        ReadEverything(scratch, passwords[static_cast<uint8_t>(bytes[0]) % std::size(passwords)]);
    }
    fs::remove(scratch);
}

} // namespace
