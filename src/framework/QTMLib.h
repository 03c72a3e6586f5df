#pragma once
// The practice client's store of named texts. The stand-in keeps each item as a
// file in the store folder: Folder of section Store in %WinDir%\QTMClient.INI,
// by default the folder QTMStore beside that file.
#include "platform/FileContent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace k4 {

// An item holds a practice's whole queue or rules: 50,000 queued jobs take some
// 26 MiB. Larger items are refused as broken.
constexpr std::size_t MaxItemSize = 128 * 1024 * 1024;

class IQTMLib {
public:
    virtual ~IQTMLib() = default;
    virtual void Initialise(int32_t flags) = 0;
    // Empty text for an item never written or written empty.
    virtual std::string ReadText(std::string_view name) = 0;
    // Replaces the item's text atomically; the result is not read by callers.
    virtual int32_t WriteText(std::string_view name, std::string_view text) = 0;
    // Holds off every other caller, in any process, that guards the same item
    // until the guard is destroyed, so that a read of the item and the write
    // that depends on it are one step. Waits while another holds it.
    virtual std::unique_ptr<platform::FileUpdateLock> GuardItem(std::string_view name) = 0;
};

// Creates the component. Raises EOleSysError when it is not installed (the
// store folder does not exist). Item names that are not plain file names raise
// EQTXException.
class CoQTMLib {
public:
    static std::unique_ptr<IQTMLib> Create();
};

// The store folder the component uses.
std::string QTMStoreFolder();
// Whether the component is installed: its store folder exists.
bool QTMStoreInstalled();

} // namespace k4
