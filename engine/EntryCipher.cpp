// The two ciphers of entries being added: traditional PKWARE encryption and WinZip AES.
#include "EntryCipher.h"

namespace {

// Keeps two key states: m_start stays as it was just after the header, while m_keys moves on with
// each byte encrypted.
class TraditionalCipher : public EntryCipher {
public:
    TraditionalCipher(const std::string& password, uint8_t checkByte) : m_start(password), m_keys(password)
    {
        uint8_t h[ZipCrypto::kHeaderSize];
        m_start.MakeHeader(h, checkByte); // leaves m_start just past the header
        m_header.assign(reinterpret_cast<char*>(h), sizeof h);
        // The data must continue from the keys the header left behind, since a reader decrypts the
        // header first.
        m_keys = m_start;
    }
    std::string Header() override { return m_header; }
    void Encrypt(uint8_t* data, size_t size) override { m_keys.Encrypt(data, size); }
    std::string Trailer() override { return {}; }
    // Goes back to the start of the data, not of the header, so the header already given out still
    // fits.
    void Restart() override { m_keys = m_start; }

private:
    ZipCrypto m_start, m_keys;
    std::string m_header;
};

class AesCipher : public EntryCipher {
public:
    AesCipher(const std::string& password, uint8_t strength) : m_aes(WinZipAes::ForWriting(password, strength)) {}
    std::string Header() override { return m_aes->Header(); }
    void Encrypt(uint8_t* data, size_t size) override { m_aes->Encrypt(data, size); }
    // The code authenticates the encrypted data, so it's to be asked for after the last Encrypt.
    std::string Trailer() override { return m_aes->AuthCode(); }
    void Restart() override { m_aes->Restart(); }

private:
    std::unique_ptr<WinZipAes> m_aes;
};

} // namespace

std::unique_ptr<EntryCipher> MakeTraditionalCipher(const std::string& password, uint8_t checkByte)
{
    return std::make_unique<TraditionalCipher>(password, checkByte);
}

std::unique_ptr<EntryCipher> MakeAesCipher(const std::string& password, uint8_t strength)
{
    return std::make_unique<AesCipher>(password, strength);
}
