#include "support/Sha256.h"

#include "platform/Exceptions.h"

#include <openssl/evp.h>

namespace k4 {

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    K4_ASSERT_MSG(context_->md && EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) == 1,
                  "SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes)
{
    K4_ASSERT(EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) == 1);
}

std::string Sha256::HexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    K4_ASSERT(EVP_DigestFinal_ex(context_->md, digest, &length) == 1);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += Hex[digest[i] >> 4];
        text += Hex[digest[i] & 15];
    }
    return text;
}

std::string Sha256::Of(std::string_view bytes)
{
    Sha256 digest;
    digest.Update(bytes);
    return digest.HexDigest();
}

} // namespace k4
