#include "support/Redaction.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

std::string Summary(const std::vector<RedactionCount>& counts)
{
    std::string text;
    for (const RedactionCount& count : counts)
        text += count.Rule + " " + std::to_string(count.Count) + ";";
    return text;
}

TEST(RedactionTest, EachRuleOnTheTextsItIsMeantFor)
{
    const Redactor redactor({"6F9619FF-8B86-D011-B42D-00C04FC964FF"});
    struct Case {
        std::string In, Out, Fired;
    };
    const std::vector<Case> cases = {
        {"sent {6f9619ff-8b86-d011-b42d-00c04fc964ff} ok\n", "sent {********} ok\n", "service token 1;"},
        {"Token={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n", "Token=********\n", "service token 1;secret INI value 1;"},
        {"Token=6F9619FF-8B86-D011-B42D-00C04FC964FF\n", "Token=********\n", "service token 1;"},
        {"password = x\r\nPWD=y\nClientSecret=z\nApiKey=k\nAPI_KEY=k\n",
         "password = ********\r\nPWD=********\n"
         "ClientSecret=********\nApiKey=********\nAPI_KEY=********\n",
         "secret INI value 5;"},
        {"Server=k4.example\nPassword=\nPassword=********\n", "Server=k4.example\nPassword=\nPassword=********\n", ""},
        {"<td>Password=abc</td>\n", "<td>Password=abc</td>\n", ""},
        {"at https://u:p@h/x, ftp://anon@h, https://h/a@b\n", "at https://****:****@h/x, ftp://****@h, https://h/a@b\n",
         "URL credentials 2;"},
        {"Url=https://u:p@h/\n", "Url=https://****:****@h/\n", "URL credentials 1;"},
        {"no secrets", "no secrets", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.In;
        EXPECT_EQ(Summary(redactor.Filter(text)), c.Fired) << c.In;
        EXPECT_EQ(text, c.Out) << c.In;
    }
}

TEST(RedactionTest, BinaryContentOnlyLosesTheTokenAndKeepsItsLength)
{
    const Redactor redactor({"6F9619FF-8B86-D011-B42D-00C04FC964FF"});
    const std::string in = std::string("\x7f"
                                       "ELF\0Password=x https://u:p@h ",
                                       30) +
                           "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    std::string out = in;
    EXPECT_EQ(Summary(redactor.Filter(out)), "service token 1;");
    EXPECT_EQ(out, in.substr(0, 30) + std::string(36, '*'));
}

} // namespace
} // namespace k4
