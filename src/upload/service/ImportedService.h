#pragma once
// The K4 service as the upload client calls it: two operations, their result
// enumerations, and the proxy that carries them as binary messages over a
// transport channel.
#include "platform/DateTime.h"
#include "upload/service/TransportChannel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace k4 {

inline constexpr const char* ServiceLibraryName = "NewLibrary";
inline constexpr const char* ServiceName = "Orvane_K4_Service";

enum class Result_SendFileBlock : int32_t { res_sfbFailure = 0, res_sfbSuccess = 1, res_sfbInvalidBlock = 2 };
enum class Result_PostFile : int32_t { res_pfFailure = 0, res_pfSuccess = 1 };

// Transport failures and error replies raise EROException; a reply that is not
// a well-formed message raises EROInvalidStream. result may hold a value
// outside its enumeration when the service answers one.
class IOrvane_K4_Service {
public:
    virtual ~IOrvane_K4_Service() = default;
    virtual void SendFileBlock(const std::string& token, const std::string& fileId, int32_t startByte,
                               int32_t blockSize, std::string_view buffer, Result_SendFileBlock& result,
                               std::string& errMsg) = 0;
    virtual void PostFile(const std::string& token, const std::string& fileId, const std::string& practiceCode,
                          const std::string& fileName, TDateTime timeStamp, Result_PostFile& result,
                          std::string& errMsg) = 0;
    // A call under way ends with EROException soon after abandoned answers
    // true (asked from the calling thread while the call waits).
    virtual void AbandonWhen(std::function<bool()> /*abandoned*/) {}
};

class CoOrvane_K4_Service {
public:
    static std::unique_ptr<IOrvane_K4_Service> Create(std::unique_ptr<ITransportChannel> channel);
};

// How the worker reaches the service of a job; tests put a scripted one here.
using ServiceFactory = std::function<std::unique_ptr<IOrvane_K4_Service>(const std::string& targetURL)>;

// The service at that URL over HTTP(S), with the configured time-outs.
std::unique_ptr<IOrvane_K4_Service> ConnectService(const std::string& targetURL);

} // namespace k4
