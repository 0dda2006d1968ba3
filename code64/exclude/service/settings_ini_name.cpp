/*
 * Turns an ANSI printer name into the ANSI path of its settings INI. The name is widened to open
 * the printer, the open printer decides between the per-user and the machine path, and the path is
 * converted back for the shared answer helper.
 */
#include "service/settings_ini_name.h"

#include "core/handle_owners.h"
#include "service/query_answers.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include <cstring>

std::int32_t ExcQueryIniFileName(const char* printerName, std::int32_t size, void* buffer, std::int32_t* length) {
    if (length) *length = 0;
    WCHAR name[MAX_PATH] = {};
    // A name too long for the buffer is refused, never cut: a cut name could be another
    // printer's.
    if (!printerName || MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, MAX_PATH) == 0)
        return kExcReadFailed;
    ScopedPrinter printer;
    if (!OpenPrinterW(name, printer.receive(), nullptr) || !printer) return kExcReadFailed;
    WCHAR path[kPathCapacity] = {};
    const std::uint32_t perUser = SysIsTerminalServer(printer.get()) ? 1 : 0;
    if (!CtxBuildSettingsIniPath(path, kPathCapacity, perUser, printer.get())) return kExcReadFailed;
    char ansi[MAX_PATH] = {};
    // An empty path skips the conversion and ends as an empty answer; a path needing more than
    // MAX_PATH bytes with its NUL fails.
    if (path[0] && WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, MAX_PATH, nullptr, nullptr) <= 0) return kExcReadFailed;
    const std::size_t n = std::strlen(ansi);
    return ExcAnswerBytes(ansi, n ? static_cast<std::int32_t>(n + 1) : 0, size, buffer, length);
}
