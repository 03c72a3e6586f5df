#include "upload/service/HttpChannel.h"
#include "upload/service/ImportedService.h"
#include "upload/service/K4Security.h"
#include "upload/service/ROExceptions.h"

#include "ServiceProcess.h"
#include "SlowPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace k4 {
namespace {

const std::string FileId = "{6B29FC40-CA47-4067-B31D-00DD010662DA}";

std::unique_ptr<IOrvane_K4_Service> Connect(const std::string& url,
                                            std::chrono::seconds stall = std::chrono::seconds(10))
{
    return CoOrvane_K4_Service::Create(
        std::make_unique<HttpChannel>(url, ServiceTimeouts{std::chrono::seconds(5), stall}));
}

class ServiceClientTest : public ::testing::Test {
protected:
    std::unique_ptr<test::ServiceProcess> Start(const std::vector<std::string>& faults = {})
    {
        return std::make_unique<test::ServiceProcess>(install.ServiceStore(), install.ServiceKeys(),
                                                      install.TokenFile(), faults);
    }

    // Seals the content for the target and sends it in blocks of 400.
    void SendAll(IOrvane_K4_Service& service, const std::string& content, const std::string& token)
    {
        const std::string source = install.Dir().Write("plain", content);
        const std::string sealedPath = (install.Dir().Path() / "sealed").string();
        CoK4Security::Create()->PrepareUploadFile(source, sealedPath, install.ClientFolder() + "/Keys/target.pub");
        const std::string sealed = test::ReadFile(sealedPath);
        std::string errMsg;
        for (std::size_t start = 0; start < sealed.size(); start += 400) {
            Result_SendFileBlock result{};
            service.SendFileBlock(token, FileId, static_cast<int32_t>(start), 400, sealed.substr(start, 400), result,
                                  errMsg);
            ASSERT_EQ(result, Result_SendFileBlock::res_sfbSuccess) << errMsg;
        }
    }

    test::ClientInstallation install;
};

TEST_F(ServiceClientTest, BlocksAndThePostDeliverTheFileOverOneConnection)
{
    auto server = Start();
    auto service = Connect(server->Url());
    const std::string content = test::PatternBytes(5000);
    SendAll(*service, content, install.Token());
    Result_PostFile result{};
    std::string errMsg = "stale";
    service->PostFile(install.Token(), FileId, "P123", "report.pdf", 45000.5, result, errMsg);
    EXPECT_EQ(result, Result_PostFile::res_pfSuccess);
    EXPECT_EQ(errMsg, "");
    EXPECT_EQ(test::ReadFile(install.Received("P123", "report.pdf")), content);
    service.reset(); // an open connection would hold the stop for the keep-alive time
    EXPECT_EQ(server->Stop(), 0);
}

TEST_F(ServiceClientTest, OneConnectionServesEveryCallAndALostOneIsReplaced)
{
    for (const auto& [faults, connections] :
         std::vector<std::pair<std::vector<std::string>, long>>{{{}, 1}, {{"--drop-every", "10"}, 3}}) {
        auto server = Start(faults);
        auto channel = std::make_unique<HttpChannel>(server->Url(), ServiceTimeouts{});
        HttpChannel& counted = *channel;
        auto service = CoOrvane_K4_Service::Create(std::move(channel));
        for (int i = 0; i < 25; ++i) {
            Result_SendFileBlock result{};
            std::string errMsg;
            try {
                service->SendFileBlock(install.Token(), FileId, 0, 400, "block", result, errMsg);
            } catch (const EROException&) {
                // a dropped answer
            }
        }
        EXPECT_EQ(counted.ConnectionsMade(), connections) << faults.size();
    }
}

TEST_F(ServiceClientTest, TheServiceRefusesUnsafeNamesAndGaps)
{
    auto server = Start();
    auto service = Connect(server->Url());
    SendAll(*service, "content", install.Token());
    Result_SendFileBlock block{};
    std::string errMsg;
    service->SendFileBlock(install.Token(), FileId, 4000, 400, "gap", block, errMsg);
    EXPECT_EQ(block, Result_SendFileBlock::res_sfbInvalidBlock);
    for (const auto& [practice, name] :
         std::vector<std::pair<std::string, std::string>>{{"P1", "../escape"}, {"..", "x"}, {"P1", ""}, {"P/1", "x"}}) {
        Result_PostFile result{};
        service->PostFile(install.Token(), FileId, practice, name, 0, result, errMsg);
        EXPECT_EQ(result, Result_PostFile::res_pfFailure) << practice << "/" << name;
    }
}

TEST_F(ServiceClientTest, AWrongTokenIsAnErrorReply)
{
    auto server = Start();
    auto service = Connect(server->Url());
    Result_SendFileBlock result{};
    std::string errMsg;
    try {
        service->SendFileBlock("{00000000-0000-0000-0000-000000000000}", FileId, 0, 400, "x", result, errMsg);
        FAIL();
    } catch (const EROException& e) {
        EXPECT_EQ(e.ClassName(), "EROException");
        EXPECT_NE(std::string(e.what()).find("Invalid access token"), std::string::npos) << e.what();
    }
}

TEST_F(ServiceClientTest, FaultsBecomeTheirErrorClasses)
{
    struct Case {
        const char* fault;
        std::string className;
    };
    for (const Case& c : {Case{"--fail-every", "EROException"}, Case{"--drop-every", "EROException"},
                          Case{"--garbage-every", "EROInvalidStream"}}) {
        auto server = Start({c.fault, "1"});
        auto service = Connect(server->Url());
        Result_SendFileBlock result{};
        std::string errMsg;
        try {
            service->SendFileBlock(install.Token(), FileId, 0, 400, "x", result, errMsg);
            ADD_FAILURE() << c.fault;
        } catch (const EROException& e) {
            EXPECT_EQ(e.ClassName(), c.className) << c.fault << ": " << e.what();
        }
    }
}

TEST_F(ServiceClientTest, ACertificateTheSystemDoesNotTrustIsRefused)
{
    // Right for the host name, but signed by no one the system trusts.
    const std::string cert = (install.Dir().Path() / "cert.pem").string();
    const std::string key = (install.Dir().Path() / "key.pem").string();
    const test::ProgramRun made =
        test::RunProgram("/usr/bin/openssl",
                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                         install.Dir());
    ASSERT_EQ(made.status, 0) << made.err;
    auto server = Start({"--tls-cert", cert, "--tls-key", key});
    ASSERT_EQ(server->Url().rfind("https://", 0), 0u);
    auto service = Connect(server->Url());
    Result_SendFileBlock result{};
    std::string errMsg;
    try {
        service->SendFileBlock(install.Token(), FileId, 0, 400, "x", result, errMsg);
        FAIL();
    } catch (const EROException& e) {
        EXPECT_NE(std::string(e.what()).find("SSL peer certificate"), std::string::npos) << e.what();
    }
}

TEST_F(ServiceClientTest, AServiceThatNeverAnswersIsGivenUp)
{
    test::SilentListener silent;
    auto service = Connect(silent.Url(), std::chrono::seconds(1));
    Result_PostFile result{};
    std::string errMsg;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(service->PostFile(install.Token(), FileId, "P", "f", 0, result, errMsg), EROException);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(ServiceClientTest, AnAnswerThatTricklesIsGivenUpAtTheTotalTimeout)
{
    test::TricklingServer trickling(std::chrono::seconds(40));
    auto service = CoOrvane_K4_Service::Create(std::make_unique<HttpChannel>(
        trickling.Url(), ServiceTimeouts{std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(2)}));
    Result_PostFile result{};
    std::string errMsg;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(service->PostFile(install.Token(), FileId, "P", "f", 0, result, errMsg), EROException);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(ServiceClientTest, SlowClientsDoNotStarveAnHonestOne)
{
    auto server = Start();
    test::SlowClients slow(test::PortOf(server->Url()), 40);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // all of them are connected
    auto service = Connect(server->Url(), std::chrono::seconds(20));
    const auto started = std::chrono::steady_clock::now();
    SendAll(*service, test::PatternBytes(2000), install.Token());
    Result_PostFile result{};
    std::string errMsg;
    service->PostFile(install.Token(), FileId, "P123", "report.pdf", 0, result, errMsg);
    EXPECT_EQ(result, Result_PostFile::res_pfSuccess) << errMsg;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(ServiceClientTest, ABodyLargerThanAnyRequestOrOfUnknownSizeIsRefusedUnread)
{
    auto server = Start();
    const std::string head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n";
    const std::string start(65536, 'b'); // what follows would never be read
    struct Case {
        std::string headers;
        const char* status;
    };
    for (const Case& c : {Case{"Content-Length: 400000000\r\n", "HTTP/1.1 413 "},
                          Case{"Content-Length: 400000000\r\nExpect: 100-continue\r\n", "HTTP/1.1 413 "},
                          Case{"Transfer-Encoding: chunked\r\n", "HTTP/1.1 411 "}}) {
        const std::string answer =
            test::Exchange(test::PortOf(server->Url()), head + c.headers + "\r\n" + start, std::chrono::seconds(3));
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.headers << answer;
    }
}

// A 2 GB declaration followed by zeros: the answer refuses it, the service
// reads no more of it, its memory stays where it was, and what comes after
// it on the connection is never taken for another request.
TEST_F(ServiceClientTest, ARefusedBodyEndsItsConnectionUnread)
{
    auto server = Start();
    const long before = test::ResidentKiB(server->Pid());
    ASSERT_GT(before, 0);
    long most = before;
    const std::size_t limit = std::size_t{128} << 20;
    const test::Flood flood = test::FloodBody(
        test::PortOf(server->Url()), "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2147483648\r\n\r\n", limit,
        "\r\nPOST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n",
        [&] { most = std::max(most, test::ResidentKiB(server->Pid())); });
    EXPECT_EQ(flood.Answers.rfind("HTTP/1.1 413 ", 0), 0u) << flood.Answers.substr(0, 200);
    EXPECT_EQ(flood.Answers.find("HTTP/1.1 ", 1), std::string::npos) << "a second answer: " << flood.Answers;
    EXPECT_EQ(flood.Answers.find("Keep-Alive"), std::string::npos) << flood.Answers;
    EXPECT_TRUE(flood.Closed);
    EXPECT_LT(flood.Sent, limit / 2) << "the body was read on";
    EXPECT_LT(most - before, 32 * 1024) << "KiB more held while the body came";
}

TEST_F(ServiceClientTest, FileNamesOfTheLongestLengthAreReceived)
{
    auto server = Start();
    auto service = Connect(server->Url());
    SendAll(*service, "content", install.Token());
    const std::string name(255, 'n');
    Result_PostFile result{};
    std::string errMsg;
    service->PostFile(install.Token(), FileId, "P123", name, 0, result, errMsg);
    EXPECT_EQ(result, Result_PostFile::res_pfSuccess) << errMsg;
    EXPECT_EQ(test::ReadFile(install.Received("P123", name)), "content");
}

} // namespace
} // namespace k4
