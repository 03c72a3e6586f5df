#include "upload/service/BinMessage.h"

#include "platform/ByteView.h"
#include "platform/Format.h"
#include "upload/service/ROExceptions.h"

#include <bit>
#include <cstring>

namespace k4 {

namespace {

constexpr std::string_view Magic = "K4BM";
constexpr uint8_t Version = 1;
// The smallest encoded parameter: an empty name, its type and a 4-byte value.
constexpr uint64_t MinParameterSize = 4 + 1 + 4;

const char* TypeName(WireType type)
{
    switch (type) {
    case WireType::String:
        return "String";
    case WireType::Integer:
        return "Integer";
    case WireType::Binary:
        return "Binary";
    case WireType::DateTime:
        return "DateTime";
    case WireType::Enum:
        return "Enum";
    }
    return "unknown";
}

void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutU64(std::string& out, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutText(std::string& out, std::string_view text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

[[noreturn]] void Malformed(std::string_view what)
{
    throw EROInvalidStream(Format("Invalid message: %s", {what}));
}

// Reads the encoded fields in order; every read is checked against the bytes.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : view_(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), bytes_(bytes)
    {
    }

    uint8_t U8()
    {
        const auto sub = view_.Sub(offset_, 1);
        if (!sub)
            Malformed("truncated");
        return static_cast<uint8_t>(bytes_[offset_++]);
    }

    uint32_t U32()
    {
        const auto value = view_.U32(offset_);
        if (!value)
            Malformed("truncated");
        offset_ += 4;
        return *value;
    }

    uint64_t U64()
    {
        const uint64_t low = U32();
        return low | static_cast<uint64_t>(U32()) << 32;
    }

    std::string Text()
    {
        const uint32_t length = U32();
        if (!view_.Has(offset_, length))
            Malformed("length beyond the end");
        std::string text(bytes_.substr(offset_, length));
        offset_ += length;
        return text;
    }

    std::string_view Raw(std::size_t length)
    {
        if (!view_.Has(offset_, length))
            Malformed("truncated");
        const std::string_view raw = bytes_.substr(offset_, length);
        offset_ += length;
        return raw;
    }

    uint64_t Remaining() const { return bytes_.size() - offset_; }

private:
    platform::ByteView view_;
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

MessageParameter ReadParameter(Reader& in)
{
    MessageParameter parameter;
    parameter.name = in.Text();
    parameter.type = static_cast<WireType>(in.U8());
    switch (parameter.type) {
    case WireType::String:
    case WireType::Binary:
        parameter.bytes = in.Text();
        return parameter;
    case WireType::Integer:
        parameter.number = static_cast<int32_t>(in.U32());
        return parameter;
    case WireType::Enum:
        parameter.number = in.U32();
        return parameter;
    case WireType::DateTime:
        parameter.date = std::bit_cast<double>(in.U64());
        return parameter;
    }
    Malformed("unknown parameter type");
}

} // namespace

BinMessage::BinMessage(MessageKind kind, std::string library, std::string service, std::string name)
    : kind_(kind), library_(std::move(library)), service_(std::move(service)), name_(std::move(name))
{
}

void BinMessage::WriteString(std::string_view name, std::string_view value)
{
    parameters_.push_back({std::string(name), WireType::String, std::string(value), 0, 0});
}

void BinMessage::WriteInteger(std::string_view name, int32_t value)
{
    parameters_.push_back({std::string(name), WireType::Integer, {}, value, 0});
}

void BinMessage::WriteBinary(std::string_view name, std::string_view value)
{
    parameters_.push_back({std::string(name), WireType::Binary, std::string(value), 0, 0});
}

void BinMessage::WriteDateTime(std::string_view name, TDateTime value)
{
    parameters_.push_back({std::string(name), WireType::DateTime, {}, 0, value});
}

void BinMessage::WriteEnum(std::string_view name, uint32_t value)
{
    parameters_.push_back({std::string(name), WireType::Enum, {}, value, 0});
}

const MessageParameter& BinMessage::Find(std::string_view name, WireType type) const
{
    for (const MessageParameter& parameter : parameters_)
        if (parameter.name == name && parameter.type == type)
            return parameter;
    throw EROInvalidStream(Format("Invalid message: %s has no %s parameter '%s'", {name_, TypeName(type), name}));
}

const std::string& BinMessage::ReadString(std::string_view name) const
{
    return Find(name, WireType::String).bytes;
}

int32_t BinMessage::ReadInteger(std::string_view name) const
{
    return static_cast<int32_t>(Find(name, WireType::Integer).number);
}

const std::string& BinMessage::ReadBinary(std::string_view name) const
{
    return Find(name, WireType::Binary).bytes;
}

TDateTime BinMessage::ReadDateTime(std::string_view name) const
{
    return Find(name, WireType::DateTime).date;
}

uint32_t BinMessage::ReadEnum(std::string_view name) const
{
    return static_cast<uint32_t>(Find(name, WireType::Enum).number);
}

std::string BinMessage::Encode() const
{
    std::size_t size = Magic.size() + 2 + 12 + library_.size() + service_.size() + name_.size() + 4;
    for (const MessageParameter& parameter : parameters_)
        size += 4 + parameter.name.size() + 1 + 8 + parameter.bytes.size();
    std::string out;
    out.reserve(size);
    out.append(Magic);
    out.push_back(static_cast<char>(Version));
    out.push_back(static_cast<char>(kind_));
    PutText(out, library_);
    PutText(out, service_);
    PutText(out, name_);
    PutU32(out, static_cast<uint32_t>(parameters_.size()));
    for (const MessageParameter& parameter : parameters_) {
        PutText(out, parameter.name);
        out.push_back(static_cast<char>(parameter.type));
        switch (parameter.type) {
        case WireType::String:
        case WireType::Binary:
            PutText(out, parameter.bytes);
            break;
        case WireType::Integer:
        case WireType::Enum:
            PutU32(out, static_cast<uint32_t>(parameter.number));
            break;
        case WireType::DateTime:
            PutU64(out, std::bit_cast<uint64_t>(parameter.date));
            break;
        }
    }
    return out;
}

BinMessage BinMessage::Decode(std::string_view bytes)
{
    Reader in(bytes);
    if (in.Raw(Magic.size()) != Magic)
        Malformed("not a K4 binary message");
    if (in.U8() != Version)
        Malformed("unknown version");
    const uint8_t kind = in.U8();
    if (kind < static_cast<uint8_t>(MessageKind::Request) || kind > static_cast<uint8_t>(MessageKind::Exception))
        Malformed("unknown message kind");
    // One read after the other: argument order would be unspecified.
    std::string library = in.Text();
    std::string service = in.Text();
    std::string name = in.Text();
    BinMessage message(static_cast<MessageKind>(kind), std::move(library), std::move(service), std::move(name));
    const uint32_t count = in.U32();
    // The count cannot claim more parameters than the bytes left could hold.
    if (count > in.Remaining() / MinParameterSize)
        Malformed("parameter count beyond the end");
    message.parameters_.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        message.parameters_.push_back(ReadParameter(in));
    if (in.Remaining() != 0)
        Malformed("bytes after the end");
    return message;
}

BinMessage ExceptionReply(const BinMessage& request, std::string_view className, std::string_view message)
{
    BinMessage reply(MessageKind::Exception, request.Library(), request.Service(), request.Name());
    reply.WriteString("ExceptionClass", className);
    reply.WriteString("Message", message);
    return reply;
}

} // namespace k4
