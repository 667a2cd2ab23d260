// NameCharset over glibc's iconv: stored name bytes of a chosen character set into UTF-8.
#include "NameEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

class IconvCharset : public NameCharset {
public:
    IconvCharset(std::string name, iconv_t cd) : m_name(std::move(name)), m_cd(cd) {}
    ~IconvCharset() override { iconv_close(m_cd); }

    const std::string& Name() const override { return m_name; }

    bool Decode(std::string_view bytes, std::string& utf8) const override
    {
        // One converter serves every engine that shares the character set; iconv keeps state per converter.
        std::lock_guard<std::mutex> lock(m_mutex);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(bytes.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* to = out.data();
        size_t toLeft = out.size();
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1)) {
                if (errno != E2BIG) return false; // invalid or incomplete sequence: not text of this set
                const size_t used = out.size() - toLeft;
                out.resize(out.size() * 2);
                to = out.data() + used;
                toLeft = out.size() - used;
            }
        }
        if (iconv(m_cd, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1)) return false;
        out.resize(out.size() - toLeft);
        if (!IsValidUtf8(out)) return false;
        utf8 = std::move(out);
        return true;
    }

private:
    std::string m_name;
    iconv_t m_cd;
    mutable std::mutex m_mutex;
};

} // namespace

std::shared_ptr<const NameCharset> NameCharset::Make(const std::string& name)
{
    if (name.empty()) return nullptr;
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return std::make_shared<IconvCharset>(name, cd);
}
