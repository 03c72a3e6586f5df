#include "app/BundleContents.h"

#include "checks/PracticeStatus.h"
#include "framework/QTXLogging.h"
#include "model/K4ClientConfiguration.h"
#include "platform/CollectedFile.h"
#include "platform/Exceptions.h"
#include "platform/FolderSearch.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/SystemPrimitives.h"
#include "support/BundleManifest.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace k4 {

namespace {

CollectedItem FileItem(const std::string& path, const std::string& bundleFolder)
{
    const std::size_t cut = path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return {false, cut == std::string::npos ? "." : path.substr(0, cut), name, bundleFolder + name};
}

// One line per file: name, size in bytes, time (UTC); what could not be looked
// at says why. Never a byte of the files.
std::string Listing(const std::string& folder)
{
    std::vector<std::string> names = platform::FileNamesIn(folder);
    std::sort(names.begin(), names.end());
    std::string text = "# " + folder + "\n# name\tbytes\tmodified\n";
    for (const std::string& name : names) {
        try {
            if (const auto file = platform::CollectedFile::Open(folder, name))
                text +=
                    name + "\t" + std::to_string(file->Size()) + "\t" + UtcTimeText(file->ModifiedUnixTime()) + "\n";
        } catch (const Exception& e) {
            text += name + "\t-\t-\t" + e.Message() + "\n";
        }
    }
    return names.empty() ? text + "# no files\n" : text;
}

std::string TimeZone()
{
    const std::tm local = platform::LocalTime(std::time(nullptr));
    char text[64] = {};
    std::strftime(text, sizeof text, "%Z (UTC%z)", &local);
    return text;
}

std::string FreeSpace(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(platform::ResolvePath(folder), ec);
    if (ec)
        return "unknown (" + ec.message() + ")";
    return std::to_string(space.available / (1024 * 1024)) + " MiB free of " +
           std::to_string(space.capacity / (1024 * 1024)) + " MiB";
}

std::string Facts(const SystemFacts& facts)
{
    const std::string client = K4ClientFolder();
    return "Operating system: " + facts.FOperatingSystem + " (" + platform::OperatingSystemVersion() + ")\n" +
           "Time zone: " + TimeZone() + "\n" + "Free space on the client's drive: " + FreeSpace(client) + " (" +
           client + ")\n" + "Practice code: " + facts.FPracticeCode + "\n" +
           "Clinical system: " + facts.FClinicalSystem + "\n" + "Computer: " + facts.FComputerName + "\n" +
           "User: " + facts.FUserName + "\n" +
           "Running processes the checks look for: see the process rows of report.xml\n";
}

} // namespace

std::vector<CollectedItem> SettingsFiles(const std::string& checksFile)
{
    std::vector<CollectedItem> items;
    for (const std::string& path :
         {K4ClientIniPath(), PracticeSettingsPath(), LoggingSettingsPath(), ClinicalSettingsPath(), checksFile})
        items.push_back(FileItem(path, "settings/"));
    items.push_back(FileItem(TextLogPath(), "dashboard/"));
    return items;
}

std::vector<std::pair<std::string, std::string>> BundleTexts(const SystemFacts& facts)
{
    return {{"listings/Keys.txt", Listing(K4KeysFolder())},
            {"listings/Queue.txt", Listing(K4QueueFolder())},
            {"facts.txt", Facts(facts)}};
}

std::vector<std::pair<std::string, std::string>> PseudonymsFor(const SystemFacts& facts)
{
    std::vector<std::pair<std::string, std::string>> pseudonyms;
    const std::pair<const std::string*, const char*> names[] = {
        {&facts.FPracticeCode, "PRACTICE-1"}, {&facts.FComputerName, "COMPUTER-1"}, {&facts.FUserName, "USER-1"}};
    for (const auto& [name, pseudonym] : names) {
        if (!name->empty())
            pseudonyms.emplace_back(*name, pseudonym);
    }
    return pseudonyms;
}

} // namespace k4
