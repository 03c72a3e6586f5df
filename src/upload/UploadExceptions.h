#pragma once
// What the upload worker raises when the service refuses a block or the file.
#include "framework/QTXExceptions.h"

namespace k4 {

K4_DECLARE_EXCEPTION(EK4Failure_SendFileBlock, EQTXException)
K4_DECLARE_EXCEPTION(EK4InvalidBlock, EK4Failure_SendFileBlock)
K4_DECLARE_EXCEPTION(EK4Failure_PostFile, EQTXException)

} // namespace k4
