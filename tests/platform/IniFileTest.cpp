#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace k4::platform {
namespace {

using test::ReadFile;
using test::TempDir;

std::ptrdiff_t EntryCount(const TempDir& dir)
{
    return std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator());
}

// The same settings in every line-end style the reader accepts.
std::string Settings(std::string_view eol, bool bom)
{
    const char* lines[] = {
        "; comment",
        "Global=outside",
        "[Logging]",
        "Level = 4 ",
        ";Commented=1",
        "level=9",
        "NoEquals line",
        "[ logging ]",
        "Extra=duplicate",
        "[Quotes]",
        "Double=\"  spaced  \"",
        "Single='x'",
        "Mismatch=\"x'",
        "Lone=\"",
        "Inner=a \"b\" c",
        "Empty=",
        "  Padded Key  =  padded value  ",
        "[Numbers]",
        "Hex1=$1F",
        "Hex2=0x1f",
        "Neg=-5",
        "Lead=\" 12\"",
        "Junk=12abc",
        "Empty=",
        "Big=2147483648",
    };
    std::string text = bom ? "\xEF\xBB\xBF" : "";
    for (const char* line : lines)
        text += std::string(line) + std::string(eol);
    return text;
}

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniFileTest, ReadsWithWindowsProfileRules)
{
    const ReadCase cases[] = {
        {"Logging", "Level", "4"},
        {"LOGGING", "level", "4"},     // names without regard to case; first key wins
        {"Logging", "Extra", "<def>"}, // only the first section of a name is read
        {"Logging", "Commented", "<def>"},
        {"Logging", ";Commented", "<def>"},
        {"Logging", "NoEquals line", "<def>"},
        {"", "Global", "<def>"},
        {"Quotes", "Double", "  spaced  "},
        {"Quotes", "Single", "x"},
        {"Quotes", "Mismatch", "\"x'"},
        {"Quotes", "Lone", "\""},
        {"Quotes", "Inner", "a \"b\" c"},
        {"Quotes", "Empty", ""},
        {"quotes", "padded key", "padded value"},
        {"Quotes", "Missing", "<def>"},
        {"Missing", "Level", "<def>"},
    };
    const std::pair<std::string_view, bool> styles[] = {{"\r\n", false}, {"\n", false}, {"\r\n", true}};
    for (const auto& [eol, bom] : styles) {
        TempDir dir;
        IniFile ini(dir.Write("Settings.INI", Settings(eol, bom)));
        for (const ReadCase& c : cases)
            EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected)
                << c.section << "/" << c.key << (bom ? " with BOM" : "") << (eol == "\n" ? " LF" : "");
        EXPECT_TRUE(ini.SectionExists("LOGGING"));
        EXPECT_FALSE(ini.SectionExists("Missing"));
    }
}

TEST(IniFileTest, ReadsIntegersLikeStrToIntDef)
{
    TempDir dir;
    IniFile ini(dir.Write("Settings.INI", Settings("\r\n", false)));
    const std::pair<const char*, int32_t> cases[] = {
        {"Hex1", 31}, {"Hex2", 31},  {"Neg", -5}, {"Lead", 12},
        {"Junk", -1}, {"Empty", -1}, {"Big", -1}, {"Missing", -1},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(ini.ReadInteger("Numbers", key, -1), expected) << key;
}

TEST(IniFileTest, MissingFileReadsAsDefaults)
{
    TempDir dir;
    IniFile ini(dir.Str() + "/missing/None.INI");
    EXPECT_EQ(ini.ReadString("Logging", "Level", "3"), "3");
    EXPECT_EQ(ini.ReadInteger("Logging", "Level", 3), 3);
    EXPECT_FALSE(ini.SectionExists("Logging"));
}

TEST(IniFileTest, SectionNamesOnceEachInFileOrder)
{
    const IniDocument doc = IniDocument::Parse("[B]\n[a]\nx=1\n[b]\n[ C ]\n");
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"B", "a", "C"}));
}

struct WriteCase {
    const char* name;
    const char* before; // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST(IniFileTest, WriteChangesOnlyItsLine)
{
    const WriteCase cases[] = {
        {"value replaced", "[Logging]\r\nLevel = 3 \r\nOther=1\r\n", "LOGGING", "level", "2",
         "[Logging]\r\nLevel = 2\r\nOther=1\r\n"},
        {"first key of first section", "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "a", "K", "9",
         "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        {"LF kept", "[A]\nx=1\n", "A", "y", "v", "[A]\nx=1\ny=v\n"},
        {"added after the last key", "[A]\r\nx=1\r\n\r\n; c\r\n[B]\r\nz=1\r\n", "A", "y", "v",
         "[A]\r\nx=1\r\ny=v\r\n\r\n; c\r\n[B]\r\nz=1\r\n"},
        {"added to an empty section", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"new section", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"new section, no last line end", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"BOM kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"new file", nullptr, "Logging", "Level", "3", "[Logging]\r\nLevel=3\r\n"},
    };
    for (const WriteCase& c : cases) {
        TempDir dir;
        const std::string path = dir.Str() + "/Settings.INI";
        if (c.before)
            dir.Write("Settings.INI", c.before);
        IniFile ini(path);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        EXPECT_EQ(ini.ReadString(c.section, c.key, ""), c.value) << c.name;
        EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, ""), c.value) << c.name;
    }
}

TEST(IniFileTest, WriteStartsFromTheFileOnDiskAndKeepsItsMode)
{
    TempDir dir;
    const std::string path = dir.Write("Settings.INI", "[A]\r\nx=1\r\n");
    ::chmod(path.c_str(), 0640);
    IniFile ini(path);
    dir.Write("Settings.INI", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"); // another program's change
    ini.WriteInteger("A", "x", 5);
    EXPECT_EQ(ReadFile(path), "[A]\r\nx=5\r\n[B]\r\ny=2\r\n");
    EXPECT_EQ(ini.ReadInteger("B", "y", 0), 2);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(EntryCount(dir), 1);
}

TEST(IniFileTest, EraseSectionRemovesEveryOccurrence)
{
    TempDir dir;
    const std::string path = dir.Write("Settings.INI", "[A]\r\nx=1\r\n; note\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n");
    IniFile ini(path);
    ini.EraseSection("A");
    EXPECT_EQ(ReadFile(path), "[B]\r\ny=2\r\n");
    EXPECT_FALSE(ini.SectionExists("A"));

    IniFile missing(dir.Str() + "/None.INI");
    missing.EraseSection("A");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "None.INI"));
}

void ExpectRefused(IniFile& ini, const std::function<void()>& write)
{
    try {
        write();
        ADD_FAILURE() << "the write went through";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + ini.FileName());
    }
}

TEST(IniFileTest, RefusedWriteRaisesAndChangesNothing)
{
    TempDir dir;
    const std::string blocker = dir.Write("blocker", "not a folder");
    IniFile ini(blocker + "/Settings.INI");
    ExpectRefused(ini, [&] { ini.WriteInteger("Logging", "Level", 2); });
    EXPECT_EQ(ReadFile(blocker), "not a folder");
    EXPECT_EQ(ini.ReadString("Logging", "Level", "none"), "none");
}

TEST(IniFileTest, NamesAndValuesThatWouldChangeTheFileAreRefused)
{
    TempDir dir;
    const std::string content = "[Logging]\r\nLevel=3\r\n";
    const std::string path = dir.Write("Settings.INI", content);
    IniFile ini(path);
    // Each breaks the layout in one way only, so each refusal is its own check.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Log]ging", "Level", "1"},        // ']' ends the header early
        {"Logging", ";Level", "1"},        // a comment line
        {"Logging", "[Level", "1"},        // a section header
        {"Logging", "Le=vel", "1"},        // reads back as key "Le"
        {"Logging", "Level", "1\nx=2"},    // LF in the value
        {"Logging", "Level", "1\r[Evil]"}, // CR in the value
        {"Logging", "", "1"},              // no name at all
        {" Logging", "Level", "1"},        // blanks the reader drops
        {"Logging", "Level ", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        ExpectRefused(ini, [&] { ini.WriteString(c.section, c.key, c.value); });
    }
    EXPECT_EQ(ReadFile(path), content);
}

// A file the file system will not let anyone replace, root included; skipped
// where the immutable flag is not available.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY))
    {
        set_ = fd_ >= 0 && SetFlag(true);
    }
    ~ImmutableFile()
    {
        if (set_)
            SetFlag(false);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool IsSet() const { return set_; }

private:
    bool SetFlag(bool on)
    {
        int flags = 0;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int fd_;
    bool set_ = false;
};

TEST(IniFileTest, RefusedReplaceLeavesTheFileAndNoTemporary)
{
    TempDir dir;
    const std::string content = "[Logging]\r\nLevel=3\r\n";
    const std::string path = dir.Write("Settings.INI", content);
    IniFile ini(path);
    {
        ImmutableFile locked(path);
        if (!locked.IsSet())
            GTEST_SKIP() << "no immutable flag on this file system";
        ExpectRefused(ini, [&] { ini.WriteInteger("Logging", "Level", 1); });
    }
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(EntryCount(dir), 1);
}

TEST(IniFileTest, WholeFileHelpersReportThePath)
{
    TempDir dir;
    const std::string missing = dir.Str() + "/none.txt";
    try {
        ReadWholeFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    EXPECT_THROW(WriteFileAtomically(dir.Str() + "/no/such/folder.txt", "x"), EInOutError);
    WriteFileAtomically(dir.Str() + "\\new.txt", std::string("a\0b", 3));
    EXPECT_EQ(ReadWholeFile(dir.Str() + "/NEW.TXT"), std::string("a\0b", 3));
}

} // namespace
} // namespace k4::platform
