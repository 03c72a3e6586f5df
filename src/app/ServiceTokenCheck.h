#pragma once
// The service token file's row of the Configuration page: shown only when the
// file is there but cannot be used, so that the cause is seen before an upload
// is refused for it.
#include "model/DataSet.h"

namespace k4 {

// Adds a "Service" Problem row naming the token file and why it is refused
// (with how to fix it, never the value) when the file exists and cannot be
// used; adds nothing when it can be used or when there is none.
void CheckServiceToken(DataSet& cdsHealthCheck);

} // namespace k4
