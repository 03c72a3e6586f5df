#include "support/Sha256.h"

#include "platform/Exceptions.h"

#include <sodium.h>

namespace k4 {

struct Sha256::Context {
    crypto_hash_sha256_state state{};
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    K4_ASSERT_MSG(sodium_init() >= 0, "SHA-256 is not available");
    crypto_hash_sha256_init(&context_->state);
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes)
{
    crypto_hash_sha256_update(&context_->state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Sha256::HexDigest()
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&context_->state, digest);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += Hex[byte >> 4];
        text += Hex[byte & 15];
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
