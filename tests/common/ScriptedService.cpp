#include "ScriptedService.h"

namespace k4::test {

namespace {

class ScriptedService : public IOrvane_K4_Service {
public:
    explicit ScriptedService(ServiceScript& script) : script_(script) {}

    void SendFileBlock(const std::string& token, const std::string& fileId, int32_t startByte, int32_t blockSize,
                       std::string_view buffer, Result_SendFileBlock& result, std::string& errMsg) override
    {
        ServiceCall call{"SendFileBlock", token, fileId, startByte, blockSize, std::string(buffer), {}, {}, 0};
        result = static_cast<Result_SendFileBlock>(Answer(call, script_.blocks, errMsg));
    }

    void PostFile(const std::string& token, const std::string& fileId, const std::string& practiceCode,
                  const std::string& fileName, TDateTime timeStamp, Result_PostFile& result,
                  std::string& errMsg) override
    {
        ServiceCall call{"PostFile", token, fileId, 0, 0, {}, practiceCode, fileName, timeStamp};
        result = static_cast<Result_PostFile>(Answer(call, script_.posts, errMsg));
    }

private:
    int Answer(ServiceCall call, std::deque<ServiceScript::Answer>& answers, std::string& errMsg)
    {
        ServiceScript::Answer answer;
        {
            std::lock_guard lock(script_.mutex);
            script_.calls.push_back(std::move(call));
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
        }
        if (answer.during)
            answer.during();
        if (answer.error)
            std::rethrow_exception(answer.error);
        errMsg = "ignored by the client";
        return answer.result;
    }

    ServiceScript& script_;
};

} // namespace

std::vector<ServiceCall> ServiceScript::Calls(const std::string& operation)
{
    std::lock_guard lock(mutex);
    std::vector<ServiceCall> found;
    for (const ServiceCall& call : calls)
        if (call.operation == operation)
            found.push_back(call);
    return found;
}

ServiceFactory ServiceScript::Factory()
{
    return [this](const std::string&) { return std::make_unique<ScriptedService>(*this); };
}

} // namespace k4::test
