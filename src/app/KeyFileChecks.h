#pragma once
// The key rows of the Configuration page: one per target key of the report
// event rules, present or missing.
#include "events/ReportRule.h"
#include "framework/QTXCollections.h"
#include "model/DataSet.h"

namespace k4 {

// Adds one "Keys" row to cdsHealthCheck per distinct target key, in document
// order. Keys compare trimmed and case-sensitively. A missing key file is a
// row; any other error passes on.
void CheckKeyFiles(DataSet& cdsHealthCheck);
// The same from rules already read (the check run reads them once).
void CheckKeyFiles(DataSet& cdsHealthCheck, const TOwnerList<TReportRule>& rules);

} // namespace k4
