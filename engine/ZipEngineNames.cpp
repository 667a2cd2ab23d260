// CZipEngine::SetNameEncoding: a character set for stored names chosen by its iconv name.
#include "ZipEngine.h"

#include "NameEncoding.h"

bool CZipEngine::SetNameEncoding(const std::string& name)
{
    if (name.empty()) {
        m_nameCharset.reset();
        return true;
    }
    std::shared_ptr<const NameCharset> charset = NameCharset::Make(name);
    if (!charset) return false;
    m_nameCharset = std::move(charset);
    return true;
}
