// The print-server configuration library (QLBIDISS.dll in the system directory) bound for
// one call of the print-server pull, and what the lower layers ask of the pull: whether it
// is enabled, the printer's pull state, and a printer-data value copied from the server.
#pragma once
#include "zunt/api/print_server_interface.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// One pull's binding of the library and what the library hands back, zero-filled at the
// start and owned by the calling function.
struct ServerLibraryState {
    QLRegFileGetSizeFn regFileGetSize;
    QLUnusedFn regFileGetData;
    QLGetPrinterDataFn getPrinterData;
    QLGetPrinterDataSizeFn getPrinterDataSize;
    QLDevmodeFn devmode;
    QLDevmodeSizeFn devmodeSize;
    QLSetDevmodeFn setDevmode;
    QLUnusedFn saveDevmodeClear;
    QLGetDataFileFn getDataFile;
    QLPrintConfigDisConnectFn disconnect;
    QLUnusedFn connect;
    QLPrintConfigConnectExFn connectEx;
    QLSaveInformationClearFn saveInformationClear;
    QLClientOSTypeFn clientOsType;
    QLGetServerTypeFn getServerType;
    HMODULE module;
    std::uint8_t serverType;
    WCHAR serverPrinter[kServerPrinterNameChars];
    char serverPrinterNarrow[kServerPrinterNameChars];
    BYTE serverInformation[kServerInformationBytes];
    BYTE connectionInformation[kServerConnectionBytes];
    void* connection;
    OSVERSIONINFOW reportedVersion;
    char narrowPath[2][260];
    WCHAR widePath[2][260];
};

// The library's path: the system directory + "\QLBIDISS.dll". False when it does not fit.
bool SrvGetLibraryPath(WCHAR* buffer, std::uint32_t capacity);
// The state loaded: the library from the system directory with all fifteen entries (a
// missing one fails the load and frees the library). False leaves nothing loaded.
bool SrvLoadLibrary(ServerLibraryState* state);
// Frees the library (when loaded) and clears the entries.
void SrvUnloadLibrary(ServerLibraryState* state);
// A zero-filled state freed with its library at the end of a scope.
struct ServerLibraryScope {
    ServerLibraryScope();
    ~ServerLibraryScope();
    ServerLibraryScope(const ServerLibraryScope&) = delete;
    ServerLibraryScope& operator=(const ServerLibraryScope&) = delete;
    ServerLibraryState* get() const { return state; }
    ServerLibraryState* state;  // null when there was no memory
};
// The server type QLGetServerType answers for the context's printer (filling the state's
// server printer name, its narrow form and the server information).
std::uint8_t SrvAskServerType(ServerLibraryState* state, DriverContext* ctx);

// HKLM "Software\TAVIK\Norv Printer Driver" "QLBIDI_FLG" is 1 and the library file exists.
bool SrvIsPullEnabled(DriverContext* ctx);
// 0: not a terminal server or the pull is not enabled; 1: printer data "TervadConnection"
// reads 1 (the printer was pulled); 2: it may be pulled.
std::int32_t SrvGetPullState(DriverContext* ctx);

// The server printer's printer-data value `name` (its "PrinterDriverData" key) through the
// state's connection, when it has exactly `expectedSize` bytes: stored locally with
// SetPrinterDataW as `registryType`, copied to `out`, its type and size reported; 1. Any
// other outcome stores nothing and gives 0.
int SrvCopyServerPrinterData(HANDLE hPrinter, const WCHAR* name, DWORD* type, void* out, DWORD expectedSize,
                             DWORD* outSize, DWORD registryType, void* serverState);
