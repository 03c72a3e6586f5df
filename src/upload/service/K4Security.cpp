#include "upload/service/K4Security.h"

#include "platform/FileContent.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/ReadableFile.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>

namespace k4 {

namespace {

constexpr std::string_view Magic = "K4SEAL01";
constexpr std::size_t ChunkSize = 64 * 1024;
constexpr std::size_t StreamKeySize = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr std::size_t SealedKeySize = crypto_box_SEALBYTES + StreamKeySize;
constexpr std::size_t HeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t SealedChunkSize = ChunkSize + crypto_secretstream_xchacha20poly1305_ABYTES;

using PublicKey = std::array<unsigned char, crypto_box_PUBLICKEYBYTES>;
using SecretKey = std::array<unsigned char, crypto_box_SECRETKEYBYTES>;

void InitSodium()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready)
        throw EK4SecurityError("The security library cannot be initialised");
}

// A key file holds the key as hexadecimal digits; blanks and line ends around
// them do not count.
template <std::size_t N>
std::array<unsigned char, N> ReadKey(const std::string& path)
{
    std::string text;
    try {
        text = platform::ReadWholeFile(platform::ResolvePath(path).string());
    } catch (const Exception&) {
        throw EK4SecurityError(Format("Cannot read key file %s", {path}));
    }
    std::array<unsigned char, N> key{};
    std::size_t length = 0;
    const char* end = nullptr;
    const bool parsed = sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), " \t\r\n", &length, &end) == 0;
    sodium_memzero(text.data(), text.size());
    if (!parsed || length != N || end != text.data() + text.size())
        throw EK4SecurityError(Format("Invalid key file %s", {path}));
    return key;
}

std::string KeyText(const unsigned char* key, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), key, size);
    hex.back() = '\n';
    return hex;
}

std::string_view Bytes(const unsigned char* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A regular file open for reading. Opened without waiting, so that a pipe or
// device in its place is refused rather than waited on.
class InputFile {
public:
    explicit InputFile(const std::string& path) : path_(path), file_(Opened(path)) {}

    // Fills the buffer as far as the file goes; fewer bytes only at its end.
    std::size_t Read(unsigned char* buffer, std::size_t size)
    {
        std::string reason;
        const int64_t got = file_.Read(reinterpret_cast<char*>(buffer), size, reason);
        if (got < 0)
            throw EK4SecurityError(Format("Cannot read %s: %s", {path_, reason}));
        return static_cast<std::size_t>(got);
    }

    const std::string& Path() const { return path_; }

private:
    static platform::ReadableFile Opened(const std::string& path)
    {
        std::string reason;
        std::optional<platform::ReadableFile> file = platform::ReadableFile::Open(path, reason);
        if (!file)
            throw EK4SecurityError(Format("Cannot open %s: %s", {path, reason}));
        return std::move(*file);
    }

    std::string path_;
    platform::ReadableFile file_;
};

[[noreturn]] void Damaged(const std::string& path)
{
    throw EK4SecurityError(Format("%s is not a complete sealed upload file", {path}));
}

class K4Security : public IK4Security {
public:
    void PrepareUploadFile(const std::string& sourceFile, const std::string& destinationFile,
                           const std::string& keyFile) override
    {
        InitSodium();
        const PublicKey publicKey = ReadKey<crypto_box_PUBLICKEYBYTES>(keyFile);
        InputFile in(sourceFile);

        std::array<unsigned char, StreamKeySize> streamKey{};
        crypto_secretstream_xchacha20poly1305_keygen(streamKey.data());
        std::array<unsigned char, SealedKeySize> sealedKey{};
        crypto_box_seal(sealedKey.data(), streamKey.data(), streamKey.size(), publicKey.data());
        crypto_secretstream_xchacha20poly1305_state state;
        std::array<unsigned char, HeaderSize> header{};
        crypto_secretstream_xchacha20poly1305_init_push(&state, header.data(), streamKey.data());
        sodium_memzero(streamKey.data(), streamKey.size());

        // What is written holds patient data (opened) or may (sealed): its owner's only.
        platform::WritePrivateFileAtomically(destinationFile, [&](const platform::ContentSink& out) {
            out(Magic);
            out(Bytes(sealedKey.data(), sealedKey.size()));
            out(Bytes(header.data(), header.size()));
            SealChunks(in, out, state);
        });
    }

private:
    // Reads one chunk ahead so that the last one carries the final tag.
    static void SealChunks(InputFile& in, const platform::ContentSink& out,
                           crypto_secretstream_xchacha20poly1305_state& state)
    {
        std::vector<unsigned char> current(ChunkSize), next(ChunkSize), sealed(SealedChunkSize);
        std::size_t length = in.Read(current.data(), ChunkSize);
        for (;;) {
            bool last = length < ChunkSize;
            std::size_t nextLength = 0;
            if (!last) {
                nextLength = in.Read(next.data(), ChunkSize);
                last = nextLength == 0;
            }
            unsigned long long sealedLength = 0;
            crypto_secretstream_xchacha20poly1305_push(&state, sealed.data(), &sealedLength, current.data(), length,
                                                       nullptr, 0,
                                                       last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
            out(Bytes(sealed.data(), static_cast<std::size_t>(sealedLength)));
            if (last)
                return;
            current.swap(next);
            length = nextLength;
        }
    }
};

} // namespace

std::unique_ptr<IK4Security> CoK4Security::Create()
{
    InitSodium();
    return std::make_unique<K4Security>();
}

KeyPairFiles GenerateKeyPair(const std::string& name, const std::string& dir)
{
    InitSodium();
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
        throw EK4SecurityError(Format("Invalid key name '%s': a plain file name is needed", {name}));
    PublicKey publicKey{};
    SecretKey secretKey{};
    crypto_box_keypair(publicKey.data(), secretKey.data());
    const std::string folder = platform::WithNativeSeparators(dir);
    const std::string keyPath = FormatPath("%s\\%s.key", {folder, name});
    const std::string pubPath = FormatPath("%s\\%s.pub", {folder, name});
    if (platform::FileExists(keyPath) || platform::FileExists(pubPath))
        throw EK4SecurityError(Format("A key named %s exists already in %s", {name, dir}));
    std::string secretText = KeyText(secretKey.data(), secretKey.size());
    sodium_memzero(secretKey.data(), secretKey.size());
    platform::WriteNewFile(keyPath, secretText, 0600);
    sodium_memzero(secretText.data(), secretText.size());
    try {
        platform::WriteNewFile(pubPath, KeyText(publicKey.data(), publicKey.size()), 0644);
    } catch (...) {
        platform::DeleteFile(keyPath);
        throw;
    }
    return {pubPath, keyPath};
}

void OpenUploadFile(const std::string& sealedFile, const std::string& destinationFile,
                    const std::vector<std::string>& privateKeyFiles)
{
    InitSodium();
    InputFile in(sealedFile);
    std::array<unsigned char, Magic.size() + SealedKeySize + HeaderSize> head{};
    if (in.Read(head.data(), head.size()) != head.size() || std::memcmp(head.data(), Magic.data(), Magic.size()) != 0)
        Damaged(sealedFile);
    const unsigned char* sealedKey = head.data() + Magic.size();
    const unsigned char* header = sealedKey + SealedKeySize;

    std::array<unsigned char, StreamKeySize> streamKey{};
    bool opened = false;
    for (const std::string& keyFile : privateKeyFiles) {
        SecretKey secretKey = ReadKey<crypto_box_SECRETKEYBYTES>(keyFile);
        PublicKey publicKey{};
        crypto_scalarmult_base(publicKey.data(), secretKey.data());
        opened =
            crypto_box_seal_open(streamKey.data(), sealedKey, SealedKeySize, publicKey.data(), secretKey.data()) == 0;
        sodium_memzero(secretKey.data(), secretKey.size());
        if (opened)
            break;
    }
    if (!opened)
        throw EK4SecurityError(Format("No private key opens %s", {sealedFile}));

    crypto_secretstream_xchacha20poly1305_state state;
    const bool started = crypto_secretstream_xchacha20poly1305_init_pull(&state, header, streamKey.data()) == 0;
    sodium_memzero(streamKey.data(), streamKey.size());
    if (!started)
        Damaged(sealedFile);
    platform::WritePrivateFileAtomically(destinationFile, [&](const platform::ContentSink& out) {
        std::vector<unsigned char> sealed(SealedChunkSize), plain(ChunkSize);
        for (;;) {
            const std::size_t length = in.Read(sealed.data(), sealed.size());
            unsigned long long plainLength = 0;
            unsigned char tag = 0;
            if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &plainLength, &tag, sealed.data(),
                                                           length, nullptr, 0) != 0)
                Damaged(sealedFile);
            out(Bytes(plain.data(), static_cast<std::size_t>(plainLength)));
            if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
                if (in.Read(sealed.data(), 1) != 0)
                    Damaged(sealedFile);
                return;
            }
            if (length < sealed.size())
                Damaged(sealedFile);
        }
    });
}

} // namespace k4
