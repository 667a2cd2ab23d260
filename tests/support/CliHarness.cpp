// Running kestrune-cli and the Python peer from tests, and reading what `list` prints.
#include "CliHarness.h"

#include <sstream>

CommandResult RunCli(const std::vector<std::string>& args, const std::string& stdinText)
{
    std::vector<std::string> argv{KESTRUNE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, stdinText);
}

CommandResult RunPython(const std::string& code, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"python3", "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
}

std::vector<std::string> ListedArchive::Names() const
{
    std::vector<std::string> names;
    for (const ListedEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}

ListedArchive ParseList(const std::string& output)
{
    ListedArchive archive;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        ListedEntry entry;
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
        // An entry of another format than ZIP has "-" for its packed size and CRC (read as 0 here).
        const std::string packed = t2 == std::string::npos ? std::string() : line.substr(t1 + 1, t2 - t1 - 1);
        const std::string crc = t3 == std::string::npos ? std::string() : line.substr(t2 + 1, t3 - t2 - 1);
        if (t3 == std::string::npos || (crc.size() != 8 && crc != "-")) {
            archive.ok = false;
            continue;
        }
        try {
            entry.size = std::stoull(line.substr(0, t1));
            entry.packed = packed == "-" ? 0 : std::stoull(packed);
            entry.crc = crc == "-" ? 0 : static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        } catch (const std::exception&) {
            archive.ok = false;
            continue;
        }
        entry.name = line.substr(t3 + 1);
        archive.entries.push_back(entry);
    }
    return archive;
}
