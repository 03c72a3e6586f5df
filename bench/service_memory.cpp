// The resident memory of one k4service over 1,000 uploads on loopback, each
// over its own connection: a file of 256 KiB sealed once, sent in blocks of
// 64 KiB under a new identifier and posted under a name of its own. Prints the
// service's resident memory after the first 100 uploads and after all of
// them; goal: it grows by less than 8 MB from the one to the other, and stays
// under 64 MB. Exits 1 when a goal is missed or an upload fails.
#include "upload/service/HttpChannel.h"
#include "upload/service/ImportedService.h"
#include "upload/service/K4Security.h"

#include "ServiceProcess.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace k4;

constexpr int Uploads = 1000;
constexpr int WarmUploads = 100;
constexpr std::size_t FileSize = 256 * 1024;
constexpr std::size_t BlockSize = 64 * 1024;
constexpr double GrowthGoalMB = 8;
constexpr double ResidentGoalMB = 64;

// VmRSS of a process, in MB.
double ResidentMB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

std::string FileIdOf(int upload)
{
    char text[39];
    std::snprintf(text, sizeof text, "{6B29FC40-CA47-4067-B31D-%012X}", upload);
    return text;
}

bool Upload(const std::string& url, const std::string& token, const std::string& sealed, int upload)
{
    auto service = CoOrvane_K4_Service::Create(std::make_unique<HttpChannel>(url, ServiceTimeouts{}));
    const std::string fileId = FileIdOf(upload);
    std::string errMsg;
    for (std::size_t start = 0; start < sealed.size(); start += BlockSize) {
        Result_SendFileBlock block{};
        service->SendFileBlock(token, fileId, static_cast<int32_t>(start), static_cast<int32_t>(BlockSize),
                               std::string_view(sealed).substr(start, BlockSize), block, errMsg);
        if (block != Result_SendFileBlock::res_sfbSuccess)
            return false;
    }
    Result_PostFile post{};
    service->PostFile(token, fileId, "P123", "report-" + std::to_string(upload) + ".pdf", 0, post, errMsg);
    return post == Result_PostFile::res_pfSuccess;
}

} // namespace

int main()
{
    test::ClientInstallation install;
    test::ServiceProcess service(install.ServiceStore(), install.ServiceKeys(), install.TokenFile());
    const std::string sealedPath = (install.Dir().Path() / "sealed").string();
    CoK4Security::Create()->PrepareUploadFile(install.Source("report.pdf", FileSize), sealedPath,
                                              install.ClientFolder() + "/Keys/target.pub");
    const std::string sealed = test::ReadFile(sealedPath);

    const double started = ResidentMB(service.Pid());
    double warm = 0;
    for (int upload = 1; upload <= Uploads; ++upload) {
        if (!Upload(service.Url(), install.Token(), sealed, upload)) {
            std::printf("upload %d failed\n", upload);
            return 1;
        }
        if (upload == WarmUploads)
            warm = ResidentMB(service.Pid());
    }
    const double end = ResidentMB(service.Pid());
    std::printf("k4service resident memory: %.1f MB at the start, %.1f MB after %d uploads, %.1f MB after %d "
                "(growth %.1f MB; goals: under %.0f MB of growth, under %.0f MB)\n",
                started, warm, WarmUploads, end, Uploads, end - warm, GrowthGoalMB, ResidentGoalMB);
    return end - warm < GrowthGoalMB && end < ResidentGoalMB ? 0 : 1;
}
