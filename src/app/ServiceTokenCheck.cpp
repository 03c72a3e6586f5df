#include "app/ServiceTokenCheck.h"

#include "checks/Requirements.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "upload/ServiceToken.h"

#include <filesystem>
#include <system_error>

namespace k4 {

void CheckServiceToken(DataSet& cdsHealthCheck)
{
    const std::string path = ServiceTokenPath();
    std::error_code unknown;
    if (!std::filesystem::exists(std::filesystem::symlink_status(platform::ResolvePath(path), unknown)))
        return;
    try {
        ReadServiceToken();
    } catch (const Exception& e) {
        ThcFileReq req;
        req.Group = "Service";
        req.Name = platform::ExtractFileName(path);
        req.Path = path;
        req.ResultText = "Cannot be used";
        req.Action = e.Message();
        req.ResultCode = 2;
        AddCheckRow(cdsHealthCheck, req);
    }
}

} // namespace k4
