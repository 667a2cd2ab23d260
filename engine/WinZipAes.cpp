// WinZip AES over libcrypto's AES block cipher and SHA-1: PBKDF2 keys, AES in WinZip's counter mode, HMAC-SHA1
// authentication. The block primitives are used directly rather than through EVP: EVP brings libcrypto's
// provider machinery with it, which would more than double the statically linked self-extractor.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "WinZipAes.h"

#include "ZipException.h"

#include <openssl/aes.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/random.h>

namespace {

constexpr int kRounds = 1000;
constexpr size_t kBlock = AES_BLOCK_SIZE;
constexpr size_t kSha1Block = 64;

size_t KeySize(uint8_t strength) { return strength >= 1 && strength <= 3 ? 8 + 8 * size_t(strength) : 0; }

[[noreturn]] void CryptoFailure(ZipDetail what) { CZipException::Throw(CZipException::internalError, {}, 0, what); }

// HMAC-SHA1 (RFC 2104) with the key's inner and outer pads hashed once, so each message costs two blocks.
class HmacSha1 {
public:
    explicit HmacSha1(const uint8_t* key, size_t size)
    {
        uint8_t k[kSha1Block] = {};
        if (size > kSha1Block) {
            SHA_CTX c;
            SHA1_Init(&c);
            SHA1_Update(&c, key, size);
            SHA1_Final(k, &c);
        } else {
            std::memcpy(k, key, size);
        }
        uint8_t pad[kSha1Block];
        for (size_t i = 0; i < kSha1Block; ++i) pad[i] = k[i] ^ 0x36;
        SHA1_Init(&m_inner);
        SHA1_Update(&m_inner, pad, sizeof pad);
        for (size_t i = 0; i < kSha1Block; ++i) pad[i] = k[i] ^ 0x5c;
        SHA1_Init(&m_outer);
        SHA1_Update(&m_outer, pad, sizeof pad);
        std::memset(k, 0, sizeof k);
        Restart();
    }
    void Restart() { m_running = m_inner; }
    void Update(const uint8_t* data, size_t size) { SHA1_Update(&m_running, data, size); }
    void Final(uint8_t out[SHA_DIGEST_LENGTH])
    {
        uint8_t inner[SHA_DIGEST_LENGTH];
        SHA1_Final(inner, &m_running);
        SHA_CTX outer = m_outer;
        SHA1_Update(&outer, inner, sizeof inner);
        SHA1_Final(out, &outer);
    }

private:
    SHA_CTX m_inner, m_outer, m_running;
};

// PBKDF2 (RFC 8018) with HMAC-SHA1.
void Pbkdf2Sha1(const std::string& password, const uint8_t* salt, size_t saltSize, uint8_t* out, size_t outSize)
{
    HmacSha1 prf(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    for (uint32_t block = 1; outSize > 0; ++block) {
        const uint8_t index[4] = {uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block)};
        uint8_t u[SHA_DIGEST_LENGTH], t[SHA_DIGEST_LENGTH];
        prf.Restart();
        prf.Update(salt, saltSize);
        prf.Update(index, sizeof index);
        prf.Final(u);
        std::memcpy(t, u, sizeof t);
        for (int round = 1; round < kRounds; ++round) {
            prf.Restart();
            prf.Update(u, sizeof u);
            prf.Final(u);
            for (size_t i = 0; i < sizeof t; ++i) t[i] ^= u[i];
        }
        const size_t n = std::min(outSize, sizeof t);
        std::memcpy(out, t, n);
        out += n;
        outSize -= n;
    }
}

} // namespace

struct WinZipAes::State {
    std::vector<uint8_t> salt;
    uint8_t verifier[kVerifierSize] = {};
    AES_KEY key{};
    std::unique_ptr<HmacSha1> mac;
    // WinZip's counter: a little-endian number in the block, 1 for the first block of the data.
    uint8_t counter[kBlock] = {};
    uint8_t keystream[kBlock] = {};
    size_t keystreamPos = kBlock; // used up: the next byte makes a new block

    ~State() { std::memset(&key, 0, sizeof key); }
};

size_t WinZipAes::SaltSize(uint8_t strength) { return KeySize(strength) / 2; }

WinZipAes::WinZipAes(const std::string& password, uint8_t strength, const uint8_t* salt) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    const size_t keySize = KeySize(strength);
    if (keySize == 0) CZipException::Throw(CZipException::unsupportedEncryption, {}, 0, {ZipDetail::aesStrength, std::to_string(strength)});
    const size_t saltSize = SaltSize(strength);
    s.salt.assign(salt, salt + saltSize);
    // Derived in order: the AES key, the HMAC key, the password verifier.
    std::vector<uint8_t> derived(2 * keySize + kVerifierSize);
    Pbkdf2Sha1(password, salt, saltSize, derived.data(), derived.size());
    if (AES_set_encrypt_key(derived.data(), static_cast<int>(keySize * 8), &s.key) != 0) CryptoFailure(ZipDetail::aesKeyRefused);
    s.mac = std::make_unique<HmacSha1>(derived.data() + keySize, keySize);
    std::memcpy(s.verifier, derived.data() + 2 * keySize, kVerifierSize);
    std::fill(derived.begin(), derived.end(), 0);
}

WinZipAes::~WinZipAes() = default;

std::unique_ptr<WinZipAes> WinZipAes::ForWriting(const std::string& password, uint8_t strength)
{
    uint8_t salt[16];
    const size_t n = SaltSize(strength);
    // The kernel's generator rather than libcrypto's, which would bring its provider machinery along.
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::getrandom(salt + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) CryptoFailure(ZipDetail::noRandomSalt);
        got += static_cast<size_t>(r);
    }
    return std::make_unique<WinZipAes>(password, strength, salt);
}

void WinZipAes::Restart()
{
    State& s = *m_state;
    std::memset(s.counter, 0, sizeof s.counter);
    s.keystreamPos = kBlock;
    s.mac->Restart();
}

bool WinZipAes::VerifierMatches(const uint8_t stored[kVerifierSize]) const
{
    return std::memcmp(stored, m_state->verifier, kVerifierSize) == 0;
}

std::string WinZipAes::Header() const
{
    std::string out(m_state->salt.begin(), m_state->salt.end());
    out.append(reinterpret_cast<const char*>(m_state->verifier), kVerifierSize);
    return out;
}

void WinZipAes::FillKeystream()
{
    State& s = *m_state;
    for (size_t i = 0; i < kBlock && ++s.counter[i] == 0; ++i) {
    }
    AES_encrypt(s.counter, s.keystream, &s.key);
    s.keystreamPos = 0;
}

void WinZipAes::Crypt(uint8_t* data, size_t size)
{
    State& s = *m_state;
    size_t i = 0;
    while (i < size && s.keystreamPos < kBlock) data[i++] ^= s.keystream[s.keystreamPos++];
    // Whole blocks in the middle, then the rest of the last one.
    for (; size - i >= kBlock; i += kBlock) {
        FillKeystream();
        for (size_t j = 0; j < kBlock; ++j) data[i + j] ^= s.keystream[j];
        s.keystreamPos = kBlock;
    }
    if (i < size) {
        FillKeystream();
        while (i < size) data[i++] ^= s.keystream[s.keystreamPos++];
    }
}

void WinZipAes::Authenticate(const uint8_t* data, size_t size) { m_state->mac->Update(data, size); }

void WinZipAes::Decrypt(uint8_t* data, size_t size)
{
    Authenticate(data, size);
    Crypt(data, size);
}

void WinZipAes::Encrypt(uint8_t* data, size_t size)
{
    Crypt(data, size);
    Authenticate(data, size);
}

std::string WinZipAes::AuthCode()
{
    uint8_t digest[SHA_DIGEST_LENGTH];
    m_state->mac->Final(digest);
    return std::string(reinterpret_cast<const char*>(digest), kAuthCodeSize);
}
