#include "PeBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace k4::pe {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersSize = 0x200;
constexpr uint32_t kTextRva = 0x1000;
constexpr uint32_t kResourceRva = 0x2000;

uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

void Put16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

void Put64(Bytes& out, uint64_t v)
{
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

void Set16(Bytes& out, std::size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PadTo(Bytes& out, std::size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back(0);
}

// UTF-8 to UTF-16LE code units.
std::u16string Utf16(std::string_view utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

void PutUtf16z(Bytes& out, std::string_view utf8)
{
    for (char16_t unit : Utf16(utf8))
        Put16(out, unit);
    Put16(out, 0);
}

// One VS_VERSIONINFO node: wLength, wValueLength, wType, key, value, children,
// each part 32-bit aligned; wLength covers no padding after the last child.
Bytes VersionBlock(std::string_view key, const Bytes& value, uint16_t valueLength, bool text,
                   const std::vector<Bytes>& children = {})
{
    Bytes out;
    Put16(out, 0);
    Put16(out, valueLength);
    Put16(out, text ? 1 : 0);
    PutUtf16z(out, key);
    PadTo(out, 4);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        PadTo(out, 4);
        out.insert(out.end(), child.begin(), child.end());
    }
    Set16(out, 0, static_cast<uint16_t>(out.size()));
    return out;
}

Bytes StringEntry(std::string_view name, std::string_view value)
{
    Bytes text;
    PutUtf16z(text, value);
    return VersionBlock(name, text, static_cast<uint16_t>(text.size() / 2), true);
}

std::string TableKey(uint16_t language, uint16_t codePage)
{
    char key[16];
    std::snprintf(key, sizeof key, "%04x%04x", language, codePage);
    return key;
}

Bytes FixedFileInfo()
{
    Bytes info;
    for (uint32_t v :
         {0xFEEF04BDu, 0x00010000u, 0x00010000u, 0u, 0x00010000u, 0u, 0x3Fu, 0u, 0x00040004u, 1u, 0u, 0u, 0u})
        Put32(info, v);
    return info;
}

Bytes VersionInfo(const PeOptions& o)
{
    std::vector<Bytes> tables;
    for (const auto& other : o.otherTranslations)
        tables.push_back(VersionBlock(TableKey(other.language, other.codePage), {}, 0, true,
                                      {StringEntry("FileVersion", other.fileVersion)}));
    std::vector<Bytes> strings;
    for (const auto& [name, value] : o.extraStrings)
        strings.push_back(StringEntry(name, value));
    if (o.fileVersion)
        strings.push_back(StringEntry("FileVersion", *o.fileVersion));
    tables.push_back(VersionBlock(TableKey(o.language, o.codePage), {}, 0, true, strings));

    std::vector<Bytes> sections{VersionBlock("StringFileInfo", {}, 0, true, tables)};
    if (o.listTranslation) {
        Bytes translations;
        Put16(translations, o.language);
        Put16(translations, o.codePage);
        for (const auto& other : o.otherTranslations) {
            Put16(translations, other.language);
            Put16(translations, other.codePage);
        }
        const Bytes var = VersionBlock("Translation", translations, static_cast<uint16_t>(translations.size()), false);
        sections.push_back(VersionBlock("VarFileInfo", {}, 0, true, {var}));
    }
    const Bytes fixed = FixedFileInfo();
    return VersionBlock("VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), false, sections);
}

void PutDirectory(Bytes& out, uint32_t id, uint32_t target)
{
    for (int i = 0; i < 3; ++i)
        Put32(out, 0); // characteristics, time stamp, version
    Put16(out, 0);     // named entries
    Put16(out, 1);     // id entries
    Put32(out, id);
    Put32(out, target);
}

// The .rsrc section: type 16 -> name 1 -> language -> data entry -> data.
Bytes ResourceSection(const PeOptions& o)
{
    constexpr uint32_t kSubdirectory = 0x80000000u;
    constexpr uint32_t kDataEntry = 3 * 24;
    constexpr uint32_t kData = kDataEntry + 16;
    const Bytes info = VersionInfo(o);
    Bytes out;
    PutDirectory(out, 16, kSubdirectory | 24);
    PutDirectory(out, 1, kSubdirectory | 48);
    PutDirectory(out, o.language, kDataEntry);
    Put32(out, kResourceRva + kData);
    Put32(out, static_cast<uint32_t>(info.size()));
    Put32(out, 0); // code page
    Put32(out, 0); // reserved
    out.insert(out.end(), info.begin(), info.end());
    return out;
}

struct SectionSpec {
    const char* name;
    uint32_t rva;
    uint32_t virtualSize;
    uint32_t rawPointer;
    uint32_t rawSize;
    uint32_t characteristics;
};

void PutSection(Bytes& out, const SectionSpec& s)
{
    char name[8] = {};
    std::snprintf(name, sizeof name, "%s", s.name);
    out.insert(out.end(), name, name + 8);
    Put32(out, s.virtualSize);
    Put32(out, s.rva);
    Put32(out, s.rawSize);
    Put32(out, s.rawPointer);
    Put32(out, 0); // relocations
    Put32(out, 0); // line numbers
    Put32(out, 0); // counts of both
    Put32(out, s.characteristics);
}

void PutOptionalHeader(Bytes& out, const PeOptions& o, uint32_t imageSize, uint32_t dataSize, uint32_t resourceSize)
{
    Put16(out, o.pe32plus ? 0x20B : 0x10B);
    out.push_back(14); // linker version
    out.push_back(0);
    Put32(out, kFileAlignment); // size of code
    Put32(out, dataSize);       // size of initialised data
    Put32(out, 0);              // size of uninitialised data
    Put32(out, kTextRva);       // entry point
    Put32(out, kTextRva);       // base of code
    if (o.pe32plus) {
        Put64(out, 0x140000000ull);
    } else {
        Put32(out, kResourceRva); // base of data
        Put32(out, 0x400000);
    }
    Put32(out, kSectionAlignment);
    Put32(out, kFileAlignment);
    for (uint16_t v : {6, 0, 0, 0, 6, 0}) // OS, image and subsystem versions
        Put16(out, v);
    Put32(out, 0); // Win32 version value
    Put32(out, imageSize);
    Put32(out, kHeadersSize);
    Put32(out, 0);                                                // checksum
    Put16(out, 2);                                                // Windows GUI subsystem
    Put16(out, 0x8100);                                           // NX compatible, terminal server aware
    for (uint32_t v : {0x100000u, 0x1000u, 0x100000u, 0x1000u}) { // stack and heap
        if (o.pe32plus)
            Put64(out, v);
        else
            Put32(out, v);
    }
    Put32(out, 0);  // loader flags
    Put32(out, 16); // data directories
    for (int i = 0; i < 16; ++i) {
        const bool resources = i == 2 && resourceSize != 0;
        Put32(out, resources ? kResourceRva : 0);
        Put32(out, resources ? resourceSize : 0);
    }
}

} // namespace

std::vector<uint8_t> BuildPe(const PeOptions& o)
{
    const Bytes resources = o.withVersionResource ? ResourceSection(o) : Bytes{};
    const auto resourceSize = static_cast<uint32_t>(resources.size());
    const uint32_t resourceRaw = AlignUp(resourceSize, kFileAlignment);
    const uint16_t sectionCount = resources.empty() ? 1 : 2;
    const uint32_t imageSize = kResourceRva + (resources.empty() ? 0 : AlignUp(resourceSize, kSectionAlignment));

    Bytes out(0x40, 0);
    out[0] = 'M';
    out[1] = 'Z';
    out[0x3C] = 0x40; // e_lfanew
    for (char c : {'P', 'E', '\0', '\0'})
        out.push_back(static_cast<uint8_t>(c));
    Put16(out, o.pe32plus ? 0x8664 : 0x14C); // x64 or i386
    Put16(out, sectionCount);
    Put32(out, 0); // time stamp
    Put32(out, 0); // symbol table
    Put32(out, 0); // symbols
    Put16(out, o.pe32plus ? 240 : 224);
    // Executable without relocations; large-address aware (x64) or 32-bit words.
    Put16(out, o.pe32plus ? 0x0023 : 0x0103);
    PutOptionalHeader(out, o, imageSize, resourceRaw, resourceSize);
    PutSection(out, {".text", kTextRva, 1, kHeadersSize, kFileAlignment, 0x60000020});
    if (!resources.empty())
        PutSection(out, {".rsrc", kResourceRva, resourceSize, kHeadersSize + kFileAlignment, resourceRaw, 0x40000040});
    out.resize(kHeadersSize, 0);

    Bytes text(kFileAlignment, 0);
    text[0] = 0xC3; // ret
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), resources.begin(), resources.end());
    out.resize(kHeadersSize + kFileAlignment + resourceRaw, 0);
    return out;
}

std::string WritePe(const std::filesystem::path& folder, std::string_view relative, const PeOptions& options)
{
    const std::filesystem::path file = folder / std::filesystem::path(std::string(relative));
    std::filesystem::create_directories(file.parent_path());
    const Bytes image = BuildPe(options);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return file.string();
}

} // namespace k4::pe
