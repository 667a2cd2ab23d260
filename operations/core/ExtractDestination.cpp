#include "ExtractDestination.h"

#include "ZipEngine.h"

#include <sys/stat.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The first of stem, "stem (2)", ... + suffix that names nothing in folder.
std::string FreeName(const std::string& folder, const std::string& stem, const std::string& suffix)
{
    std::string path = Join(folder, stem + suffix);
    for (int n = 2; Exists(path); ++n)
        path = Join(folder, stem + " (" + std::to_string(n) + ")" + suffix);
    return path;
}

// The one top folder every entry lies under, "" when there are several top names or a file on top.
std::string SingleTopFolder(const CZipEngine& engine)
{
    std::string top;
    EntryInfo info;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        if (!engine.GetEntryInfo(i, info))
            continue;
        const std::string& name = info.fileName;
        const size_t slash = name.find('/');
        if (slash == std::string::npos || slash == 0)
            return {}; // a file (or an absolute name) on top
        const std::string first = name.substr(0, slash);
        if (first == "." || first == "..")
            return {};
        if (top.empty())
            top = first;
        else if (top != first)
            return {};
    }
    return top;
}

} // namespace

std::string ArchiveNamedFolder(const std::string& archivePath, std::string folder)
{
    if (folder.empty())
        folder = ParentOf(archivePath);
    std::string stem = BaseOf(archivePath);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        // A compressed tar is named after what it holds: "backup" for backup.tar.gz, not "backup.tar".
        static const char* const compressions[] = {"gz", "bz2", "xz", "zst", "lz", "lzma", "Z"};
        const std::string suffix = stem.substr(dot + 1);
        stem.resize(dot);
        for (const char* compression : compressions)
            if (suffix == compression && stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".tar") == 0)
                stem.resize(stem.size() - 4);
    }
    return FreeName(folder, stem, "");
}

std::string ProposedDestination(const CZipEngine& engine, const std::string& archivePath, std::string folder,
                                bool fullPath)
{
    if (folder.empty())
        folder = ParentOf(archivePath);
    // Its one top folder comes out as the new folder itself, unless a folder of that name is there.
    if (fullPath) {
        const std::string top = SingleTopFolder(engine);
        if (!top.empty() && !Exists(Join(folder, top)))
            return folder;
    }
    // A single compressed file (notes.txt.gz) comes out beside it as itself, as gunzip leaves it.
    EntryInfo only;
    if (engine.IsOtherFormat() && engine.GetEntryCount() == 1 && engine.GetEntryInfo(0, only) && !only.isFolder &&
        only.fileName.find('/') == std::string::npos && !Exists(Join(folder, only.fileName)))
        return folder;
    return ArchiveNamedFolder(archivePath, folder);
}

std::string ProposedArchiveName(const std::string& folder, const std::string& firstItem, bool oneItem)
{
    std::string stem = oneItem ? BaseOf(firstItem) : BaseOf(folder);
    struct stat st {};
    const size_t dot = stem.rfind('.');
    if (oneItem && dot != std::string::npos && dot > 0 && ::stat(firstItem.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        stem.resize(dot); // "report.txt" becomes "report.zip"; a folder keeps its whole name
    if (stem.empty() || stem == "/")
        stem = "Archive";
    return FreeName(folder, stem, ".zip");
}

std::string ProposedZipPath(const std::string& archivePath)
{
    std::string stem = BaseOf(archivePath);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        stem.resize(dot);
        // A compressed tar carries two suffixes: both go.
        const size_t tar = stem.rfind('.');
        if (tar != std::string::npos && tar > 0 && stem.substr(tar) == ".tar")
            stem.resize(tar);
    }
    return FreeName(ParentOf(archivePath), stem, ".zip");
}
