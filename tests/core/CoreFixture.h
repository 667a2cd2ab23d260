// Helpers of the core tests: a temporary folder, small files, and small stored archives.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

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
    ZipSpec(std::string n, std::string d, bool deflated = false, std::string after = {}, uint8_t madeOn = 3)
        : name(std::move(n)), data(std::move(d)), deflate(deflated), trailing(std::move(after)), host(madeOn)
    {
    }
    std::string name;
    std::string data;
    bool deflate = false;  // raw deflate instead of stored
    std::string trailing;  // bytes after the compressed data, inside the entry's packed size
    uint8_t host = 3;      // the host byte of "version made by": 3 Unix, 0 MS-DOS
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

    // Writes a small archive of stored entries as a Unix host would, entries in the given order
    // (duplicate names allowed). Made here rather than by a peer tool so that fixtures cost nothing.
    std::string MakeZip(const std::string& name, const std::vector<ZipSpec>& entries)
    {
        std::string out, central;
        for (const auto& e : entries) {
            const bool folder = !e.name.empty() && e.name.back() == '/';
            const uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                               static_cast<uInt>(e.data.size())));
            const uint32_t offset = static_cast<uint32_t>(out.size());
            const uint32_t mode = e.host != 3 ? (folder ? 0x10u : 0x20u)
                                              : folder ? (040755u << 16) | 0x10u : (0100644u << 16);
            const std::string packed = (e.deflate ? Deflate(e.data) : e.data) + e.trailing;
            auto common = [&](std::string& b) {
                Put16(b, 20); Put16(b, 0); Put16(b, e.deflate ? 8 : 0); // version needed, flags, method
                Put16(b, 0); Put16(b, (40 << 9) | (1 << 5) | 1);        // 00:00:00, 2020-01-01
                Put32(b, crc); Put32(b, static_cast<uint32_t>(packed.size()));
                Put32(b, static_cast<uint32_t>(e.data.size()));
                Put16(b, static_cast<uint16_t>(e.name.size())); Put16(b, 0);
            };
            Put32(out, 0x04034b50); common(out);
            out += e.name; out += packed;
            Put32(central, 0x02014b50); Put16(central, static_cast<uint32_t>(e.host << 8) | 20); common(central);
            Put16(central, 0); Put16(central, 0); Put16(central, 0); // comment, disk, internal attributes
            Put32(central, mode); Put32(central, offset);
            central += e.name;
        }
        const uint32_t centralOffset = static_cast<uint32_t>(out.size());
        out += central;
        Put32(out, 0x06054b50); Put16(out, 0); Put16(out, 0);
        Put16(out, static_cast<uint16_t>(entries.size())); Put16(out, static_cast<uint16_t>(entries.size()));
        Put32(out, static_cast<uint32_t>(central.size())); Put32(out, centralOffset); Put16(out, 0);
        const std::string path = Path(name);
        WriteFile(path, out);
        return path;
    }

    // Runs a shell command inside the temporary folder.
    int Shell(const std::string& command) const
    {
        return std::system(("cd '" + m_dir.string() + "' && " + command).c_str());
    }

    fs::path m_dir;

private:
    static std::string Deflate(const std::string& data)
    {
        z_stream z{};
        EXPECT_EQ(::deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string out(::deflateBound(&z, static_cast<uLong>(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(z.total_out);
        ::deflateEnd(&z);
        return out;
    }
    static void Put16(std::string& b, uint32_t v)
    {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    }
    static void Put32(std::string& b, uint32_t v)
    {
        Put16(b, v & 0xFFFF);
        Put16(b, v >> 16);
    }
};
