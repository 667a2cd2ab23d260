// ByteSizeText: a byte count as a short text with three significant digits and a unit (bytes, KB, MB...).
#pragma once

#include <cstdint>
#include <string>

// 532 -> "532 bytes", 1340 -> "1.30 KB", 23506 -> "22.9 KB", 2400016 -> "2.28 MB". Digits past the third
// are cut off, never rounded. At most 20 characters.
std::string ByteSizeText(uint64_t bytes);
