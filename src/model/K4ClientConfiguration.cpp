/*
 * Builds the client's folder and file paths from the ProgramFiles environment variable and the
 * client settings file, opening that file anew on each read. KeyFileLookup takes the keys folder
 * once on construction and answers each key from its FolderLookup.
 */
#include "model/K4ClientConfiguration.h"

#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace k4 {

namespace {

const char* const SettingsSection = "Settings";

std::string ProgramFiles()
{
    return platform::GetEnv("ProgramFiles");
}

platform::IniFile ClientSettings()
{
    return platform::IniFile(K4ClientIniPath());
}

// A target key names a file in the keys folder and nothing else: a key with a
// separator or drive colon would reach outside it.
bool IsPlainKey(std::string_view targetKey)
{
    return targetKey.find_first_of("\\/:") == std::string_view::npos;
}

} // namespace

std::string K4ClientIniPath()
{
    return FormatPath("%s\\DuvoroDuzo\\K4Client.INI", {ProgramFiles()});
}

std::string K4ClientFolder()
{
    // A non-empty K4Folder setting replaces the default folder: D:\K4 gives D:\K4\client.
    const std::string k4Folder = ClientSettings().ReadString(SettingsSection, "K4Folder", "");
    if (!k4Folder.empty())
        return FormatPath("%s\\client", {k4Folder});
    return FormatPath("%s\\DuvoroDuzo\\K4\\Client", {ProgramFiles()});
}

std::string K4QueueFolder()
{
    return FormatPath("%s\\%s", {K4ClientFolder(), "Queue"});
}

std::string K4KeysFolder()
{
    return FormatPath("%s\\%s", {K4ClientFolder(), "Keys"});
}

std::string K4QueueIndexPath()
{
    return FormatPath("%s\\%s", {K4QueueFolder(), "index.xml"});
}

int32_t K4BlockSize()
{
    // 400 when the settings file has no BlockSize.
    return ClientSettings().ReadInteger(SettingsSection, "BlockSize", 400);
}

std::string FindKeyFile(std::string_view targetKey)
{
    return KeyFileLookup().Find(targetKey);
}

KeyFileLookup::KeyFileLookup() : folder_(K4KeysFolder()), files_(folder_) {}

std::string KeyFileLookup::Find(std::string_view targetKey)
{
    // The path is built before the check so that the error names it; key abc gives the keys folder
    // plus \abc.pub.
    std::string path = FormatPath("%s\\%s.pub", {folder_, targetKey});
    if (!Exists(targetKey))
        throw EFOpenError(Format("Key file not found [%s]", {path}));
    return path;
}

bool KeyFileLookup::Exists(std::string_view targetKey)
{
    // A key that is not plain fails without any lookup.
    return IsPlainKey(targetKey) && files_.FileExists(std::string(targetKey) + ".pub");
}

} // namespace k4
