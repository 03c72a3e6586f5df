#include "app/SupportBundleRequest.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "support/HtmlReport.h"
#include "support/SupportReport.h"
#include "upload/ServiceToken.h"

namespace k4 {

namespace {

constexpr std::size_t TokenFileLimit = 4096;

std::string Text(const std::function<void(const platform::ContentSink&)>& produce)
{
    std::string text;
    produce([&](std::string_view piece) { text.append(piece); });
    return text;
}

} // namespace

std::vector<std::string> SecretsToRedact()
{
    std::string token;
    try {
        token = platform::Trim(platform::ReadWholeFile(ServiceTokenPath(), TokenFileLimit));
    } catch (const Exception&) {
        return {};
    }
    if (token.size() > 2 && token.front() == '{' && token.back() == '}')
        token = token.substr(1, token.size() - 2);
    if (token.empty())
        return {};
    return {token};
}

BundleRequest MakeBundleRequest(Dashboard& dashboard, const std::string& folder)
{
    BundleRequest request;
    request.Folder = folder;
    request.Facts = dashboard.Facts();
    request.ReportXml =
        Text([&](const platform::ContentSink& sink) { WriteSupportReport(dashboard.Facts(), dashboard.Data(), sink); });
    request.ReportHtml =
        Text([&](const platform::ContentSink& sink) { WriteHtmlReport(dashboard.Facts(), dashboard.Data(), sink); });
    request.Secrets = SecretsToRedact();
    request.Limits = ReadBundleLimits(dashboard.Settings().ChecksFile);
    return request;
}

} // namespace k4
