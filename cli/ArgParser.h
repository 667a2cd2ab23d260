// Command-line parsing for one command: flags, options with a value, and positional arguments.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// What a command accepts: flags without a value (--full-path) and options taking one (--level N).
struct ArgSpec {
    std::set<std::string> flags;
    std::set<std::string> valueOptions;
};

// The parsed arguments. Options may stand anywhere; "--" ends them.
class ParsedArgs {
public:
    // Raises CliUsageError for an unknown option or a missing value.
    ParsedArgs(const std::vector<std::string>& args, const ArgSpec& accepted);

    bool Has(const std::string& name) const { return m_flags.count(name) || m_values.count(name); }
    // The value of an option given once; "" when absent.
    std::string Value(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return m_positional; }
    // Raises CliArgumentError unless min <= positional count <= max.
    void ExpectPositional(size_t min, size_t max = SIZE_MAX) const;

private:
    std::set<std::string> m_flags;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_positional;
};
