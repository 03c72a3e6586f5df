#include "support/FileCollection.h"

#include "framework/QTMLib.h"
#include "framework/QTXLogging.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/FolderSearch.h"
#include "platform/Format.h"
#include "support/SupportReport.h"

namespace k4 {

namespace {

const char* const StoreTexts[] = {"reportEvents.xml", "delta.xml", "indexSnapshot.xml"};
const char* const LogPatterns[] = {"*.elf", "*.log", "*.csl"};

void WriteStoreTexts(const std::string& folder)
{
    const auto store = CoQTMLib::Create();
    store->Initialise(0);
    for (const char* name : StoreTexts)
        WriteTextFile(store->ReadText(name), FormatPath("%s\\%s", {folder, name}));
}

// The client's own files are copied in-process, never through a command line;
// a missing source is no news to the user, as before.
void Copy(const std::string& source, const std::string& folder, const std::string& name)
{
    try {
        platform::CopyFileAtomically(source, FormatPath("%s\\%s", {folder, name}));
    } catch (const EInOutError& e) {
        LogFmt("File collection: %s", {e.Message()}, LogLevel::Warning);
    } catch (const EFOpenError&) {
    }
}

void CopyClientFiles(const std::string& folder)
{
    const std::string programFiles = platform::GetEnv("ProgramFiles");
    Copy(FormatPath("%s\\Duvoroduzo\\K4\\Client\\Queue\\index.xml", {programFiles}), folder, "index.xml");
    const std::string client = FormatPath("%s\\DuvoroDuzo\\K4\\Client", {programFiles});
    for (const char* pattern : LogPatterns) {
        for (const platform::SearchRec& file : platform::FindFiles(FormatPath("%s\\%s", {client, pattern})))
            Copy(FormatPath("%s\\%s", {client, file.Name}), folder, file.Name);
    }
}

} // namespace

void WriteTextFile(std::string_view text, const std::string& path)
{
    platform::WriteFileAtomically(path, text);
}

std::string CollectFiles()
{
    const std::string folder = CollectionFolder();
    WriteStoreTexts(folder);
    CopyClientFiles(folder);
    platform::Desktop().Open(folder);
    return folder;
}

} // namespace k4
