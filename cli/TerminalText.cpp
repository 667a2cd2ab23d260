// Escaping of outside bytes for the terminal.
#include "TerminalText.h"

namespace {

// Length of the valid UTF-8 sequence at text[at] (1-4), or 0 when the bytes there are not one.
size_t Utf8Length(std::string_view text, size_t at, char32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t len;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + len > text.size()) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMin[len] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return len;
}

void AppendHex(std::string& out, unsigned char c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
}

} // namespace

std::string TerminalSafe(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const size_t len = Utf8Length(text, at, code);
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        const bool kept = keepLines && (code == '\n' || code == '\t');
        if (len == 0 || (control && !kept)) {
            // Every byte of it, so that an escaped C1 character (C2 9B) reads back as the bytes it was.
            const size_t n = len == 0 ? 1 : len;
            for (size_t i = 0; i < n; ++i) AppendHex(out, static_cast<unsigned char>(text[at + i]));
            at += n;
        } else {
            out.append(text.substr(at, len));
            at += len;
        }
    }
    return out;
}

void PrintLine(std::FILE* stream, std::string_view text)
{
    const std::string safe = TerminalSafe(text);
    std::fwrite(safe.data(), 1, safe.size(), stream);
    std::fputc('\n', stream);
}
