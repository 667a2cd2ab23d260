// Text decoding of stored entry names: UTF-8 validation and the code page 437 table.
#pragma once

#include <string>
#include <string_view>

// True when the bytes form well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Decodes code page 437 bytes (the original IBM PC set that DOS-era ZIP tools wrote) into UTF-8.
// Bytes below 0x80 are taken as ASCII.
std::string Cp437ToUtf8(std::string_view bytes);
