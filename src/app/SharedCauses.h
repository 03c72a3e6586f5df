#pragma once
// One cause behind several red rows: a missing key fails its key row and every
// rule that sends to it. The Problems page shows the cause once, with the
// rules that follow from it.
#include "model/dmK4Support.h"

#include <string>
#include <vector>

namespace k4 {

struct SharedCause {
    int KeyRow;                 // of cdsHealthCheck: "NAME.pub", "Missing"
    std::vector<int> EventRows; // of cdsEvents: red, led by "key NAME missing"
};

// Only causes with at least one such rule.
std::vector<SharedCause> MissingKeyCauses(const TdataK4Support& data);

} // namespace k4
