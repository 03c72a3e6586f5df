#include "upload/service/K4Security.h"

#include "ServiceProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace fs = std::filesystem;

namespace k4 {
namespace {

class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GenerateKeyPair("target", dir.Str());
        GenerateKeyPair("other", dir.Str());
    }
    std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }

    test::TempDir dir;
};

TEST_F(SecurityTest, KeyGenerationWritesAPrivateKeyOnlyTheOwnerReads)
{
    struct stat info {};
    ASSERT_EQ(::stat(Path("target.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(fs::exists(Path("target.pub")));
    EXPECT_THROW(GenerateKeyPair("target", dir.Str()), EK4SecurityError); // never replaced
    EXPECT_THROW(GenerateKeyPair("../escape", dir.Str()), EK4SecurityError);
}

TEST_F(SecurityTest, SealedFilesOpenOnlyWithTheTargetsPrivateKey)
{
    // Empty, one byte, a whole chunk, a chunk and one byte, several chunks.
    for (std::size_t size : {0u, 1u, 65536u, 65537u, 300000u}) {
        const std::string content = test::PatternBytes(size);
        const std::string source = dir.Write("source", content);
        CoK4Security::Create()->PrepareUploadFile(source, Path("sealed"), Path("target.pub"));
        EXPECT_NE(test::ReadFile(Path("sealed")), content);
        EXPECT_THROW(OpenUploadFile(Path("sealed"), Path("opened"), {Path("other.key")}), EK4SecurityError);
        OpenUploadFile(Path("sealed"), Path("opened"), {Path("other.key"), Path("target.key")});
        EXPECT_EQ(test::ReadFile(Path("opened")), content) << size;
    }
}

TEST_F(SecurityTest, DamagedOrCutSealedFilesAreRefused)
{
    const std::string source = dir.Write("source", test::PatternBytes(70000));
    CoK4Security::Create()->PrepareUploadFile(source, Path("sealed"), Path("target.pub"));
    const std::string sealed = test::ReadFile(Path("sealed"));
    std::string flipped = sealed;
    flipped[flipped.size() / 2] ^= 1;
    for (const std::string& bad :
         {sealed.substr(0, sealed.size() - 1), sealed.substr(0, 65536 + 200), flipped, sealed + "x"}) {
        dir.Write("bad", bad);
        EXPECT_THROW(OpenUploadFile(Path("bad"), Path("opened"), {Path("target.key")}), EK4SecurityError);
        EXPECT_FALSE(fs::exists(Path("opened")));
    }
}

TEST_F(SecurityTest, AWrongOrMissingKeyFileIsAClearErrorAndWritesNothing)
{
    const std::string source = dir.Write("source", "report");
    dir.Write("broken.pub", "not a key");
    for (const char* key : {"broken.pub", "missing.pub"}) {
        try {
            CoK4Security::Create()->PrepareUploadFile(source, Path("sealed"), Path(key));
            ADD_FAILURE() << key;
        } catch (const EK4SecurityError& e) {
            EXPECT_NE(std::string(e.what()).find(Path(key)), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(CoK4Security::Create()->PrepareUploadFile(Path("no-source"), Path("sealed"), Path("target.pub")),
                 EK4SecurityError);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 6); // keys, source, broken.pub
}

TEST_F(SecurityTest, ASourceThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(Path("folder"));
    for (const std::string& source : {fifo, Path("folder")}) {
        auto sealing = std::async(std::launch::async, [&] {
            CoK4Security::Create()->PrepareUploadFile(source, Path("sealed"), Path("target.pub"));
        });
        if (sealing.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << source << " was waited on";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // lets the reader go
        }
        try {
            sealing.get();
            ADD_FAILURE() << source;
        } catch (const EK4SecurityError& e) {
            EXPECT_EQ(e.Message(), "Cannot open " + source + ": it is not a regular file");
        }
        EXPECT_FALSE(fs::exists(Path("sealed")));
    }
}

} // namespace
} // namespace k4
