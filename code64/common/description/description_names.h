// Names that the compiled printer description of a context declares.
#pragma once

#include "base/wintypes.h"

struct DriverContext;

// The language resource library name of the description (UIResDLLName), or an empty
// text when the context has no description or the description names none.
const WCHAR* DescGetUiResDllName(const DriverContext* ctx);
