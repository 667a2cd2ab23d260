// Helpers the archive runs share: item names on the status lines and failure messages.
#include "RunContext.h"

#include "ZipException.h"

std::pair<std::string, std::string> SplitItemName(const std::string& name)
{
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), name};
    return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

void ShowItemStatus(RunObserver& observer, const char* verb, const std::string& name)
{
    const auto [folder, file] = SplitItemName(name);
    observer.OnStatus(verb + file + "'", "Directory '" + folder + "'");
}

std::string CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        return "Unknown error";
    }
}
