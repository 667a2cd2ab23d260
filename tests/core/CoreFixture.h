// Helpers of the core tests: a temporary folder, small files, and archives made by Python's zipfile.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// One entry of an archive to make: a name ending in '/' makes a folder entry.
struct ZipSpec {
    std::string name;
    std::string data;
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrune-core-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    std::string Path(const std::string& relative) const { return (m_dir / relative).string(); }

    static void WriteFile(const std::string& path, const std::string& data)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << data;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Writes an archive with Python's zipfile; stored (no compression) unless deflated is set.
    std::string MakeZip(const std::string& name, const std::vector<ZipSpec>& entries, bool deflated = false)
    {
        const std::string path = Path(name);
        std::ostringstream py;
        py << "import zipfile,sys,warnings\nwarnings.simplefilter('ignore')\n"
           << "z=zipfile.ZipFile(sys.argv[1],'w'," << (deflated ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED")
           << ")\n";
        for (const auto& e : entries)
            py << "z.writestr(" << PyBytes(e.name) << ".decode('utf-8')," << PyBytes(e.data) << ")\n";
        py << "z.close()\n";
        const std::string script = Path("make_zip.py");
        WriteFile(script, py.str());
        EXPECT_EQ(std::system(("python3 '" + script + "' '" + path + "'").c_str()), 0);
        return path;
    }

    // Runs a shell command inside the temporary folder.
    int Shell(const std::string& command) const
    {
        return std::system(("cd '" + m_dir.string() + "' && " + command).c_str());
    }

    fs::path m_dir;

private:
    static std::string PyBytes(const std::string& s)
    {
        std::string out = "b'";
        char buf[8];
        for (unsigned char c : s) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
        return out + "'";
    }
};
