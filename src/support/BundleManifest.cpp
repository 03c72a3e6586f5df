#include "support/BundleManifest.h"

#include "platform/Convert.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace k4 {

namespace {

// A JSON string of any text: made valid UTF-8 first, as the XML files are.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : platform::AnsiFallbackToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(const std::optional<int64_t>& value)
{
    return value ? std::to_string(*value) : "null";
}

std::string Field(const char* name, const std::string& json, bool last = false)
{
    return std::string("\"") + name + "\": " + json + (last ? "" : ", ");
}

// The ways an item ends, as its outcome says them; one that was both cut and
// redacted counts for both.
struct OutcomeKind {
    const char* Key;  // in "counts"
    const char* Word; // in the status line and the outcome
    bool Whole;       // the outcome is the word itself, or starts with it
};
const OutcomeKind OutcomeKinds[] = {{"copied", "copied", true},        {"redacted", "redacted", false},
                                    {"truncated", "truncated", false}, {"missing", "missing", true},
                                    {"failed", "failed", false},       {"leftOut", "left out", false}};

bool Is(const ManifestEntry& entry, const OutcomeKind& kind)
{
    return kind.Whole ? entry.Outcome == kind.Word
                      : entry.Outcome.find(std::string(kind.Word) + ":") != std::string::npos;
}

// "14 items: 9 copied, 3 redacted, 1 missing, 1 left out" and the counts.
std::string StatusAndCounts(const std::vector<ManifestEntry>& entries)
{
    std::string status = std::to_string(entries.size()) + " items";
    std::string counts = Field("items", std::to_string(entries.size()));
    const char* separator = ": ";
    for (const OutcomeKind& kind : OutcomeKinds) {
        const auto count =
            std::count_if(entries.begin(), entries.end(), [&](const ManifestEntry& entry) { return Is(entry, kind); });
        if (count > 0) {
            status += separator + std::to_string(count) + " " + kind.Word;
            separator = ", ";
        }
        counts += Field(kind.Key, std::to_string(count), &kind == &OutcomeKinds[std::size(OutcomeKinds) - 1]);
    }
    return Field("status", Quoted(status)) + "\n  " + Field("counts", "{" + counts + "}");
}

} // namespace

std::string UtcTimeText(int64_t secondsSince1970)
{
    using namespace std::chrono;
    const sys_seconds time{seconds(secondsSince1970)};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string ManifestJson(const ManifestHeader& header, const std::vector<ManifestEntry>& entries)
{
    const SystemFacts& facts = header.Facts;
    std::string json =
        "{\n  " + Field("product", Quoted("K4 support dashboard")) + Field("version", Quoted(K4_PRODUCT_VERSION)) +
        "\n  " + Field("redaction", Quoted(header.Redaction)) + "\n  " + Field("created", Quoted(header.Created)) +
        Field("practiceCode", Quoted(facts.FPracticeCode)) + "\n  " + Field("computer", Quoted(facts.FComputerName)) +
        Field("operatingSystem", Quoted(facts.FOperatingSystem)) + "\n  " +
        Field("limits", "{" + Field("fileBytes", std::to_string(header.FileLimit)) +
                            Field("bundleBytes", std::to_string(header.BundleLimit), true) + "}") +
        "\n  " + Field("options", "{" + Field("obfuscate", header.Obfuscate ? "true" : "false", true) + "}") + "\n  " +
        StatusAndCounts(entries) + "\n  \"items\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ManifestEntry& entry = entries[i];
        json += std::string(i == 0 ? "" : ",") + "\n    {" + Field("name", Quoted(entry.Name)) +
                Field("source", Quoted(entry.Source)) +
                Field("originalName", entry.OriginalName.empty() ? "null" : Quoted(entry.OriginalName)) +
                Field("size", Number(entry.Size)) + Field("sourceSize", Number(entry.SourceSize)) +
                Field("modified", entry.Modified ? Quoted(UtcTimeText(*entry.Modified)) : "null") +
                Field("sha256", entry.Sha256.empty() ? "null" : Quoted(entry.Sha256)) +
                Field("outcome", Quoted(entry.Outcome), true) + "}";
    }
    return json + "\n  ]\n}\n";
}

} // namespace k4
