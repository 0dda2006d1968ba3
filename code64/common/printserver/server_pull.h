// The print-server pull: on a terminal server with the pull switched on ("QLBIDI_FLG"),
// printer initialisation takes the configuration of the server's printer once through the
// maker's library QLBIDISS.dll (storage/server_library.h): the server's device-information
// INI and settings INI with its preset and quality files, copied into the printer's folder
// of the machine data folder, and the stored items of the server printer's printer data.
// The user lists taken so are merged into each user's settings at their first printing
// preferences. The pull's entries SrvPullWithUserLists and SrvPullConfigurationOnce are
// declared with the context's feature bits (context/server_pull.h).
#pragma once
#include "storage/server_library.h"
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <string>

// The printer name with every character of " * / < > ? \ | removed; a name of 260
// characters or more stays as it is.
std::u16string SrvSanitizeName(const WCHAR* name);
// The printer's folder (machine data folder + "\" + the cleaned name); empty when the
// machine data folder cannot be found.
std::u16string SrvPrinterFolder(DriverContext* ctx);
// The fetched copy of the server's settings INI in the printer's folder (the marker INI,
// whose [tervad] "TervadFlg" is 1 after a pull and 2 after the merge); empty without one.
std::u16string SrvMarkerIniPath(DriverContext* ctx);
// The local destination of a fetched file as the library is given it:
// "%SystemDrive%\_zunt\" + the cleaned printer name + "\" + the file name.
std::u16string SrvLocalDestination(DriverContext* ctx, const WCHAR* fileName);

// For printer initialisation's other call types on a pulled printer: the server asked to
// clear what it keeps for this client (types 17 and 18; 19 as 17). TRUE when the clear
// answered 0 and the type was not 19.
bool SrvClearServerInformation(DriverContext* ctx);
// DrvConvertDevMode's default from the server: on a terminal server with the pull on, the
// server type is reported (0 when not asked); only type 18 reads the server printer's
// device mode, which must have the driver's stored size, into `out`. TRUE when it came.
bool SrvGetServerDevmode(DriverContext* ctx, DevmodeRecord* out, std::int32_t* serverType);
// The user lists fetched by the pull, merged into the context's user once: only for a
// pulled printer whose "TervadIni" is 1 and whose marker INI says "TervadFlg" = 1. The
// server's device information then goes into the local cache, "TervadIni" and "TervadFlg"
// become 2. TRUE when merged. (The caller checks the user's migration first.)
bool SrvTakeServerUserLists(DriverContext* ctx);

// While it lives, the context's printer name is the server printer's (the name of the
// section the server's files hold); the own name comes back at its end.
class SrvServerNameScope {
 public:
    SrvServerNameScope(DriverContext* ctx, const WCHAR* serverPrinter);
    ~SrvServerNameScope();
    SrvServerNameScope(const SrvServerNameScope&) = delete;
    SrvServerNameScope& operator=(const SrvServerNameScope&) = delete;

 private:
    DriverContext* ctx_;
    std::u16string own_;
};

// The steps behind them, each with the state of one bound library.
bool SrvFetchServerFiles(ServerLibraryState* state, DriverContext* ctx);
bool SrvMergeServerUserLists(ServerLibraryState* state, DriverContext* ctx);
void SrvApplyServerDeviceIni(ServerLibraryState* state, DriverContext* ctx);
