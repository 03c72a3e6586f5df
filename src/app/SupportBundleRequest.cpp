#include "app/SupportBundleRequest.h"

#include "app/BundleContents.h"
#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/Paths.h"
#include "support/HtmlReport.h"
#include "support/SupportReport.h"
#include "upload/ServiceToken.h"

#include <filesystem>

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

TokenRedaction TokenToRedact(const std::vector<std::string>& knownJobIds)
{
    const std::string path = ServiceTokenPath();
    std::string content;
    try {
        content = platform::ReadWholeFile(path, TokenFileLimit);
    } catch (const Exception& e) {
        // No token where the deployment keeps it: nothing to hide. Anything
        // else there (a file the user may not read) may well hold it.
        std::error_code ec;
        if (std::filesystem::symlink_status(platform::ResolvePath(path), ec).type() ==
            std::filesystem::file_type::not_found)
            return {};
        return {{{}, true, knownJobIds, {}},
                "incomplete: the service token file \"" + path + "\" could not be read (" + e.Message() +
                    "); every GUID that is not a job's file id was masked instead"};
    }
    // A file the upload would refuse is still kept out, whatever it holds.
    std::string token = ParseServiceToken(content).value_or(platform::Trim(content));
    if (token.size() > 2 && token.front() == '{' && token.back() == '}')
        token = token.substr(1, token.size() - 2);
    if (token.empty())
        return {};
    return {{{token}, false, {}, {}}, ""};
}

BundleRequest MakeBundleRequest(Dashboard& dashboard, const std::string& folder, bool obfuscate)
{
    BundleRequest request;
    request.Folder = folder;
    request.Facts = dashboard.Facts();
    request.ReportXml =
        Text([&](const platform::ContentSink& sink) { WriteSupportReport(dashboard.Facts(), dashboard.Data(), sink); });
    request.ReportHtml =
        Text([&](const platform::ContentSink& sink) { WriteHtmlReport(dashboard.Facts(), dashboard.Data(), sink); });
    std::vector<std::string> jobIds;
    const DataSet& tasks = dashboard.Data().cdsTasks;
    jobIds.reserve(static_cast<std::size_t>(tasks.RecordCount()));
    for (int row = 0; row < tasks.RecordCount(); ++row)
        jobIds.push_back(tasks.Text(row, TaskField::FILEID));
    TokenRedaction token = TokenToRedact(jobIds);
    request.Redaction = std::move(token.Secrets);
    request.RedactionGap = std::move(token.Gap);
    if (obfuscate)
        request.Redaction.Pseudonyms = PseudonymsFor(request.Facts);
    request.ExtraFiles = SettingsFiles(dashboard.Settings().ChecksFile);
    request.ExtraTexts = BundleTexts(request.Facts);
    request.Limits = ReadBundleLimits(dashboard.Settings().ChecksFile);
    return request;
}

} // namespace k4
