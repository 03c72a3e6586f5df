#include "upload/ServiceToken.h"

#include "FileAccess.h"
#include "QueueFixture.h"
#include "platform/Exceptions.h"
#include "upload/K4Queue.h"

#ifndef _WIN32
#include <fcntl.h>
#endif
#include <future>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace k4 {
namespace {

namespace fs = std::filesystem;

constexpr const char* Token = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";

class ServiceTokenTest : public test::QueueFixture {
protected:
    std::string WriteToken(const std::string& content, std::optional<test::Reader> alsoReadBy = {})
    {
        const fs::path path = Client() / "service.token";
        fs::create_directories(Client());
        test::WriteOwnerOnly(path, content);
        if (alsoReadBy)
            test::LetRead(path, *alsoReadBy);
        return path.string();
    }

    // The message of the refusal.
    static std::string Refusal()
    {
        try {
            ReadServiceToken();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "not refused";
    }
};

TEST_F(ServiceTokenTest, DefaultAndConfiguredPlaces)
{
    EXPECT_EQ(ServiceTokenPath(), (Client() / "service.token").string());
    dir_.Write("PF/DuvoroDuzo/K4Client.INI", "[Service]\r\nTokenFile=/etc/k4/deploy.token\r\n");
    EXPECT_EQ(ServiceTokenPath(), "/etc/k4/deploy.token");
}

TEST_F(ServiceTokenTest, ReadsTheBracedGuidWithoutBlanks)
{
    WriteToken(std::string("  ") + Token + "\r\n");
    EXPECT_EQ(ReadServiceToken(), Token);
    WriteToken(std::string("\xEF\xBB\xBF") + Token + "\r\n"); // as Notepad saves it
    EXPECT_EQ(ReadServiceToken(), Token);
}

// Every refusal names the file and never the value.
TEST_F(ServiceTokenTest, RefusesReadableOrMalformedFiles)
{
    const std::string path = (Client() / "service.token").string();
    EXPECT_NE(Refusal().find(path), std::string::npos) << "missing file";

    for (test::Reader reader : {test::Reader::Group, test::Reader::Others}) {
        WriteToken(Token, reader);
        const std::string message = Refusal();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("only its owner may"), std::string::npos) << message;
        EXPECT_EQ(message.find("0F1E2D3C"), std::string::npos) << message;
    }
    const std::string malformed[] = {"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0FZ}",
                                     std::string(Token) + "x", ""};
    for (const std::string& secret : malformed) {
        WriteToken(secret);
        const std::string message = Refusal();
        EXPECT_EQ(message, "The service token file \"" + path + "\" does not hold a braced GUID") << secret;
    }
}

// The queue's jobs carry the token only in memory: never from or into the index.
TEST_F(ServiceTokenTest, JobsCarryTheTokenButTheIndexNever)
{
    dir_.Write("PF/DuvoroDuzo/K4/Client/Queue/index.xml",
               Index(R"(<job fileId="1" token="{00000000-0000-0000-0000-000000000000}"/>)"));
    TK4Queue queue(false);
    EXPECT_EQ(queue.GetJob("{1}")->token, "") << "no token file: listing works without it";
    WriteToken(Token);
    EXPECT_EQ(queue.GetJob("{1}")->token, Token);
    queue.MarkCompleted("{1}");
    EXPECT_EQ(test::ReadFile(IndexFile()).find("0F1E2D3C"), std::string::npos);
    WriteToken(Token, test::Reader::Others);
    EXPECT_EQ(queue.GetJob("{1}")->token, "") << "a file others may read is refused where it is used";
}

// What is not a token file is refused at once: a pipe is not waited on, and a
// large file is not read (nor a GUID followed by NULs taken for a token).
TEST_F(ServiceTokenTest, RefusesPipesLargeFilesAndTrailingBytes)
{
    const std::string path = (Client() / "service.token").string();
    fs::create_directories(Client());
#ifndef _WIN32 // Windows has no named pipe in the file system
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto refusal = std::async(std::launch::async, Refusal);
    if (refusal.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "waits on the pipe";
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); // lets the reader go
        refusal.wait();
        ::close(writer);
    } else {
        EXPECT_EQ(refusal.get(), "Cannot open file \"" + path + "\". It is not a regular file");
    }
    fs::remove(path);
#endif

    WriteToken(Token);
    fs::resize_file(path, 4 * 1024 * 1024); // sparse: the GUID and then NULs
    EXPECT_EQ(Refusal(), "Cannot open file \"" + path + "\". It is larger than 256 bytes");
    WriteToken(std::string(Token) + std::string(8, '\0') + "\n");
    EXPECT_EQ(Refusal(), "The service token file \"" + path + "\" does not hold a braced GUID");
}

} // namespace
} // namespace k4
