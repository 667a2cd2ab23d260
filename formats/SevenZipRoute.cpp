// SevenZipRoute (SevenZipRoute.h).
#include "SevenZipRoute.h"

#include "NameEncoding.h"

#include <archive.h>

#include <cstring>

namespace SevenZipRoute {

bool HeadersEncrypted(struct archive* a)
{
    const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    if (format != ARCHIVE_FORMAT_7ZIP && format != ARCHIVE_FORMAT_RAR && format != ARCHIVE_FORMAT_RAR_V5) return false;
    // libarchive's words: "The archive header is encrypted", "RAR encryption support unavailable".
    const char* text = archive_error_string(a);
    // The count is negative when libarchive cannot tell, hence the test for above zero and the
    // fallback to the text; "ncrypt" matches with either case of the first letter.
    return archive_read_has_encrypted_entries(a) > 0 || (text && std::strstr(text, "ncrypt"));
}

std::string ListedName(const std::string& stored, const std::string& shown)
{
    if (!stored.empty() && IsValidUtf8(stored)) return stored;
    std::string name = shown;
    // A folder is shown with a closing slash that 7-Zip's listing lacks: "docs/" is asked for as
    // "docs".
    if (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

} // namespace SevenZipRoute
