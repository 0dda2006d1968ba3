// The print spooler's interface.
#pragma once
#include "spooler/winspool.h"
#include "windows.h"
