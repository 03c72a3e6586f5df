#include "upload/service/ImportedService.h"

#include "upload/service/BinMessage.h"
#include "upload/service/HttpChannel.h"
#include "upload/service/ROExceptions.h"

namespace k4 {

namespace {

class TOrvane_K4_Service_Proxy : public IOrvane_K4_Service {
public:
    explicit TOrvane_K4_Service_Proxy(std::unique_ptr<ITransportChannel> channel) : channel_(std::move(channel)) {}

    void SendFileBlock(const std::string& token, const std::string& fileId, int32_t startByte, int32_t blockSize,
                       std::string_view buffer, Result_SendFileBlock& result, std::string& errMsg) override
    {
        errMsg.clear();
        BinMessage request = Request("SendFileBlock");
        request.WriteString("token", token);
        request.WriteString("fileId", fileId);
        request.WriteInteger("startByte", startByte);
        request.WriteInteger("blockSize", blockSize);
        request.WriteBinary("buffer", buffer);
        const BinMessage reply = Call(request);
        result = static_cast<Result_SendFileBlock>(reply.ReadEnum("result"));
        errMsg = reply.ReadString("errMsg");
    }

    void PostFile(const std::string& token, const std::string& fileId, const std::string& practiceCode,
                  const std::string& fileName, TDateTime timeStamp, Result_PostFile& result,
                  std::string& errMsg) override
    {
        errMsg.clear();
        BinMessage request = Request("PostFile");
        request.WriteString("token", token);
        request.WriteString("fileId", fileId);
        request.WriteString("practiceCode", practiceCode);
        request.WriteString("fileName", fileName);
        request.WriteDateTime("timeStamp", timeStamp);
        const BinMessage reply = Call(request);
        result = static_cast<Result_PostFile>(reply.ReadEnum("result"));
        errMsg = reply.ReadString("errMsg");
    }

    void AbandonWhen(std::function<bool()> abandoned) override { channel_->AbandonWhen(std::move(abandoned)); }

private:
    static BinMessage Request(const char* name)
    {
        return BinMessage(MessageKind::Request, ServiceLibraryName, ServiceName, name);
    }

    BinMessage Call(const BinMessage& request)
    {
        BinMessage reply = BinMessage::Decode(channel_->Dispatch(request.Encode()));
        if (reply.Kind() == MessageKind::Exception)
            throw EROException(reply.ReadString("ExceptionClass") + ": " + reply.ReadString("Message"));
        if (reply.Kind() != MessageKind::Response || reply.Name() != request.Name())
            throw EROInvalidStream("Invalid message: the reply does not answer " + request.Name());
        return reply;
    }

    std::unique_ptr<ITransportChannel> channel_;
};

} // namespace

std::unique_ptr<IOrvane_K4_Service> CoOrvane_K4_Service::Create(std::unique_ptr<ITransportChannel> channel)
{
    return std::make_unique<TOrvane_K4_Service_Proxy>(std::move(channel));
}

std::unique_ptr<IOrvane_K4_Service> ConnectService(const std::string& targetURL)
{
    return CoOrvane_K4_Service::Create(std::make_unique<HttpChannel>(targetURL, ConfiguredTimeouts()));
}

} // namespace k4
