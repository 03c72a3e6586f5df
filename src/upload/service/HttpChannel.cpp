#include "upload/service/HttpChannel.h"

#include "model/K4ClientConfiguration.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/System.h"
#include "upload/service/ROExceptions.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace k4 {

namespace {

// Replies are small; anything larger is not from a K4 service.
constexpr std::size_t MaxReplySize = 1 << 20;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* reply = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (reply->size() + bytes > MaxReplySize)
        return 0; // curl then fails the transfer
    reply->append(data, bytes);
    return bytes;
}

// Called by curl while a call runs (at least once a second): a non-zero
// answer ends the call at once.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* abandoned = static_cast<const std::function<bool()>*>(user);
    return *abandoned && (*abandoned)() ? 1 : 0;
}

std::chrono::seconds SecondsOr(const platform::IniFile& ini, const char* key, std::chrono::seconds fallback)
{
    const int32_t value = ini.ReadInteger("Service", key, 0);
    return value > 0 ? std::chrono::seconds(value) : fallback;
}

bool IsConnectFailure(CURLcode code)
{
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY;
}

// "connection refused": the system's reason where there is one, in the middle
// of a sentence.
std::string ConnectFailureReason(CURL* curl, CURLcode code)
{
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    std::string reason = osError != 0 ? platform::SystemErrorText(osError) : curl_easy_strerror(code);
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

} // namespace

ServiceTimeouts ConfiguredTimeouts()
{
    const platform::IniFile ini(K4ClientIniPath());
    const ServiceTimeouts defaults;
    return {SecondsOr(ini, "ConnectTimeout", defaults.connect), SecondsOr(ini, "StallTimeout", defaults.stall),
            SecondsOr(ini, "TotalTimeout", defaults.total)};
}

HttpChannel::HttpChannel(std::string targetURL, ServiceTimeouts timeouts)
    : targetURL_(std::move(targetURL)), handle_(nullptr), headers_(nullptr)
{
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        throw EROException("Cannot create an HTTP channel");
    handle_ = curl;
    // No "Expect: 100-continue": it would cost a round trip for every block.
    headers_ = curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/octet-stream"), "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, targetURL_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeouts.total.count()));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abandoned_);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply_);
}

HttpChannel::~HttpChannel()
{
    curl_easy_cleanup(static_cast<CURL*>(handle_));
    curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

std::string HttpChannel::Dispatch(std::string_view request)
{
    CURL* curl = static_cast<CURL*>(handle_);
    reply_.clear();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    const CURLcode code = curl_easy_perform(curl);
    long connects = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
    connections_ += connects;
    if (IsConnectFailure(code))
        throw EROConnectError(Format("Cannot connect to %s: %s", {targetURL_, ConnectFailureReason(curl, code)}));
    if (code != CURLE_OK)
        throw EROException(Format("%s: %s", {targetURL_, curl_easy_strerror(code)}));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        throw EROException(Format("%s: HTTP status %d", {targetURL_, static_cast<int>(status)}));
    return std::move(reply_);
}

} // namespace k4
