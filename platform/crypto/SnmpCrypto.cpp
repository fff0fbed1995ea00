#include "platform/crypto/SnmpCrypto.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace platform::crypto {

namespace {

const EVP_MD* messageDigest(Digest digest)
{
    switch (digest) {
    case Digest::Md5:
        return EVP_md5();
    case Digest::Sha1:
        return EVP_sha1();
    case Digest::Sha224:
        return EVP_sha224();
    case Digest::Sha256:
        return EVP_sha256();
    case Digest::Sha384:
        return EVP_sha384();
    case Digest::Sha512:
        return EVP_sha512();
    }
    return EVP_sha1();
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// OpenSSL 3 has single DES only in its legacy provider; loading it beside the default one keeps
// every other algorithm where it was. Loaded once for the program's life.
EVP_CIPHER* fetchDesCbc()
{
    static std::once_flag once;
    static EVP_CIPHER* cipher = nullptr;
    std::call_once(once, [] {
        cipher = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
        // The failed fetch leaves its error on this thread's queue, where a later caller of
        // OpenSSL would take it for its own.
        if (!cipher)
            ERR_clear_error();
        if (!cipher && OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default"))
            cipher = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    });
    return cipher;
}

std::optional<std::vector<std::uint8_t>> runCipher(const EVP_CIPHER* cipher, bool encrypt, Bytes key, Bytes iv,
                                                   Bytes data)
{
    if (!cipher)
        return std::nullopt;
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return std::nullopt;
    std::vector<std::uint8_t> out(data.size() + 32);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1
        || EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

} // namespace

std::size_t digestSize(Digest digest)
{
    return static_cast<std::size_t>(EVP_MD_get_size(messageDigest(digest)));
}

std::vector<std::uint8_t> digest(Digest digest, Bytes first, Bytes rest)
{
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), messageDigest(digest), nullptr) != 1
        || EVP_DigestUpdate(context.get(), first.data(), first.size()) != 1
        || EVP_DigestUpdate(context.get(), rest.data(), rest.size()) != 1
        || EVP_DigestFinal_ex(context.get(), out.data(), &size) != 1)
        return {};
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> digestRepeated(Digest digest, Bytes password, std::size_t total)
{
    if (password.empty())
        return {};
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), messageDigest(digest), nullptr) != 1)
        return {};
    // Fed in blocks of 64 bytes, as the password-to-key algorithm describes it.
    std::uint8_t block[64];
    std::size_t at = 0;
    bool fedAll = true;
    for (std::size_t fed = 0; fed < total && fedAll; fed += sizeof block) {
        const std::size_t size = std::min(sizeof block, total - fed);
        for (std::size_t i = 0; i < size; ++i)
            block[i] = password[at++ % password.size()];
        fedAll = EVP_DigestUpdate(context.get(), block, size) == 1;
    }
    // The block holds the passphrase's bytes.
    OPENSSL_cleanse(block, sizeof block);
    if (!fedAll)
        return {};
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), out.data(), &size) != 1)
        return {};
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> hmac(Digest digest, Bytes key, Bytes data)
{
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (!HMAC(messageDigest(digest), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(),
              &size))
        return {};
    out.resize(size);
    return out;
}

bool digestEqual(Bytes first, Bytes second)
{
    return first.size() == second.size() && CRYPTO_memcmp(first.data(), second.data(), first.size()) == 0;
}

std::optional<std::vector<std::uint8_t>> desCbc(bool encrypt, Bytes key, Bytes iv, Bytes data)
{
    if (key.size() != 8 || iv.size() != 8 || data.size() % 8 != 0)
        return std::nullopt;
    return runCipher(fetchDesCbc(), encrypt, key, iv, data);
}

std::optional<std::vector<std::uint8_t>> aes128Cfb(bool encrypt, Bytes key, Bytes iv, Bytes data)
{
    if (key.size() != 16 || iv.size() != 16)
        return std::nullopt;
    return runCipher(EVP_aes_128_cfb128(), encrypt, key, iv, data);
}

std::optional<std::uint64_t> randomNumber()
{
    std::uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
        return std::nullopt;
    return value;
}

} // namespace platform::crypto
