#include "platform/PrivateFile.h"

#include "platform/Exceptions.h"
#include "platform/OwnerOnly_win.h"
#include "platform/Paths.h"

namespace k4::platform {

std::string ReadPrivateFile(std::string_view path, std::size_t limit)
{
    const auto refuse = [&](const std::string& reason) -> std::string {
        throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + reason);
    };
    const Handle file(OpenForReading(ResolvePath(path).wstring()));
    if (!file.Valid())
        return refuse(LastErrorText());
    // The rights of the file read, not of whatever the name points at later.
    std::string reason;
    if (!IsRegularFile(file.Get(), reason))
        return refuse(reason);
    reason = OthersMayRead(file.Get());
    if (!reason.empty())
        return refuse(reason + "; only its owner may");
    auto content = ReadToEnd(file.Get(), limit, "It is larger than " + std::to_string(limit) + " bytes", reason);
    return content ? std::move(*content) : refuse(reason);
}

} // namespace k4::platform
