// The print spooler's interface.
#pragma once
#include "windows.h"
#include "spooler/winspool.h"
