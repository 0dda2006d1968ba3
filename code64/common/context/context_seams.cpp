#include "context/context_seams.h"

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"

#include "winspool.h"

#include <cstddef>
#include <cstring>
#include <iterator>

int SrvCopyServerPrinterData(HANDLE, const WCHAR*, DWORD*, void*, DWORD, DWORD*, DWORD, void*) { return 0; }
