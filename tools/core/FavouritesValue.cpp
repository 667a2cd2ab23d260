// The stored form of the favourites list: a list of strings in the framework's archive encoding.
#include "FavouritesValue.h"

#include <optional>

namespace {

// Converts the favourites between strings and a length-prefixed byte form. Encoding appends the
// count and then each string through the Put helpers. Decoding passes one Reader along by
// reference, and its position is the only state, so count, prefix and text must be read in exactly
// the order they were written. Running out of bytes at any step ends decoding with the strings
// gathered so far.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// FF and FFFF announce a wider field, and FFFE is the UTF-16 marker, so none of them may appear as
// a plain length. 300 (hex 012C) becomes FF 2C 01, while 65534 already needs the 32-bit form.
void PutLength(std::vector<uint8_t>& out, uint64_t length)
{
    if (length < 0xFF) {
        out.push_back(static_cast<uint8_t>(length));
    } else if (length < 0xFFFE) {
        out.push_back(0xFF);
        Put16(out, static_cast<uint32_t>(length));
    } else {
        out.push_back(0xFF);
        Put16(out, 0xFFFF);
        Put32(out, static_cast<uint32_t>(length));
    }
}

// Holds a reference, so the bytes must outlive the reader. The position never passes the end,
// which keeps the subtraction in both size checks from wrapping.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    // Width may be at most 4, the bytes that fit the result. A read that fails leaves the position
    // where it was.
    std::optional<uint32_t> Get(size_t width)
    {
        if (m_bytes.size() - m_pos < width)
            return std::nullopt;
        uint32_t v = 0;
        // The lowest byte comes first: 2C 01 gives 2C + (01 << 8) = 012C, or 300.
        for (size_t i = 0; i < width; ++i)
            v |= static_cast<uint32_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += width;
        return v;
    }
    bool Take(size_t count, std::string& out)
    {
        if (m_bytes.size() - m_pos < count)
            return false;
        out.assign(reinterpret_cast<const char*>(m_bytes.data() + m_pos), count);
        m_pos += count;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// The length counts bytes, or 16-bit units when utf16 is set; the caller doubles it in that case.
struct LengthPrefix {
    uint32_t length = 0;
    bool utf16 = false;
};

std::optional<LengthPrefix> GetLength(Reader& in)
{
    LengthPrefix prefix;
    auto b = in.Get(1);
    if (!b)
        return std::nullopt;
    if (*b < 0xFF)
        return LengthPrefix{*b, false};
    auto w = in.Get(2);
    if (!w)
        return std::nullopt;
    if (*w == 0xFFFE) {
        // The UTF-16 marker: the real length prefix (in 16-bit units) follows.
        auto inner = GetLength(in);
        // A marker directly inside another marker is malformed.
        if (!inner || inner->utf16)
            return std::nullopt;
        return LengthPrefix{inner->length, true};
    }
    if (*w < 0xFFFF)
        return LengthPrefix{*w, false};
    auto d = in.Get(4);
    if (!d)
        return std::nullopt;
    return LengthPrefix{*d, false};
}

// Each further byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16LE units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& units)
{
    std::string out;
    for (size_t i = 0; i + 1 < units.size(); i += 2) {
        uint32_t u = static_cast<uint8_t>(units[i]) | static_cast<uint32_t>(static_cast<uint8_t>(units[i + 1])) << 8;
        // The pair is tried only if two more bytes are there for its second half.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < units.size()) {
            uint32_t low = static_cast<uint8_t>(units[i + 2]) |
                           static_cast<uint32_t>(static_cast<uint8_t>(units[i + 3])) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 in hex. The extra step of 2
                // skips the second half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only the unpaired unit is replaced; the one after it is looked at in its own right on
        // the next pass.
        AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

} // namespace

std::vector<uint8_t> EncodeFavourites(const std::vector<std::string>& paths)
{
    std::vector<uint8_t> out;
    if (paths.size() < 0xFFFF) {
        Put16(out, static_cast<uint32_t>(paths.size()));
    } else {
        Put16(out, 0xFFFF);
        Put32(out, static_cast<uint32_t>(paths.size()));
    }
    for (const std::string& path : paths) {
        PutLength(out, path.size());
        out.insert(out.end(), path.begin(), path.end());
    }
    return out;
}

DecodedFavourites DecodeFavourites(const std::vector<uint8_t>& bytes)
{
    DecodedFavourites result;
    Reader in(bytes);
    // No bytes at all is an incomplete value, unlike 00 00, which is a complete empty list.
    auto count = in.Get(2);
    if (!count)
        return result;
    uint32_t n = *count;
    if (n == 0xFFFF) {
        auto wide = in.Get(4);
        if (!wide)
            return result;
        n = *wide;
    }
    // The count is not used to reserve memory, so an overstated one merely stops at the first
    // missing prefix.
    for (uint32_t i = 0; i < n; ++i) {
        auto prefix = GetLength(in);
        if (!prefix)
            return result;
        std::string text;
        // A length beyond the value's end is a fault, found before anything that large is allocated.
        if (!in.Take(prefix->utf16 ? static_cast<size_t>(prefix->length) * 2 : prefix->length, text))
            return result;
        result.paths.push_back(prefix->utf16 ? Utf16ToUtf8(text) : text);
    }
    // Bytes after the last string are not read, as the framework's loading archive leaves them.
    result.complete = true;
    return result;
}
