// The journal file beside an archive, as both journals use it: where it lives, opening, removing it.
#include "JournalFile.h"

#include "ArchiveFile.h"
#include "ZipException.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string JournalFile::PathFor(const std::string& archivePath)
{
    // Beside the file itself, so an open through a link (or the self-extractor's /proc/self/exe) finds it.
    std::string real = archivePath;
    if (char* resolved = ::realpath(archivePath.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    const auto slash = real.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
    return folder + "." + name + ".kestrune-journal";
}

bool JournalFile::Exists(const std::string& archivePath)
{
    return ::access(PathFor(archivePath).c_str(), F_OK) == 0;
}

void JournalFile::Commit(const std::string& archivePath)
{
    const std::string path = PathFor(archivePath);
    CallIoFaultHook("unlink");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) CFileException::ThrowErrno(errno, path);
    SyncParentFolder(path);
}

bool JournalFile::OpenBeside(const ArchiveFile& archive, ArchiveFile& journal, int flags)
{
    try {
        journal.Open(PathFor(archive.Path()), flags);
    } catch (const CFileException& e) {
        if (e.m_lOsError == ENOENT) return false;
        throw;
    }
    return true;
}

void JournalFile::DiscardTorn(const std::string& journalPath)
{
    CallIoFaultHook("unlink");
    ::unlink(journalPath.c_str());
    SyncParentFolder(journalPath);
}
