// The encryption of one entry being added: traditional PKWARE or WinZip AES, behind one interface.
#pragma once

#include "WinZipAes.h"
#include "ZipCrypto.h"

#include <cstdint>
#include <memory>
#include <string>

class EntryCipher {
public:
    virtual ~EntryCipher() = default;
    // Bytes written in front of the data (the 12-byte header; AES salt and verifier).
    virtual std::string Header() = 0;
    virtual void Encrypt(uint8_t* data, size_t size) = 0;
    // Bytes written after the data (AES: the authentication code).
    virtual std::string Trailer() = 0;
    // The data is about to be written again from its start (stored after deflate did not shrink it).
    virtual void Restart() = 0;
};

// Traditional encryption; checkByte goes in the header's last byte.
std::unique_ptr<EntryCipher> MakeTraditionalCipher(const std::string& password, uint8_t checkByte);
// WinZip AES with a fresh salt; strength 3 is 256 bits.
std::unique_ptr<EntryCipher> MakeAesCipher(const std::string& password, uint8_t strength);
