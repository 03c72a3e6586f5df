#pragma once
// The binary message that carries a service call and its reply; the format is
// written down in docs/service-protocol.md. Decoding trusts nothing: every
// length is checked against the bytes at hand, and anything malformed raises
// EROInvalidStream.
#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

enum class MessageKind : uint8_t { Request = 1, Response = 2, Exception = 3 };
enum class WireType : uint8_t { String = 1, Integer = 2, Binary = 3, DateTime = 4, Enum = 5 };

struct MessageParameter {
    std::string name;
    WireType type = WireType::String;
    std::string bytes;  // String and Binary
    int64_t number = 0; // Integer (32-bit signed) and Enum (32-bit unsigned)
    TDateTime date = 0; // DateTime
};

class BinMessage {
public:
    BinMessage() = default;
    BinMessage(MessageKind kind, std::string library, std::string service, std::string name);

    MessageKind Kind() const { return kind_; }
    const std::string& Library() const { return library_; }
    const std::string& Service() const { return service_; }
    const std::string& Name() const { return name_; }

    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int32_t value);
    void WriteBinary(std::string_view name, std::string_view value);
    void WriteDateTime(std::string_view name, TDateTime value);
    void WriteEnum(std::string_view name, uint32_t value);

    // By name and type; EROInvalidStream when the message has no such parameter.
    const std::string& ReadString(std::string_view name) const;
    int32_t ReadInteger(std::string_view name) const;
    const std::string& ReadBinary(std::string_view name) const;
    TDateTime ReadDateTime(std::string_view name) const;
    uint32_t ReadEnum(std::string_view name) const;

    std::string Encode() const;
    static BinMessage Decode(std::string_view bytes);

private:
    const MessageParameter& Find(std::string_view name, WireType type) const;

    MessageKind kind_ = MessageKind::Request;
    std::string library_;
    std::string service_;
    std::string name_;
    std::vector<MessageParameter> parameters_;
};

// A reply that reports an error instead of results: "ExceptionClass" and "Message".
BinMessage ExceptionReply(const BinMessage& request, std::string_view className, std::string_view message);

} // namespace k4
