#pragma once
// SHA-256 digests of what goes into the support bundle, as lower-case hex.
#include <memory>
#include <string>
#include <string_view>

namespace k4 {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // The digest of everything given; the object is spent afterwards.
    std::string HexDigest();

    static std::string Of(std::string_view bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace k4
