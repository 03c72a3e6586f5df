#include "support/FileCollection.h"

#include "framework/QTMLib.h"
#include "framework/QTXLogging.h"
#include "platform/CollectedFile.h"
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/FolderSearch.h"
#include "platform/Format.h"
#include "platform/PrivateOutput.h"
#include "support/SupportReport.h"

namespace k4 {

namespace {

const char* const StoreTexts[] = {"reportEvents.xml", "delta.xml", "indexSnapshot.xml"};
const char* const LogPatterns[] = {"*.elf", "*.log", "*.csl"};

void WriteStoreTexts(const std::vector<CollectedItem>& items, const std::string& folder)
{
    const auto store = CoQTMLib::Create();
    store->Initialise(0);
    for (const CollectedItem& item : items) {
        if (item.StoreText)
            WriteTextFile(store->ReadText(item.Name), FormatPath("%s\\%s", {folder, item.Name}));
    }
}

// The client's own files are copied in-process, never through a command line;
// a missing source is no news to the user, as before.
void Copy(const CollectedItem& item, const std::string& folder)
{
    try {
        if (const auto file = platform::CollectedFile::Open(item.Folder, item.Name))
            platform::CopyToPrivateFile(*file, folder, item.Name);
    } catch (const EInOutError& e) {
        LogFmt("File collection: %s", {e.Message()}, LogLevel::Warning);
    } catch (const EFOpenError& e) {
        LogFmt("File collection: %s", {e.Message()}, LogLevel::Warning);
    }
}

} // namespace

std::string CollectedItem::Source() const
{
    return StoreText ? "QTM store text " + Name : FormatPath("%s\\%s", {Folder, Name});
}

std::vector<CollectedItem> CollectionItems()
{
    std::vector<CollectedItem> items;
    for (const char* name : StoreTexts)
        items.push_back({true, "", name, std::string("store/") + name});
    const std::string programFiles = platform::GetEnv("ProgramFiles");
    items.push_back(
        {false, FormatPath("%s\\Duvoroduzo\\K4\\Client\\Queue", {programFiles}), "index.xml", "queue/index.xml"});
    const std::string client = FormatPath("%s\\DuvoroDuzo\\K4\\Client", {programFiles});
    const platform::FolderListing listing(client);
    for (const char* pattern : LogPatterns) {
        for (const std::string& file : listing.Find(pattern))
            items.push_back({false, client, file, "client-logs/" + file});
    }
    return items;
}

void WriteTextFile(std::string_view text, const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
    platform::ReplacePrivateFile(folder, path.substr(cut + 1), [&](const platform::ContentSink& sink) { sink(text); });
}

std::string CollectFiles()
{
    std::string folder = CollectionFolder();
    const std::vector<CollectedItem> items = CollectionItems();
    WriteStoreTexts(items, folder);
    for (const CollectedItem& item : items) {
        if (!item.StoreText)
            Copy(item, folder);
    }
    return folder;
}

} // namespace k4
