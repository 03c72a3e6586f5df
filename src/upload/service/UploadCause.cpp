#include "upload/service/UploadCause.h"

#include "upload/UploadExceptions.h"
#include "upload/service/ROExceptions.h"

namespace k4 {

std::string PlainUploadCause(const std::exception& cause)
{
    std::string message = cause.what();
    if (dynamic_cast<const EROConnectError*>(&cause))
        return message; // already "Cannot connect to …: connection refused"
    if (dynamic_cast<const EROInvalidStream*>(&cause))
        return "The service answered something that is not a K4 message";
    if (dynamic_cast<const EROException*>(&cause)) {
        // The service's own refusal of the token arrives as its error reply.
        if (message.find("Invalid access token") != std::string::npos)
            return "The service refused the access token";
        return "The service call failed: " + message;
    }
    if (dynamic_cast<const EK4InvalidBlock*>(&cause))
        return "The service asked for the upload to start again";
    if (dynamic_cast<const EK4Failure_SendFileBlock*>(&cause))
        return "The service could not store a block of the file";
    if (dynamic_cast<const EK4Failure_PostFile*>(&cause))
        return "The service could not complete the upload";
    return message;
}

} // namespace k4
