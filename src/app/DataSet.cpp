#include "app/DataSet.h"
