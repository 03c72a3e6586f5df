#include "upload/service/BinMessage.h"
#include "upload/service/ROExceptions.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

BinMessage Sample()
{
    BinMessage message(MessageKind::Request, "NewLibrary", "Orvane_K4_Service", "SendFileBlock");
    message.WriteString("token", "{T}");
    message.WriteInteger("startByte", -400);
    message.WriteBinary("buffer", std::string("a\0b", 3));
    message.WriteDateTime("timeStamp", 45000.75);
    message.WriteEnum("result", 2);
    return message;
}

TEST(BinMessageTest, EveryTypeSurvivesTheRoundTrip)
{
    const BinMessage read = BinMessage::Decode(Sample().Encode());
    EXPECT_EQ(read.Kind(), MessageKind::Request);
    EXPECT_EQ(read.Library(), "NewLibrary");
    EXPECT_EQ(read.Service(), "Orvane_K4_Service");
    EXPECT_EQ(read.Name(), "SendFileBlock");
    EXPECT_EQ(read.ReadString("token"), "{T}");
    EXPECT_EQ(read.ReadInteger("startByte"), -400);
    EXPECT_EQ(read.ReadBinary("buffer"), std::string("a\0b", 3));
    EXPECT_EQ(read.ReadDateTime("timeStamp"), 45000.75);
    EXPECT_EQ(read.ReadEnum("result"), 2u);
}

TEST(BinMessageTest, ParametersAreReadByNameAndType)
{
    const BinMessage read = BinMessage::Decode(Sample().Encode());
    EXPECT_THROW(read.ReadString("startByte"), EROInvalidStream); // an Integer
    EXPECT_THROW(read.ReadEnum("missing"), EROInvalidStream);
}

TEST(BinMessageTest, MalformedMessagesAreInvalidStreams)
{
    const std::string good = Sample().Encode();
    std::string hugeCount = BinMessage(MessageKind::Response, "L", "S", "N").Encode();
    hugeCount.replace(hugeCount.size() - 4, 4, "\xff\xff\xff\x7f");
    std::string longString = good;
    longString[good.find("{T}") - 4] = '\x7f'; // the token's length
    std::string badType = good;
    badType[good.find("token") + 5] = '\x09';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a message", "this is not a message"},
        {"truncated", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"wrong version", std::string(good).replace(4, 1, "\x02")},
        {"unknown kind", std::string(good).replace(5, 1, "\x09")},
        {"count beyond the end", hugeCount},
        {"length beyond the end", longString},
        {"unknown type", badType},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(BinMessage::Decode(bytes), EROInvalidStream) << name;
}

} // namespace
} // namespace k4
