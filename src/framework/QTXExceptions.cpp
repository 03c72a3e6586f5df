#include "framework/QTXExceptions.h"
