#include "ItemRequests.h"

namespace {

std::string ParentFolder(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::vector<AddRequest> RequestsForItems(CZipEngine* engine, const std::vector<std::string>& paths,
                                         const std::string& intoFolder)
{
    std::vector<AddRequest> requests;
    for (const std::string& path : paths) {
        const std::string parent = ParentFolder(path);
        AddRequest* request = nullptr;
        for (AddRequest& r : requests)
            if (r.baseFolder == parent)
                request = &r;
        if (!request) {
            // Level 6: the speed and size the file managers' own "compress" gives.
            request = &requests.emplace_back(
                AddRequest{.engine = engine, .baseFolder = parent, .intoFolder = intoFolder, .level = 6});
        }
        request->paths.push_back(path);
    }
    return requests;
}
