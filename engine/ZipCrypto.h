// Traditional PKWARE encryption ("ZipCrypto"): the three-key stream cipher and its 12-byte header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ZipCrypto {
public:
    static constexpr size_t kHeaderSize = 12;

    explicit ZipCrypto(const std::string& password);

    // Decrypts the header; true when its check byte matches (the password is then probably right).
    bool CheckHeader(const uint8_t header[kHeaderSize], uint8_t checkByte);
    // Makes a header with random bytes and the check byte, encrypting it in place.
    void MakeHeader(uint8_t header[kHeaderSize], uint8_t checkByte);

    void Decrypt(uint8_t* data, size_t size);
    void Encrypt(uint8_t* data, size_t size);

private:
    void UpdateKeys(uint8_t plain);
    uint8_t StreamByte() const;

    uint32_t m_keys[3];
};
