/*
 * Matches the text of --level exactly and never runs a number parser over it.
 */
#include "LevelOption.h"

#include "CliStatus.h"
#include "ZipEngine.h"

#include <string>

int ParseLevel(const ParsedArgs& args, int fallback)
{
    if (!args.Has("--level"))
        return fallback;
    std::string text = args.Value("--level");
    if (text == "10")
        return CZipEngine::kLevelUltra;
    // "05", "+5", "11" and an empty value all end here.
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        throw CliArgumentError("--level takes a number from 0 to 10, not '" + text + "'");
    return text[0] - '0';
}
