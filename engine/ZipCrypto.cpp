// Traditional PKWARE encryption as APPNOTE section 6.1 describes it.
#include "ZipCrypto.h"

#include <array>
#include <random>
#include <sys/random.h>

namespace {

// Three 32-bit keys, seeded from the password, advance with every plaintext byte, so each
// keystream byte depends on all bytes before it. One object therefore serves one continuous pass:
// first the header through CheckHeader or MakeHeader, then the entry's data through Decrypt or
// Encrypt, in order and in chunks of any size.
const std::array<uint32_t, 256>& CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

inline uint32_t Crc32Byte(uint32_t crc, uint8_t b) { return CrcTable()[(crc ^ b) & 0xFF] ^ (crc >> 8); }

} // namespace

ZipCrypto::ZipCrypto(const std::string& password) : m_keys{0x12345678u, 0x23456789u, 0x34567890u}
{
    for (unsigned char c : password) UpdateKeys(c);
}

void ZipCrypto::UpdateKeys(uint8_t plain)
{
    // The order matters: key 1 takes the low byte of the new key 0, and key 2 the top byte of the
    // new key 1.
    m_keys[0] = Crc32Byte(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = Crc32Byte(m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
}

uint8_t ZipCrypto::StreamByte() const
{
    // In 32 bits: a 16-bit product would be promoted to int and overflow.
    const uint32_t temp = (m_keys[2] | 2) & 0xFFFF;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void ZipCrypto::Decrypt(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t plain = data[i] ^ StreamByte();
        // The keys take the plain byte here as in Encrypt, which saves it before overwriting, so
        // both directions stay in step.
        UpdateKeys(plain);
        data[i] = plain;
    }
}

void ZipCrypto::Encrypt(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t plain = data[i];
        data[i] = plain ^ StreamByte();
        UpdateKeys(plain);
    }
}

bool ZipCrypto::CheckHeader(const uint8_t header[kHeaderSize], uint8_t checkByte)
{
    uint8_t h[kHeaderSize];
    std::copy(header, header + kHeaderSize, h);
    // Works on a copy, so the caller's header stays encrypted, but the keys still move on 12
    // bytes, ready for the data.
    Decrypt(h, kHeaderSize);
    return h[kHeaderSize - 1] == checkByte;
}

void ZipCrypto::MakeHeader(uint8_t header[kHeaderSize], uint8_t checkByte)
{
    size_t got = 0;
    while (got < kHeaderSize - 1) {
        const ssize_t n = ::getrandom(header + got, kHeaderSize - 1 - got, 0);
        // Short reads loop on; an error leaves the remaining bytes to the fallback below.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < kHeaderSize - 1) { // no kernel randomness: fall back to the library's generator
        std::random_device rd;
        for (size_t i = got; i < kHeaderSize - 1; ++i) header[i] = static_cast<uint8_t>(rd());
    }
    header[kHeaderSize - 1] = checkByte;
    Encrypt(header, kHeaderSize);
}
