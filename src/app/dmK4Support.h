#pragma once
// The data module: the four result data sets, each the data source its views
// and the detail windows bind to.
#include "app/DataSet.h"

namespace k4 {

class TdataK4Support {
public:
    TdataK4Support();
    TDataSet cdsHealthCheck;
    TDataSet cdsEvents;
    TDataSet cdsTasks;
    TDataSet cdsLogging;
};

// Recomputes a worst-result-per-group index from a data set.
class TVariantIndex;
void UpdateGroupResults(TDataSet& data, std::string_view groupField,
                        std::string_view resultField, TVariantIndex& index);

} // namespace k4
