// EntryAttributesText: ls's mode string for Unix entries, the four DOS letters for the rest.
#include "EntryAttributesText.h"

#include <sys/stat.h>

namespace {

char TypeLetter(uint32_t mode, bool isFolder)
{
    switch (mode & S_IFMT) {
    case 0: return isFolder ? 'd' : '-'; // permission bits alone: the name says what it is
    case S_IFDIR: return 'd';
    case S_IFLNK: return 'l';
    case S_IFIFO: return 'p';
    case S_IFCHR: return 'c';
    case S_IFBLK: return 'b';
    case S_IFSOCK: return 's';
    default: return '-';
    }
}

// One rwx triple; special is the set-id or sticky bit that shares the x place (s/S, t/T as ls shows them).
void AppendTriple(std::string& text, uint32_t mode, uint32_t read, uint32_t write, uint32_t exec, uint32_t special,
                  char specialLetter)
{
    text += (mode & read) ? 'r' : '-';
    text += (mode & write) ? 'w' : '-';
    if (mode & special)
        text += (mode & exec) ? specialLetter : char(specialLetter - 'a' + 'A');
    else
        text += (mode & exec) ? 'x' : '-';
}

} // namespace

std::string EntryAttributesText(const EntryInfo& info)
{
    if (info.unixMode != 0) {
        const uint32_t mode = info.unixMode;
        std::string text(1, TypeLetter(mode, info.isFolder));
        AppendTriple(text, mode, S_IRUSR, S_IWUSR, S_IXUSR, S_ISUID, 's');
        AppendTriple(text, mode, S_IRGRP, S_IWGRP, S_IXGRP, S_ISGID, 's');
        AppendTriple(text, mode, S_IROTH, S_IWOTH, S_IXOTH, S_ISVTX, 't');
        return text;
    }
    std::string text = "----";
    if (info.attributes & attrReadOnly)
        text[0] = 'r';
    if (info.attributes & attrArchive)
        text[1] = 'a';
    if (info.attributes & attrHidden)
        text[2] = 'h';
    if (info.attributes & attrSystem)
        text[3] = 's';
    return text;
}
