// WinZip AES encryption of entry data (AE-1/AE-2): key derivation, AES-CTR and the HMAC-SHA1 code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The cipher of one entry's data. The data is laid out as salt, 2-byte password verifier, encrypted data,
// 10-byte authentication code (HMAC-SHA1 of the encrypted data, cut to 10 bytes).
class WinZipAes {
public:
    static constexpr size_t kVerifierSize = 2;
    static constexpr size_t kAuthCodeSize = 10;

    // Salt length for a strength of 1, 2 or 3 (8, 12, 16); 0 for any other strength.
    static size_t SaltSize(uint8_t strength);

    // Derives the keys from the password and the salt (PBKDF2-HMAC-SHA1, 1000 rounds).
    WinZipAes(const std::string& password, uint8_t strength, const uint8_t* salt);
    ~WinZipAes();
    WinZipAes(const WinZipAes&) = delete;
    WinZipAes& operator=(const WinZipAes&) = delete;

    // A cipher for writing: a fresh random salt. header() gives salt and verifier to write first.
    static std::unique_ptr<WinZipAes> ForWriting(const std::string& password, uint8_t strength);

    // The two verifier bytes the keys yield; a different stored pair means a wrong password.
    bool VerifierMatches(const uint8_t stored[kVerifierSize]) const;
    // Salt followed by the verifier: what precedes the encrypted data.
    std::string Header() const;

    // Decrypting authenticates the encrypted bytes as they come; encrypting authenticates the result.
    void Decrypt(uint8_t* data, size_t size);
    void Encrypt(uint8_t* data, size_t size);
    // The authentication code of everything processed since construction or the last Restart.
    std::string AuthCode();
    // Starts the data over (counter 1, a new authentication), keeping the keys.
    void Restart();

private:
    void Crypt(uint8_t* data, size_t size);
    void Authenticate(const uint8_t* data, size_t size);
    void FillKeystream();

    struct State;
    std::unique_ptr<State> m_state;
};
