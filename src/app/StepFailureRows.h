#pragma once
// The Problem row that takes the place of a fill step's missing rows: what
// could not be checked, why, and what the user can do about it.
#include "app/Dashboard.h"

namespace k4 {

// The failure of the exception being handled in a step that fills dataSet,
// logged as the error report logs an error.
StepFailure CaughtStepFailure(const void* sender, DataSetId dataSet);

// Adds the failure's Problem row to its data set.
void AddStepFailureRow(TdataK4Support& data, const StepFailure& failure);

// The key rows' stand-in when the rules cannot be read: the key files were
// not checked, and the Events page says why.
void AddKeysNotCheckedRow(DataSet& cdsHealthCheck, const std::string& why);

} // namespace k4
