#include "support/Redaction.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

const char BareToken[] = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

std::string Summary(const std::vector<RedactionCount>& counts)
{
    std::string text;
    for (const RedactionCount& count : counts)
        text += count.Rule + " " + std::to_string(count.Count) + ";";
    return text;
}

std::string Stars(std::size_t count)
{
    return std::string(count, '*');
}

TEST(RedactionTest, MaskKeepsTheLengthClassOnly)
{
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 8},   {8, 8},    {9, 16},      {36, 64},
                                                         {64, 64}, {65, 128}, {100000, 128}};
    for (const auto& [length, masked] : cases)
        EXPECT_EQ(MaskFor(length), Stars(masked)) << length;
}

// Every rule of the table, each on the texts it is meant for and on the ones it
// must leave alone.
TEST(RedactionTest, EachRuleOnTheTextsItIsMeantFor)
{
    const Redactor redactor({{BareToken}, false, {}, {}});
    struct Case {
        std::string In, Out, Fired;
    };
    const std::string s8 = Stars(8), s16 = Stars(16), s32 = Stars(32), s64 = Stars(64);
    const std::vector<Case> cases = {
        // service token, any case, braced or bare
        {"sent {6f9619ff-8b86-d011-b42d-00c04fc964ff} ok\n", "sent {" + s64 + "} ok\n", "service token 1;"},
        {"Token={6F9619FF-8B86-D011-B42D-00C04FC964FF}\n", "Token={" + s64 + "}\n", "service token 1;"},
        {"Token=6F9619FF-8B86-D011-B42D-00C04FC964FF\n", "Token=" + s64 + "\n", "service token 1;"},
        // settings whose name says secret: any case, any separator, '=' or ':'
        {"password = x\r\nPWD=y\nClientSecret=z\nApiKey=k\nAPI_KEY=k\napi key = k\nProxyPass=p\n",
         "password = " + s8 + "\r\nPWD=" + s8 + "\nClientSecret=" + s8 + "\nApiKey=" + s8 + "\nAPI_KEY=" + s8 +
             "\napi key = " + s8 + "\nProxyPass=" + s8 + "\n",
         "secret INI value 7;"},
        {"  \"client_secret\": \"0123456789abcdef0\",\nAccess-Token: abc\n",
         "  \"client_secret\": \"" + s32 + "\",\nAccess-Token: " + s8 + "\n", "secret INI value 2;"},
        {"Token refresh failed: timeout\n", "Token refresh failed: timeout\n", ""},
        {"Server=k4.example\nPassword=\nPassword=********\n", "Server=k4.example\nPassword=\nPassword=********\n", ""},
        // HTTP headers
        {"> Authorization: Basic dXNlcjpwYXNz\r\n", "> Authorization: " + s32 + "\r\n", "authorization header 1;"},
        {"Proxy-Authorization: Bearer abc\n", "Proxy-Authorization: " + s16 + "\n", "authorization header 1;"},
        {"< Set-Cookie: sid=abc; HttpOnly\nCookie: a=b\n", "< Set-Cookie: " + s32 + "\nCookie: " + s8 + "\n",
         "cookie header 2;"},
        // connection strings
        {"conn Server=db;User Id=k4;Password=p@ss;Database=x\n",
         "conn Server=db;User Id=k4;Password=" + s8 + ";Database=x\n", "connection string password 1;"},
        {"dsn=k4;uid=sa;Pwd=secret99\n", "dsn=k4;uid=sa;Pwd=" + s8 + "\n", "connection string password 1;"},
        {"<td>Password=abc</td>\n", "<td>Password=abc</td>\n", ""},
        // password phrases
        {"12:00 login failed for bob, password: hunter2 (3)\n", "12:00 login failed for bob, password: " + s16 + "\n",
         "password phrase 1;"},
        {"passwords: none\n", "passwords: none\n", ""},
        // URL credentials, the password holding '/' or '@'
        {"at https://u:p@h/x, ftp://anon@h, https://h/a@b\n",
         "at https://****:" + s8 + "@h/x, ftp://****@h, https://h/a@b\n", "URL credentials 2;"},
        {"get https://bob:pa/ss@w0rd@upload.example/k4 done\n", "get https://****:" + s16 + "@upload.example/k4 done\n",
         "URL credentials 1;"},
        {"Url=https://u:p@h/\n", "Url=https://****:" + s8 + "@h/\n", "URL credentials 1;"},
        {"see http://host:8080/path@v2 now\n", "see http://host:8080/path@v2 now\n", ""},
        {"no secrets", "no secrets", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.In;
        EXPECT_EQ(Summary(redactor.Filter(text)), c.Fired) << c.In;
        EXPECT_EQ(text, c.Out) << c.In;
        std::string again = text;
        EXPECT_EQ(Summary(redactor.Filter(again)), "") << "masked once: " << c.In;
    }
}

std::string Utf16(std::string_view ascii, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii)
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

TEST(RedactionTest, BinaryAndUtf16ContentOnlyLoseTheTokenAndKeepTheirLength)
{
    const Redactor redactor({{BareToken}, false, {}, {}});
    const std::string in = std::string("\x7f"
                                       "ELF\0Password=x https://u:p@h ",
                                       30) +
                           "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    std::string out = in;
    EXPECT_EQ(Summary(redactor.Filter(out)), "service token 1;");
    EXPECT_EQ(out, in.substr(0, 30) + Stars(36));

    for (const bool bigEndian : {false, true}) {
        std::string text = Utf16("sent {6f9619ff-8b86-D011-B42D-00C04FC964FF}\r\n", bigEndian);
        EXPECT_EQ(Summary(redactor.Filter(text)), "service token 1;") << bigEndian;
        EXPECT_EQ(text, Utf16("sent {" + Stars(36) + "}\r\n", bigEndian));
    }
}

TEST(RedactionTest, WithoutTheTokenEveryUnknownGuidGoes)
{
    const Redactor redactor({{}, true, {"{11111111-2222-3333-4444-555555555555}"}, {}});
    std::string text = "job {11111111-2222-3333-4444-555555555555} token {6F9619FF-8B86-D011-B42D-00C04FC964FF}\n"
                       "bare 6f9619ff-8b86-d011-b42d-00c04fc964ff, longer x6F9619FF-8B86-D011-B42D-00C04FC964FF0\n";
    EXPECT_EQ(Summary(redactor.Filter(text)), "unknown GUID 2;");
    EXPECT_EQ(text, "job {11111111-2222-3333-4444-555555555555} token {" + Stars(64) + "}\nbare " + Stars(64) +
                        ", longer x6F9619FF-8B86-D011-B42D-00C04FC964FF0\n");
}

TEST(RedactionTest, PseudonymsReplaceWholeNamesOnly)
{
    const Redactor redactor({{}, false, {}, {{"WS-7", "COMPUTER-1"}, {"al", "USER-1"}}});
    std::string text = "Al on ws-7 (ws-70, also, AL)\n";
    EXPECT_EQ(Summary(redactor.Filter(text)), "pseudonym 3;");
    EXPECT_EQ(text, "USER-1 on COMPUTER-1 (ws-70, also, USER-1)\n");
    std::string binary("al\0ws-7", 7);
    redactor.Filter(binary);
    EXPECT_EQ(binary, std::string("##\0####", 7));
}

TEST(RedactionTest, NamesLoseTheirSecretsToo)
{
    const Redactor redactor({{BareToken}, false, {}, {}});
    EXPECT_EQ(redactor.Name("upload-6F9619FF-8B86-D011-B42D-00C04FC964FF.log"), "upload-" + Stars(64) + ".log");
    EXPECT_EQ(redactor.Name("K4Client.log"), "K4Client.log");
}

} // namespace
} // namespace k4
