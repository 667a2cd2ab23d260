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

void RunContext::End(const std::string& name, ItemEnd end, std::string message)
{
    switch (end) {
    case ItemEnd::done: ++outcome.counts.done; break;
    case ItemEnd::exists:
        ++outcome.counts.exists;
        outcome.kept.push_back(KeptItem{name, message});
        message.clear(); // the observer hears of a kept target without a reason
        break;
    case ItemEnd::skipped: ++outcome.counts.skipped; break;
    case ItemEnd::failed:
        ++outcome.counts.failed;
        outcome.failures.push_back(RunFailure{name, message});
        break;
    case ItemEnd::cancelled: ++outcome.counts.left; break;
    }
    observer.OnItemEnd(name, end, message);
}

std::string NameClashText(const std::string& clash)
{
    return "the archive holds '" + clash + "': a file and a folder of one name cannot both be in it";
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
