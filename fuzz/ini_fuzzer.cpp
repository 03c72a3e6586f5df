// Feeds arbitrary bytes to the INI parser and checks that a write or an erase
// changes what it should and nothing else.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using k4::platform::IniDocument;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A missing key gives "<absent>", so it compares unequal to a key whose value is empty.
std::string ValueOf(const IniDocument& doc, std::string_view section, std::string_view key)
{
    std::string value;
    return doc.Find(section, key, value) ? value : "<absent>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniDocument doc = IniDocument::Parse(text);
    // Parsing keeps the text as given: Text must return the input byte for byte.
    Check(doc.Text() == text);
    const std::string other = ValueOf(doc, "Settings", "Folder");
    // The results are discarded; these calls only have to run on any input without failing.
    doc.HasSection("");
    doc.SectionNames();

    // The written text is parsed anew, and the new key must read back without changing the other
    // value.
    const IniDocument written = IniDocument::Parse(doc.WithValue("Logging", "Level", "7"));
    Check(ValueOf(written, "Logging", "Level") == "7");
    Check(ValueOf(written, "Settings", "Folder") == other);

    // Erasing "logging" must also remove "Logging", so section names are matched regardless of
    // case.
    const IniDocument erased = IniDocument::Parse(doc.WithoutSection("logging"));
    Check(!erased.HasSection("Logging"));
    Check(ValueOf(erased, "Settings", "Folder") == other);
    return 0;
}
