#include "PeBuilder.h"
#include "TempDir.h"
#include "platform/VersionResource.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k4::platform {
namespace {

using pe::BuildPe;
using pe::PeOptions;

PeOptions WithVersion(std::string version, bool pe32plus = false)
{
    PeOptions options;
    options.fileVersion = std::move(version);
    options.pe32plus = pe32plus;
    options.extraStrings = {{"CompanyName", "Orvane"}, {"FileDescription", "K4 client"}};
    return options;
}

TEST(VersionResource, ReadsFileVersionOfBothImageKinds)
{
    EXPECT_EQ(ParseFileVersion(BuildPe(WithVersion("2.10.0.0"))), "2.10.0.0");
    EXPECT_EQ(ParseFileVersion(BuildPe(WithVersion("5.1", true))), "5.1");
    EXPECT_EQ(ParseFileVersion(BuildPe(WithVersion("1.0 β 𝄞"))), "1.0 β 𝄞");
    EXPECT_EQ(ParseFileVersion(BuildPe(WithVersion(""))), "");
}

TEST(VersionResource, TellsAMissingStringFromAMissingResource)
{
    PeOptions noString;
    noString.fileVersion.reset();
    noString.extraStrings = {{"ProductVersion", "3.0"}};
    EXPECT_EQ(ParseFileVersion(BuildPe(noString)), "");

    PeOptions noResource;
    noResource.withVersionResource = false;
    EXPECT_EQ(ParseFileVersion(BuildPe(noResource)), std::nullopt);
    noResource.pe32plus = true;
    EXPECT_EQ(ParseFileVersion(BuildPe(noResource)), std::nullopt);
}

TEST(VersionResource, TakesTheTableOfTheFirstTranslation)
{
    PeOptions options = WithVersion("1.2.3.4");
    options.otherTranslations = {{0x0407, 0x04E4, "9.9.9.9"}, {0x040C, 0x04B0, "8.8.8.8"}};
    EXPECT_EQ(ParseFileVersion(BuildPe(options)), "1.2.3.4");
    // Without a translation list the first table counts.
    options.listTranslation = false;
    EXPECT_EQ(ParseFileVersion(BuildPe(options)), "9.9.9.9");
}

TEST(VersionResource, ReadsFilesAndRefusesWhatIsNoImage)
{
    test::TempDir dir;
    const std::string exe = pe::WritePe(dir.Path(), "Program Files/K4/K4Client.exe", WithVersion("4.2.0.7"));
    EXPECT_EQ(ReadFileVersion(exe), "4.2.0.7");
    EXPECT_EQ(ReadFileVersion(dir.Str() + "\\PROGRAM FILES\\k4\\k4client.EXE"), "4.2.0.7");
    EXPECT_EQ(ReadFileVersion(dir.Write("notes.txt", "MZ but not much else\r\n")), std::nullopt);
    EXPECT_EQ(ReadFileVersion(dir.Write("empty.exe", "")), std::nullopt);
    EXPECT_EQ(ReadFileVersion(dir.Str() + "/missing.exe"), std::nullopt);
    EXPECT_EQ(ReadFileVersion(dir.Str()), std::nullopt);
}

// An image whose resource lies 64 KiB into the file, pages away from the
// headers: the resource section's file data is moved behind padding.
std::vector<uint8_t> ImageWithDistantResource()
{
    std::vector<uint8_t> image = BuildPe(WithVersion("7.0.1.2"));
    const uint32_t peOffset = image[0x3C];
    const uint32_t optionalSize = image[peOffset + 20] | image[peOffset + 21] << 8;
    const uint32_t rawPointerAt = peOffset + 24 + optionalSize + 40 + 20; // of the second section
    const uint32_t resource = image[rawPointerAt] | image[rawPointerAt + 1] << 8;
    constexpr uint32_t Padding = 64 * 1024;
    image.insert(image.begin() + resource, Padding, 0);
    const uint32_t moved = resource + Padding;
    for (int i = 0; i < 4; ++i)
        image[rawPointerAt + i] = static_cast<uint8_t>(moved >> (8 * i));
    return image;
}

// An installer truncates and rewrites an executable while the check run reads
// its version: each read gives the version or nothing, never a crash (a read
// through a mapping dies of SIGBUS when the file shrinks under it).
TEST(VersionResource, AFileChangingUnderTheReaderIsNoCrash)
{
    test::TempDir dir;
    const std::vector<uint8_t> image = ImageWithDistantResource();
    ASSERT_EQ(ParseFileVersion(image), "7.0.1.2");
    const std::string exe = dir.Str() + "/K4Client.exe";
    const int file = ::open(exe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    const auto writeImage = [&] {
        return ::pwrite(file, image.data(), image.size(), 0) == static_cast<ssize_t>(image.size());
    };
    ASSERT_TRUE(writeImage());
    const pid_t installer = ::fork();
    ASSERT_GE(installer, 0);
    if (installer == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with a reader that crashed
        for (;;) {
            (void)::ftruncate(file, 0);
            ::usleep(50);
            (void)writeImage();
            ::usleep(50);
        }
    }
    for (int read = 0; read < 3000; ++read) {
        const auto version = ReadFileVersion(exe);
        ASSERT_TRUE(!version || *version == "7.0.1.2") << *version;
    }
    ::kill(installer, SIGKILL);
    ::waitpid(installer, nullptr, 0);
    ASSERT_TRUE(writeImage());
    ::close(file);
    EXPECT_EQ(ReadFileVersion(exe), "7.0.1.2");
}

// Every prefix of an image, and every image with one byte changed, is read
// without fault; sanitizers in the test build catch any stray access.
TEST(VersionResource, SurvivesTruncatedAndCorruptedImages)
{
    for (bool pe32plus : {false, true}) {
        const std::vector<uint8_t> image = BuildPe(WithVersion("7.0.1.2", pe32plus));
        for (std::size_t length = 0; length < image.size(); ++length) {
            const auto version = ParseFileVersion(std::span(image.data(), length));
            ASSERT_TRUE(!version || *version == "7.0.1.2") << length;
        }
        for (std::size_t at = 0; at < image.size(); ++at) {
            for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::vector<uint8_t> corrupt = image;
                corrupt[at] = value;
                (void)ParseFileVersion(corrupt);
            }
        }
    }
}

} // namespace
} // namespace k4::platform
