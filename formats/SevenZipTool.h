// SevenZipTool: the 7-Zip command-line program (7zz, Debian's 7zip package), run for what libarchive cannot
// read: encrypted 7z and RAR entries, and 7z archives whose headers are encrypted.
// The program is started without a shell, on the archive file already open here (so a file put in its place
// since is never read), with nothing open in it but its three standard streams. The password goes to its
// standard input, never onto its command line or into its environment, which other users may read.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class ProgressCallback;

namespace SevenZipTool {

// The installed program: 7zz, else 7z, looked for on PATH; "" when neither is there.
std::string Program();

// What to say when an encrypted archive is met and no program here can decrypt it.
std::string NotInstalledText(const std::string& format);

// Streams the data of entry `name` (as 7-Zip lists it) of the archive open on archiveFd, a `format` ("7-Zip",
// "RAR5") archive, to sink, stepping cb (may be null) by the bytes read; entryName names the entry in errors.
// size: what the listing gave.
// Raises CZipException: 110 (no or wrong password), 101 (damaged data, with 7-Zip's words, or data of
// another size than listed), 105 (cb's false: the program is stopped), 118 (no program installed).
using Chunk = std::function<void(const uint8_t* data, size_t size)>;
void ReadEntry(int archiveFd, const std::string& format, const std::string& name, uint64_t size,
               const std::string& password, const Chunk& sink, ProgressCallback* cb, const std::string& entryName);

// One entry of a listing.
struct Item {
    std::string path;
    uint64_t size = 0;
    time_t modTime = 0;       // UTC; 0 when the archive keeps none
    uint32_t unixMode = 0;    // with its file type; 0 when the archive keeps none
    uint32_t winAttributes = 0;
    bool folder = false;
    bool encrypted = false;
};

// Lists the archive open on archiveFd with the password (for encrypted headers). Raises CZipException 110
// when the headers are encrypted and the password is missing or wrong, 101 when 7-Zip cannot read it
// (with its words), 118 when no program is installed.
std::vector<Item> List(int archiveFd, const std::string& password, const std::string& archiveName,
                       const std::string& format);

// Parses the output of `7zz l -slt -ba`: blocks of "Key = Value" lines, one per entry.
std::vector<Item> ParseListing(const std::string& text);

} // namespace SevenZipTool
