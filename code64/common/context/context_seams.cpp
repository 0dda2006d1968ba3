#include "context/context_seams.h"

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"

#include "winspool.h"

#include <cstddef>
#include <cstring>
#include <iterator>

void BidiApplyDefaultTrays(DriverContext*) {}
int BidiIsTrayOverridden(DriverContext*) { return 0; }
void BidiMarkTrayOverride(DriverContext*) {}
int BidiQueryThroughHooks(DriverContext*, void*) { return 0; }
int BidiRefreshForDocumentSheets(DriverContext*, void*) { return 0; }

int BidiCanWritePrinterData(DriverContext* ctx) {
    if (!ctx) return 0;
    std::uint32_t flag = 0;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"BidiFlag";
    if (GetPrinterDataW(ctx->hPrinter, name, &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed) !=
        ERROR_SUCCESS)
        return 0;
    return SetPrinterDataW(ctx->hPrinter, name, type, reinterpret_cast<BYTE*>(&flag), needed) == ERROR_SUCCESS;
}

int SrvCopyServerPrinterData(HANDLE, const WCHAR*, DWORD*, void*, DWORD, DWORD*, DWORD, void*) { return 0; }
