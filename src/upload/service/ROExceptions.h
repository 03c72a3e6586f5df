#pragma once
// The errors of the service transport: the remoting platform's base class for
// transport failures and error replies, and its descendant for a reply that is
// not a well-formed message.
#include "platform/Exceptions.h"

namespace k4 {

K4_DECLARE_EXCEPTION(EROException, Exception)
K4_DECLARE_EXCEPTION(EROInvalidStream, EROException)
// The service could not be reached at all; its message says why in plain words.
K4_DECLARE_EXCEPTION(EROConnectError, EROException)

} // namespace k4
