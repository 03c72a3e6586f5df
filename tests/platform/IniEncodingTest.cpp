// INI files as Windows programs save them: Notepad's "ANSI", UTF-8 with and
// without a byte order mark, UTF-16 as the system's own profile functions write.
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4::platform {
namespace {

using test::ReadFile;
using test::TempDir;

// The settings as UTF-8, with the given line end.
std::string Settings(std::string_view eol)
{
    std::string text;
    for (const char* line : {"[Praxis]", "Name=Müller €", "Path=C:\\Praxis Müller\\K4Support.INI", "[Leer]"})
        text += std::string(line) + std::string(eol);
    return text;
}

std::string Utf16(std::string_view utf8, bool bigEndian)
{
    return EncodeText(utf8, bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le);
}

struct Saved {
    const char* name;
    TextEncoding encoding;
    std::string (*bytes)(std::string_view utf8);
};

const Saved SavedForms[] = {
    {"UTF-8", TextEncoding::Utf8, [](std::string_view t) { return std::string(t); }},
    {"UTF-8 with BOM", TextEncoding::Utf8Bom, [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); }},
    {"UTF-16 LE", TextEncoding::Utf16Le, [](std::string_view t) { return Utf16(t, false); }},
    {"UTF-16 BE", TextEncoding::Utf16Be, [](std::string_view t) { return Utf16(t, true); }},
    // What Notepad's "ANSI" writes on a Western European Windows.
    {"Windows-1252", TextEncoding::Ansi, [](std::string_view t) { return Utf8ToWindows1252(t).value(); }},
};

// The ANSI code page is the system's on Windows: these cases need a Western one.
bool AnsiIsWindows1252()
{
    return AnsiToUtf8("\xFC\x80") == "ü€";
}

TEST(IniEncodingTest, EveryFormReadsTheSameNamesAndWritesBackInItsOwnForm)
{
    for (const Saved& form : SavedForms) {
        if (form.encoding == TextEncoding::Ansi && !AnsiIsWindows1252())
            continue;
        for (const std::string_view eol : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(form.name) + (eol == "\n" ? " LF" : " CRLF"));
            TempDir dir;
            const std::string path = dir.Write("K4Support.INI", form.bytes(Settings(eol)));
            IniFile ini(path);
            EXPECT_EQ(ini.ReadProblem(), "");
            EXPECT_EQ(ini.ReadString("praxis", "name", ""), "Müller €");
            EXPECT_EQ(ini.ReadString("Praxis", "Path", ""), "C:\\Praxis Müller\\K4Support.INI");
            EXPECT_TRUE(ini.SectionExists("Leer"));
            ini.WriteString("Praxis", "Ort", "Köln");
            EXPECT_EQ(ReadFile(path),
                      form.bytes(Settings(eol).insert(Settings(eol).find("[Leer]"), "Ort=Köln" + std::string(eol))));
            EXPECT_EQ(IniFile(path).ReadString("Praxis", "Ort", ""), "Köln");
        }
    }
}

TEST(IniEncodingTest, BytesThatAreNotUtf8AreTheAnsiCodePage)
{
    if (!AnsiIsWindows1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    // Valid UTF-8 stays UTF-8, even where it could be Windows-1252 too.
    EXPECT_EQ(DecodeText("\xC3\xBC").text, "ü");
    EXPECT_EQ(DecodeText("\xC3\xBC").encoding, TextEncoding::Utf8);
    // One invalid byte makes the whole file ANSI.
    EXPECT_EQ(DecodeText("Gr\xFC\xDF \xC3\xBC").text, "Grüß Ã¼");
    EXPECT_EQ(DecodeText("\x81\x9D").text, "\xC2\x81\xC2\x9D"); // undefined bytes keep their code
    EXPECT_EQ(DecodeText("\xFC").encoding, TextEncoding::Ansi);
}

TEST(IniEncodingTest, AnAnsiFileGivenACharacterItsCodePageLacksBecomesUtf16)
{
    if (!AnsiIsWindows1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    TempDir dir;
    const std::string path = dir.Write("Client.INI", "[Praxis]\r\nName=M\xFCller\r\n");
    IniFile(path).WriteString("Praxis", "Arzt", "Ωmega");
    EXPECT_EQ(ReadFile(path), Utf16("[Praxis]\r\nName=Müller\r\nArzt=Ωmega\r\n", false));
    EXPECT_EQ(IniFile(path).ReadString("Praxis", "Arzt", ""), "Ωmega");
    EXPECT_EQ(IniFile(path).ReadString("Praxis", "Name", ""), "Müller");
}

TEST(IniEncodingTest, BrokenUtf16ReadsWithReplacementCharacters)
{
    // A lone surrogate, a pair for a character beyond 16 bits, an odd last byte.
    const std::string bytes = std::string("\xFF\xFE"
                                          "A\0\x00\xD8"
                                          "B\0\x3D\xD8\x00\xDE"
                                          "C",
                                          13);
    EXPECT_EQ(DecodeText(bytes).text, "A\uFFFDB\U0001F600\uFFFD");
    EXPECT_EQ(EncodeText("A\U0001F600", TextEncoding::Utf16Le), std::string("\xFF\xFE"
                                                                            "A\0\x3D\xD8\x00\xDE",
                                                                            8));
}

TEST(IniEncodingTest, AFileThatCannotBeReadSaysWhyAndAMissingOneDoesNot)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "K4Support.INI");
    const IniFile folder((dir.Path() / "K4Support.INI").string());
    EXPECT_NE(folder.ReadProblem().find("K4Support.INI"), std::string::npos) << folder.ReadProblem();
    EXPECT_EQ(folder.ReadString("1", "Name", "default"), "default");
    EXPECT_EQ(IniFile((dir.Path() / "Missing.INI").string()).ReadProblem(), "");
}

} // namespace
} // namespace k4::platform
