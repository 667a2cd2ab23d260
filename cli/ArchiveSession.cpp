// ArchiveSession: one archive opened through the document for a command, and entry names resolved to indexes.
#include "ArchiveSession.h"

#include "ArgParser.h"
#include "CliStatus.h"
#include "FileUtil.h"
#include "FolderNode.h"
#include "TerminalText.h"
#include "ZipEngine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

std::string ReadOnlyText(const std::string& path)
{
    const std::string reason = ReadOnlyReason(path);
    return reason.empty() ? "it can only be read" : reason;
}

namespace fs = std::filesystem;

ArchiveSession::ArchiveSession() : m_doc(m_seam)
{
    // A failed open is printed once, with its reason, by ThrowOpenFailure: not also as the window's box.
    m_doc.SetOpenFailureBox(false);
}

ArchiveSession::~ArchiveSession()
{
    if (m_open)
        m_doc.CloseArchive();
}

void ArchiveSession::Open(const std::string& path)
{
    m_path = path;
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw CliUsageError("cannot open archive '" + path +
                            "': " + CZipException::ErrorText(CZipException::clibNoEnt));
    if (fs::is_directory(path, ec))
        throw CliUsageError("cannot open archive '" + path +
                            "': " + CZipException::ErrorText(CZipException::clibIsDir));
    if (!m_doc.OpenArchive(path, false))
        ThrowOpenFailure(path);
    m_open = true;
    if (const std::string notice = Engine().GetJournalNotice(); !notice.empty())
        PrintLine(stderr, path + ": " + notice);
}

CKestruneDoc& ArchiveSession::Doc()
{
    Tree();
    return m_doc;
}

const CFolderNode* ArchiveSession::Tree() const
{
    if (m_open && !m_doc.Root())
        const_cast<CKestruneDoc&>(m_doc).BuildFolderTree();
    return m_doc.Root();
}

void ArchiveSession::Open(const std::string& path, const ParsedArgs& args)
{
    if (args.Has("--encoding") && !m_doc.EngineToChange().SetNameEncoding(args.Value("--encoding")))
        throw CliUsageError("unknown encoding '" + args.Value("--encoding") + "' (try CP866, SHIFT_JIS, CP1251; "
                            "`iconv --list` names them all)");
    Open(path);
}

void ArchiveSession::OpenOrCreate(const std::string& path)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)) || fs::is_symlink(fs::symlink_status(path, ec))) {
        Open(path);
        return;
    }
    m_path = path;
    if (!m_doc.OpenZip(m_doc.EngineToChange(), path, CZipEngine::zipCreate))
        ThrowOpenFailure(path);
    m_doc.BuildFolderTree();
    m_open = true;
}

bool ArchiveSession::Close()
{
    if (!m_open)
        return true;
    m_open = false;
    // The document's close swallows a failed write; flush first so the failure reaches the user.
    std::string failure;
    try {
        if (!Engine().IsClosed(true) && !Engine().IsReadOnly())
            Engine().Flush();
    } catch (const std::exception& e) {
        failure = DescribeException(e);
    }
    m_doc.CloseArchive();
    if (failure.empty())
        return true;
    PrintLine(stderr, m_path + ": cannot write the central directory: " + failure);
    return false;
}

void ArchiveSession::ThrowOpenFailure(const std::string& path) const
{
    // The document keeps the engine's reason for every failed open.
    std::string reason = m_doc.OpenFailure();
    if (reason.empty())
        reason = CZipException::ErrorText(CZipException::badZipFile);
    throw CliUsageError("cannot open archive '" + path + "': " + reason);
}

std::vector<uint32_t> ArchiveSession::ExactEntries(const std::string& name) const
{
    std::vector<uint32_t> found;
    const CZipEngine& engine = m_doc.Engine();
    uint32_t count = engine.GetEntryCount();
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i)
        if (engine.GetEntryInfo(i, info) && info.fileName == name)
            found.push_back(i);
    return found;
}

const CFolderNode* ArchiveSession::FindFolder(const std::string& name) const
{
    const CFolderNode* node = Tree();
    if (!node)
        return nullptr;
    size_t pos = 0;
    std::string path = name;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return nullptr; // the root is every entry; "" or "/" is not a name the list prints
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        node = node->FindChildNoCase(part);
        if (!node)
            return nullptr;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return node;
}

std::vector<uint32_t> ArchiveSession::Resolve(const std::vector<std::string>& names) const
{
    std::vector<uint32_t> indexes;
    std::set<uint32_t> seen;
    std::vector<std::string> unknown;
    auto take = [&](uint32_t index) {
        if (seen.insert(index).second)
            indexes.push_back(index);
    };
    for (const std::string& name : names) {
        std::vector<uint32_t> exact = ExactEntries(name);
        const CFolderNode* folder = FindFolder(name);
        if (exact.empty() && !folder) {
            unknown.push_back(name);
            continue;
        }
        for (uint32_t index : exact)
            take(index);
        if (folder) {
            std::vector<uint32_t> subtree;
            m_doc.CollectFolderIndexes(subtree, folder);
            for (uint32_t index : subtree)
                take(index);
        }
    }
    if (!unknown.empty()) {
        std::string text = "no entry or folder named";
        for (const std::string& name : unknown)
            text += " '" + name + "'";
        throw CliUsageError(text + " in the archive; nothing done");
    }
    return indexes;
}

uint32_t ArchiveSession::ResolveSingle(const std::string& name) const
{
    std::vector<uint32_t> exact = ExactEntries(name);
    if (exact.empty() && (name.empty() || name.back() != '/'))
        exact = ExactEntries(name + "/");
    if (!exact.empty())
        return exact.back(); // the later of two equal names is the one the tree shows
    const CFolderNode* folder = FindFolder(name);
    if (folder && folder->EntryIndex() >= 0)
        return static_cast<uint32_t>(folder->EntryIndex());
    if (folder)
        throw CliUsageError("folder '" + name + "' has no entry of its own in the archive");
    throw CliUsageError("no entry named '" + name + "' in the archive");
}
