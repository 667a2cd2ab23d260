// Escaping of outside bytes for the terminal.
#include "TerminalText.h"

#include "NameEncoding.h"

namespace {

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
        const size_t len = Utf8SequenceAt(text, at, code);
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
