// Command-line parsing for one command: flags, options with a value, and positional arguments.
#include "ArgParser.h"

#include "CliStatus.h"

// Sorts a command's arguments in one left-to-right pass into flags, option values and positionals,
// checking options against the ArgSpec. The order of the tests matters: positionals and "--" are
// settled first, then an inline value is split off, then the name is looked up. A CliArgumentError
// leaves no object behind, so the accessors only ever see a complete parse. The number of
// positionals is not checked here; commands call ExpectPositional for that.
ParsedArgs::ParsedArgs(const std::vector<std::string>& args, const ArgSpec& accepted)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty string count as positionals, as does everything after "--", so
        // "-- -x" yields the positional "-x".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string inlineValue;
        bool hasInlineValue = false;
        // Only the first '=' splits, so "--set=a=b" gives the value "a=b"; a single-dash argument
        // is never split.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInlineValue = true;
        }
        // A flag with an inline value fails this test and ends as unknown: "--aes=1" is refused.
        // Repeating a flag is harmless because the set holds it once.
        if (accepted.flags.count(name) && !hasInlineValue) {
            m_flags.insert(name);
        } else if (accepted.valueOptions.count(name)) {
            if (m_values.count(name))
                throw CliArgumentError("option " + name + " given twice");
            if (hasInlineValue) {
                m_values[name] = inlineValue;
            } else {
                if (i + 1 >= args.size())
                    throw CliArgumentError("option " + name + " needs a value");
                // The next argument is taken whatever it looks like, so "--level --aes" makes
                // "--aes" the level; the increment keeps the loop from parsing it again.
                m_values[name] = args[++i];
            }
        } else {
            throw CliArgumentError("unknown option '" + arg + "'");
        }
    }
}

// An absent option and one given as "--set=" both return "", so callers that must tell them apart
// ask Has first.
std::string ParsedArgs::Value(const std::string& name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? std::string() : it->second;
}

void ParsedArgs::ExpectPositional(size_t min, size_t max) const
{
    if (m_positional.size() < min)
        throw CliArgumentError("missing arguments");
    // Positionals count from 0, so the element at max is the first one too many, and it exists
    // because the size exceeds max.
    if (m_positional.size() > max)
        throw CliArgumentError("too many arguments ('" + m_positional[max] + "')");
}
