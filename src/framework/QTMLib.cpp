#include "framework/QTMLib.h"

#include "framework/QTXExceptions.h"
#include "platform/Environment.h"
#include "platform/FileContent.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cctype>

namespace k4 {

namespace {

bool IsAbsolute(std::string_view path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Items are files directly in the store folder: a name that could reach
// anywhere else is refused.
void CheckItemName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        throw EQTXException("Invalid item name '" + std::string(name) + "'");
}

class QTMStore : public IQTMLib {
public:
    explicit QTMStore(std::string folder) : folder_(std::move(folder)) {}

    void Initialise(int32_t) override { initialised_ = true; }

    std::string ReadText(std::string_view name) override
    {
        const std::string path = ItemPath(name);
        if (!platform::FileExists(path) && !platform::DirectoryExists(path))
            return {};
        return platform::ReadWholeFile(path, MaxItemSize);
    }

    int32_t WriteText(std::string_view name, std::string_view text) override
    {
        platform::WriteFileAtomically(ItemPath(name), text);
        return 0;
    }

    std::unique_ptr<platform::FileUpdateLock> GuardItem(std::string_view name) override
    {
        return std::make_unique<platform::FileUpdateLock>(ItemPath(name));
    }

private:
    std::string ItemPath(std::string_view name) const
    {
        K4_ASSERT(initialised_);
        CheckItemName(name);
        const std::string path = folder_ + platform::NativeSeparator() + std::string(name);
        return platform::ResolvePath(path).string();
    }

    std::string folder_;
    bool initialised_ = false;
};

} // namespace

std::string QTMStoreFolder()
{
    const std::string iniPath = FormatPath("%s\\QTMClient.INI", {platform::GetEnv("WinDir")});
    const std::string configured = platform::IniFile(iniPath).ReadString("Store", "Folder", "");
    const std::string folder = configured.empty() ? "QTMStore" : configured;
    if (IsAbsolute(folder))
        return platform::ResolvePath(folder).string();
    const std::string iniFolder = platform::ResolvePath(iniPath).parent_path().string();
    return platform::ResolvePath(iniFolder + platform::NativeSeparator() + folder).string();
}

bool QTMStoreInstalled()
{
    return platform::DirectoryExists(QTMStoreFolder());
}

std::unique_ptr<IQTMLib> CoQTMLib::Create()
{
    const std::string folder = QTMStoreFolder();
    if (!platform::DirectoryExists(folder))
        throw EOleSysError("The QTM library component is not installed: store folder " + folder +
                           " not found. Install the practice client, or set [Store] Folder in " +
                           FormatPath("%s\\QTMClient.INI", {platform::GetEnv("WinDir")}) + " to its store folder");
    return std::make_unique<QTMStore>(folder);
}

} // namespace k4
