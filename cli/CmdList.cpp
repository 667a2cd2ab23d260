// kestrune-cli list: one line per entry, SIZE<TAB>PACKED<TAB>CRC<TAB>NAME, in index order.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Keeps one entry per line whatever bytes a hostile name holds.
std::string PrintableName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace

int RunListCommand(const ParsedArgs& args)
{
    args.ExpectPositional(1, 1);
    ArchiveSession session;
    session.Open(args.Positional()[0], args);
    CZipEngine& engine = session.Engine();
    uint32_t count = engine.GetEntryCount();
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i) {
        if (!engine.GetEntryInfo(i, info))
            throw CliUsageError("cannot read entry " + std::to_string(i));
        std::printf("%" PRIu64 "\t%" PRIu64 "\t%08" PRIx32 "\t%s\n", info.uncompressedSize, info.compressedSize,
                    info.crc, PrintableName(info.fileName).c_str());
    }
    if (std::fflush(stdout) != 0)
        return exitCannotRun;
    return exitOk;
}
