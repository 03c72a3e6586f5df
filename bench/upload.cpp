// The upload chain against one k4service on loopback, in one run:
// - the worker's block rate at BlockSize 400 over a 4 MB file, and the same
//   number of requests of the same size by a plain libcurl loop on one reused
//   handle (the floor); goal: the worker reaches 0.9 of the floor's rate;
// - the worker's rate with 64 KiB blocks; goal: 100 MB/s;
// - PrepareUploadFile sealing; goal: 300 MB/s.
#include "upload/service/BinMessage.h"
#include "upload/service/ImportedService.h"
#include "upload/service/K4ClientWorker.h"
#include "upload/service/K4Security.h"

#include "ServiceProcess.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using namespace k4;

const std::string FileId = "{6B29FC40-CA47-4067-B31D-00DD010662DA}";

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The block phase of one worker over a queued copy of the given size: the
// worker is stopped when its last block is through, so that only blocks count.
double WorkerBlockSeconds(test::ClientInstallation& install, const std::string& url, std::size_t size,
                          int32_t blockSize)
{
    install.Dir().Write(fs::relative(fs::path(install.QueueFolder()) / FileId, install.Dir().Path()).string(),
                        test::PatternBytes(size));
    auto job = std::make_unique<TK4ClientJob>();
    job->fileId = FileId;
    job->blockSize = blockSize;
    job->token = install.Token();
    job->targetURL = url;
    auto worker = std::make_unique<TK4ClientWorker>(std::move(job));
    Clock::time_point start, end;
    worker->OnUploadStart = [&](TK4ClientWorker&, TK4ClientJob&) { start = Clock::now(); };
    worker->OnUploadEnd = [&](TK4ClientWorker& self, TK4ClientJob&) {
        end = Clock::now();
        self.Terminate();
    };
    const auto control = worker->Control();
    TK4ClientWorker::Resume(std::move(worker));
    control->WaitUntilEnded(std::chrono::hours(1));
    return Seconds(end - start);
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// The floor: the same SendFileBlock request posted again and again on one handle.
double CurlLoopSeconds(const std::string& url, const std::string& token, std::size_t requests, int32_t blockSize)
{
    BinMessage request(MessageKind::Request, ServiceLibraryName, ServiceName, "SendFileBlock");
    request.WriteString("token", token);
    request.WriteString("fileId", "{00000000-0000-4000-8000-000000000000}");
    request.WriteInteger("startByte", 0);
    request.WriteInteger("blockSize", blockSize);
    request.WriteBinary("buffer", test::PatternBytes(static_cast<std::size_t>(blockSize)));
    const std::string body = request.Encode();
    CURL* curl = curl_easy_init();
    curl_slist* headers =
        curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/octet-stream"), "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < requests; ++i)
        if (curl_easy_perform(curl) != CURLE_OK)
            std::fprintf(stderr, "request %zu failed\n", i);
    const double seconds = Seconds(Clock::now() - start);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return seconds;
}

double SealMegabytesPerSecond(test::ClientInstallation& install, std::size_t size)
{
    const std::string source = install.Source("large", size);
    const std::string sealed = (install.Dir().Path() / "sealed").string();
    const std::string key = install.ClientFolder() + "/Keys/target.pub";
    auto security = CoK4Security::Create();
    const auto start = Clock::now();
    security->PrepareUploadFile(source, sealed, key);
    const double seconds = Seconds(Clock::now() - start);
    fs::remove(source);
    fs::remove(sealed);
    return size / 1e6 / seconds;
}

} // namespace

int main()
{
    test::ClientInstallation install;
    test::ServiceProcess service(install.ServiceStore(), install.ServiceKeys(), install.TokenFile());

    constexpr std::size_t SmallFile = 4 * 1024 * 1024;
    constexpr int32_t SmallBlock = 400;
    const std::size_t requests = (SmallFile + SmallBlock - 1) / SmallBlock;
    CurlLoopSeconds(service.Url(), install.Token(), 500, SmallBlock); // warm-up
    const double worker = requests / WorkerBlockSeconds(install, service.Url(), SmallFile, SmallBlock);
    const double floor = requests / CurlLoopSeconds(service.Url(), install.Token(), requests, SmallBlock);
    std::printf("blocks of 400 B over 4 MiB: worker %.0f blocks/s, plain libcurl loop %.0f requests/s, ratio %.2f "
                "(goal 0.90)\n",
                worker, floor, worker / floor);

    constexpr std::size_t LargeFile = 64 * 1024 * 1024;
    const double large = LargeFile / 1e6 / WorkerBlockSeconds(install, service.Url(), LargeFile, 64 * 1024);
    std::printf("blocks of 64 KiB over 64 MiB: worker %.0f MB/s (goal 100)\n", large);

    std::printf("PrepareUploadFile over 256 MiB: %.0f MB/s (goal 300)\n",
                SealMegabytesPerSecond(install, 256 * 1024 * 1024));
    return 0;
}
