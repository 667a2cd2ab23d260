// Text decoding of stored entry names: UTF-8 validation, the code page 437 table, and chosen character sets.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// True when the bytes form well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Length (1-4) of the valid UTF-8 sequence at bytes[at] (at < size), with its code point; 0 when the bytes
// there are not one.
size_t Utf8SequenceAt(std::string_view bytes, size_t at, char32_t& code);

// Decodes code page 437 bytes (the original IBM PC set that DOS-era ZIP tools wrote) into UTF-8.
// Bytes below 0x80 are taken as ASCII.
std::string Cp437ToUtf8(std::string_view bytes);

// A character set chosen for the names of an archive whose writer used neither UTF-8 nor code page 437
// (Shift-JIS, CP866, ...). Decoding goes through iconv (NameCharset.cpp); the engine only calls Decode, so a
// program that never chooses one does not link iconv.
class NameCharset {
public:
    virtual ~NameCharset() = default;
    // The character set as iconv names it ("CP866", "SHIFT_JIS").
    virtual const std::string& Name() const = 0;
    // False when the bytes are not text of this character set.
    virtual bool Decode(std::string_view bytes, std::string& utf8) const = 0;

    // Null when iconv does not know the name.
    static std::shared_ptr<const NameCharset> Make(const std::string& name);
};
