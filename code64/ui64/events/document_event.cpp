// DrvDocumentEvent: the per-user settings check around a job, and the job strings that
// the graphics library writes into the job header, sent at the start of each document.
#include "core/handle_owners.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "storage/driver_keys.h"
#include "storage/printer_paths.h"
#include "zunt/api/job_string_table.h"

#include "gdi/wingdi.h"
#include "modules/resources.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kPathChars = 260;

// The help file's leaf with its extension made "dll", or empty: a name with a folder, a
// drive or a stream in it names no string library of the driver directory.
std::u16string StringLibraryLeaf(const WCHAR* helpFile) {
    std::u16string leaf(helpFile);
    if (leaf.empty() || leaf.find_first_of(u"\\/:") != std::u16string::npos || leaf == u"." || leaf == u"..")
        return {};
    const std::size_t dot = leaf.rfind(u'.');
    return dot == std::u16string::npos ? u"dll" : leaf.substr(0, dot + 1) + u"dll";
}

}  // namespace

// The string library named like the printer's help file, in its driver directory, loaded
// as resources only (its code never runs) on first need and kept in the slot.
HMODULE UiLoadHelpStringModule(HANDLE hPrinter, HMODULE* slot) {
    if (*slot) return *slot;
    std::array<WCHAR, kPathChars + 1> directory{};
    std::array<WCHAR, kPathChars + 1> help{};
    if (!CtxQueryDriverDirectory(hPrinter, directory.data(), directory.size()) ||
        !PrnGetHelpFileNameOfHandle(help.data(), static_cast<std::uint32_t>(help.size()), hPrinter))
        return nullptr;
    const std::u16string leaf = StringLibraryLeaf(help.data());
    const std::u16string path = std::u16string(directory.data()) + leaf;
    if (leaf.empty() || path.size() > kPathChars) return nullptr;
    *slot = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return *slot;
}

void UiLoadJobString(HANDLE hPrinter, HMODULE* slot, std::uint16_t id, WCHAR* text) {
    text[0] = 0;
    if (HMODULE library = UiLoadHelpStringModule(hPrinter, slot))
        LoadStringW(library, id, text, static_cast<int>(kJobStringChars));
    text[kJobStringChars - 1] = 0;
}

void UiFreeModule(HMODULE module) {
    if (module) FreeLibrary(module);
}

void UiSendJobStrings(HANDLE hPrinter, HDC dc) {
    JobStringTable table = JobStringsEmpty();  // each send fills its own copy
    HMODULE slot = nullptr;
    for (JobStringRow& row : table.rows) {
        if (row.key == 0) break;
        UiLoadJobString(hPrinter, &slot, row.stringId, row.text);
    }
    // A graphics library that does not know the escape changes nothing.
    ExtEscape(dc, kEscSetJobStrings, static_cast<int>(sizeof table), reinterpret_cast<LPCSTR>(&table), 0, nullptr);
    UiFreeModule(slot);
}

INT UiDocumentEvent(HANDLE hPrinter, HDC dc, INT escape, ULONG, PVOID, ULONG, PVOID) {
    switch (static_cast<std::uint16_t>(escape)) {
    case 0: return DOCUMENTEVENT_UNSUPPORTED;
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_STARTDOCPOST: return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
        InstCheckUserMigration(hPrinter);  // its answer does not hold the job back
        UiSendJobStrings(hPrinter, dc);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE: InstCheckUserMigration(hPrinter); return DOCUMENTEVENT_SUCCESS;
    default: return DOCUMENTEVENT_UNSUPPORTED;
    }
}
