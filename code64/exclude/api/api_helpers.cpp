/*
 * Supplies the steps that the exported calls build on: finding and reading the model INI, opening
 * the printer for a while, testing and converting texts and paths, looking up option nodes and
 * their values, and copying settings for a trial. Most functions take the DriverContext and read
 * or change its device mode, handles and items in place, so a trial is a copy, a change and a
 * restore that the caller must pair up. Printer access goes through ApiOpenPrinter or
 * ApiPrinterScope, which put the open handle into the context where the INI lookups find it.
 * Results follow two habits: 0 or 1 for plain tests, and -1 where a missing node or rule must stay
 * distinct from a real 0.
 */
#include "api/api_helpers.h"

#include "api/api_neighbours.h"
#include "api/api_state.h"
#include "bidi/device_query.h"
#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "core/handle_owners.h"
#include "description/option_nodes.h"
#include "devmode/api_devmode.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/name_tables.h"
#include "items/page_finders.h"
#include "jobcontrol/job_control.h"
#include "jobcontrol/job_control_library.h"
#include "language/resource_strings.h"
#include "paper/paper_items.h"
#include "printer/printer_info.h"
#include "rules/action_lists.h"
#include "rules/active_option_node.h"
#include "rules/alerts.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "rules/evaluator.h"
#include "settingsfiles/chapters.h"
#include "settingsfiles/colour_profiles.h"
#include "settingsfiles/presets.h"
#include "storage/device_info.h"
#include "storage/file_utils.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/item_actions.h"
#include "validation/value_checks.h"
#include "zunt/api/job_control_interface.h"
#include "zunt/model/model_tables.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"
#include "windows.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zunt::api {

// Each row holds a key pair, the plain item and its variants for objects 0, 1 and 2, in that
// order. Item 137 with object 1, for example, leads to 968.
const ObjectVariantRow kObjectVariantTable[17] = {
    {{0, 0}, 137, 967, 968, 969},    {{0, 0}, 133, 961, 962, 963},    {{0, 0}, 134, 964, 965, 966},
    {{0, 0}, 132, 958, 959, 960},    {{0, 0}, 163, 1043, 1059, 1075}, {{0, 0}, 138, 970, 971, 972},
    {{0, 0}, 139, 973, 974, 975},    {{0, 0}, 140, 976, 977, 978},    {{0, 0}, 141, 979, 980, 981},
    {{0, 0}, 142, 982, 983, 984},    {{0, 0}, 143, 985, 986, 987},
    // Items 138-143 have a second row for the adjustment of the other object group; the
    // lookup takes the first row, so these rows carry the same variants.
    {{1, 0}, 138, 970, 971, 972},    {{1, 0}, 139, 973, 974, 975},    {{1, 0}, 140, 976, 977, 978},
    {{1, 0}, 141, 979, 980, 981},    {{1, 0}, 142, 982, 983, 984},    {{1, 0}, 143, 985, 986, 987}};

const WatermarkColourRow kWatermarkColourTable[7] = {{0, 0, 0, 0},   {1, 255, 0, 0},   {2, 0, 255, 0},
                                                     {3, 0, 0, 255}, {4, 0, 255, 255}, {5, 255, 0, 255},
                                                     {6, 255, 255, 0}};

const std::int32_t kTraySourceTable[32] = {1, 3, 2, 256, 261, 262, 263, 0, 0, 0, 0, 0, 0, 298, 295, 296,
                                           287, 288, 289, 290, 0, 0, 0, 0, 0, 11, 0, 4, 4, 286, 0, 0};

// The result points into the constant table and must not be freed. An index outside 0-6 matches no
// row and gives null.
const WatermarkColourRow* ApiFindWatermarkColour(std::uint32_t index) {
    for (const auto& row : kWatermarkColourTable)
        if (row.index == index) return &row;
    return nullptr;
}

// --- Model INI ---------------------------------------------------------------------------------

WCHAR* ApiGetDriverDirectory(HANDLE hPrinter, WCHAR* buffer, std::size_t size) {
    // On failure the buffer keeps its old content, so a caller must put a terminator in it first,
    // as ApiGetModelIniPath does. On success it holds the driver path cut after its last
    // backslash, which stays so that a file name can be appended directly.
    if (!buffer || size == 0) return buffer;
    // The information block is global memory, and the deleter releases it on each of the early
    // returns below.
    std::unique_ptr<void, void (*)(void*)> info(PrnGetDriverInfo(hPrinter, 3), [](void* p) { GlobalFree(p); });
    if (!info) return buffer;
    const auto* di = static_cast<const DRIVER_INFO_3W*>(info.get());
    if (!di->pDriverPath) return buffer;
    std::u16string path(di->pDriverPath);
    const auto slash = path.rfind(u'\\');
    // The directory has slash + 1 characters and needs one more for the terminator. With size 10,
    // a last backslash at index 8 still fits (9 + 1), while one at index 9 is refused.
    if (slash == std::u16string::npos || slash + 1 >= size) return buffer;
    path.resize(slash + 1);
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return buffer;
}

// A model name with a drive letter is taken as a complete path; another name gets the driver
// directory in front. Callers recognise failure by an empty buffer, since the return value is the
// buffer itself in every case.
WCHAR* ApiGetModelIniPath(HANDLE hPrinter, WCHAR* buffer, std::size_t size) {
    if (!buffer || size == 0) return buffer;
    const WCHAR* name = ModelText(*CtxGetTemplate().model, kModelIniName);
    // The buffer must be empty before ApiGetDriverDirectory runs, because that function leaves it
    // alone on failure and the text is read back below.
    buffer[0] = 0;
    if (!name) return buffer;
    std::u16string path;
    if (name[0] && name[1] == u':') {
        path = name;
    } else {
        ApiGetDriverDirectory(hPrinter, buffer, size);
        path = std::u16string(buffer) + name;
    }
    // By now the buffer may hold the directory alone. It is emptied so that a caller does not take
    // the directory for the INI path.
    if (path.size() + 1 > size) {
        buffer[0] = 0;
        return buffer;
    }
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return buffer;
}

// Works from a printer name, before a context exists, and so opens and closes its own handle. The
// answer is -1 when the name cannot be converted, the printer does not open, or the section or key
// is missing.
std::int32_t ModelIniReadInt(const char* printerName, const WCHAR* section, const WCHAR* key) {
    WCHAR name[257] = {};
    if (!ApiAnsiToWide(printerName, name, 257)) return -1;
    HANDLE hPrinter = nullptr;
    OpenPrinterW(name, &hPrinter, nullptr);
    ScopedPrinter printer(hPrinter);
    WCHAR path[MAX_PATH + 1] = {};
    ApiGetModelIniPath(hPrinter, path, MAX_PATH + 1);
    // The handle served only to find the driver directory, so it is closed before the INI file is
    // read.
    printer.reset();
    // A printer that does not open leaves the bare name, which names no file.
    if (!path[0] || !hPrinter) return -1;
    return static_cast<std::int32_t>(GetPrivateProfileIntW(section, key, -1, path));
}

// ZUNTDrvCheckAPIVer turns the -1 of a missing entry into version 3, so the difference between
// "missing" and 0 must survive here.
std::int32_t ApiGetModelApiVersion(const char* printerName) {
    return ModelIniReadInt(printerName, u"ZUNTAPI", u"ZUNTAPIVer");
}

// Uses the caller's handle and leaves it open. Unlike ModelIniReadInt, a missing file or key reads
// as 0 and cannot be told from a stored 0.
std::int32_t ApiReadModelIniInt(HANDLE hPrinter, const WCHAR* section, const WCHAR* key) {
    WCHAR path[MAX_PATH + 1] = {};
    ApiGetModelIniPath(hPrinter, path, MAX_PATH + 1);
    if (!path[0]) return 0;
    return static_cast<std::int32_t>(GetPrivateProfileIntW(section, key, 0, path));
}

// One common bit is enough: an entry of 6 with mask 2 gives 1, with mask 8 it gives 0. A missing
// entry reads as 0 and so offers no function. The lookup uses ctx->hPrinter, which ZUNTDrvEnable
// leaves null and ApiPrinterScope fills in for its lifetime.
int ApiFuncBits(DriverContext* ctx, std::uint32_t mask) {
    if (!ctx) return 0;
    const auto bits = static_cast<std::uint32_t>(ApiReadModelIniInt(ctx->hPrinter, u"ZUNTAPI", u"ZUNTAPIFunc1"));
    return (bits & mask) ? 1 : 0;
}

// --- Printer handle ------------------------------------------------------------------------------

int ApiOpenPrinter(DriverContext* ctx, HANDLE* out, PRINTER_DEFAULTSW* defaults) {
    // Cleared before the other tests, so a failed call leaves the caller with null and not with an
    // old handle.
    if (out) *out = nullptr;
    if (!ctx || !ctx->work || !ctx->work->printerName[0] || !out) return 0;
    HANDLE h = nullptr;
    if (!OpenPrinterW(ctx->work->printerName, &h, defaults) || !h) return 0;
    *out = h;
    // Both context fields share one handle, so it must be closed once, not once per field. On
    // failure neither field has been touched.
    ctx->hPrinter = h;
    ctx->hDescriptionPrinter = h;
    return 1;
}

// Closes the handle without clearing the context fields that may still hold it. ApiPrinterScope
// puts the earlier handles back itself; a direct caller has to see to that.
void ApiClosePrinter(DriverContext*, HANDLE hPrinter) {
    if (hPrinter) ClosePrinter(hPrinter);
}

// The earlier handles are saved before the open overwrites them, which is what lets scopes nest. A
// failed open leaves handle_ null, and the destructor then does nothing.
ApiPrinterScope::ApiPrinterScope(DriverContext* ctx, PRINTER_DEFAULTSW* defaults) : ctx_(ctx) {
    if (ctx_) {
        savedFirst_ = ctx_->hPrinter;
        savedSecond_ = ctx_->hDescriptionPrinter;
    }
    ApiOpenPrinter(ctx_, &handle_, defaults);
}

// A second attempt after a failed open, for instance with other access rights. If the scope
// already holds a handle, that handle stays and the new defaults are ignored. The handles saved by
// the constructor remain right, because a failed open does not change the context.
bool ApiPrinterScope::Reopen(PRINTER_DEFAULTSW* defaults) {
    if (handle_) return true;
    return ApiOpenPrinter(ctx_, &handle_, defaults) != 0;
}

ApiPrinterScope::~ApiPrinterScope() {
    // Without a handle the context was never changed, so there is nothing to restore. The test
    // also covers a null context, for which no open can succeed.
    if (!handle_) return;
    ApiClosePrinter(ctx_, handle_);
    // The closed handle never stays in the context: a nested call's close puts back the
    // handle of the call around it.
    ctx_->hPrinter = savedFirst_;
    ctx_->hDescriptionPrinter = savedSecond_;
}

// --- Texts -----------------------------------------------------------------------------------------

int ApiCheckPathChars(const char* text, bool allowBackslash) {
    // Null is refused, but an empty text passes, since the loop finds nothing to object to.
    // Callers that need a name must test for that themselves.
    if (!text) return 0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The second byte of a double-byte character can have the value of a backslash or a bar,
        // so the pair is stepped over as a whole.
        if (IsDBCSLeadByte(c)) {
            // A lead byte at the very end has no partner. Stepping over it as a pair would carry
            // the pointer past the terminator.
            if (!p[1]) break;
            ++p;
            continue;
        }
        if (std::strchr("/:;,*?\"<>|", c) || (c == '\\' && !allowBackslash)) return 0;
    }
    return 1;
}

int ApiIsValidFileName(const char* text) { return ApiCheckPathChars(text, false); }

int ApiIsValidPathChars(const char* text) {
    if (!text) return 0;
    // The colon is among the refused characters, so the one after a drive letter is skipped first:
    // "C:\a" is tested as "\a". A colon further on still makes the path fail.
    if (std::strlen(text) > 1 && text[1] == ':') text += 2;
    return ApiCheckPathChars(text, true);
}

// The last backslash outside double-byte characters.
static const char* LastBackslash(const char* text) {
    // A plain strrchr could stop on the second byte of a double-byte character, and the path would
    // then be split in the middle of that character.
    const char* found = nullptr;
    for (const char* p = text; *p; ++p) {
        if (IsDBCSLeadByte(static_cast<unsigned char>(*p))) {
            if (!p[1]) break;
            ++p;
        } else if (*p == '\\') {
            found = p;
        }
    }
    return found;
}

// The result points into the given text. Without a backslash it is the whole text, and after a
// trailing backslash it is an empty string.
const char* ApiFileNamePart(const char* text) {
    if (!text) return nullptr;
    const char* slash = LastBackslash(text);
    return slash ? slash + 1 : text;
}

// When no extension is found the whole text comes back with length 0, so the caller has to look at
// the length and not at the pointer. "C:\a\b.zpo" gives "zpo" and 3. A bare "b.zpo" counts as
// having none, because a backslash is required.
const char* ApiFileExtension(const char* text, std::size_t* length) {
    if (length) *length = 0;
    if (!text) return nullptr;
    const char* name = LastBackslash(text);
    if (!name) return text;
    // The search starts after the last backslash so that a dot in a folder name is not taken for
    // the start of an extension. A byte search is enough here, since the second bytes of
    // double-byte characters lie above the dot's value.
    const char* dot = std::strrchr(name + 1, '.');
    if (!dot) return text;
    if (length) *length = std::strlen(dot + 1);
    return dot + 1;
}

int ApiIsStatusFilePath(const char* text) {
    if (!ApiIsValidPathChars(text)) return 0;
    // A bare file name is refused even if it ends in zpo: the path must contain a backslash, and
    // the part after the last one must hold no refused character.
    if (!LastBackslash(text) || !ApiIsValidFileName(ApiFileNamePart(text))) return 0;
    std::size_t length = 0;
    const char* ext = ApiFileExtension(text, &length);
    return length == 3 && lstrcmpiA(ext, "zpo") == 0 ? 1 : 0;
}

// Finds c only as a character of its own; a second byte of a double-byte character that happens to
// equal c does not count.
int ApiTextHasChar(const char* text, char c) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p) {
        if (IsDBCSLeadByte(static_cast<unsigned char>(*p))) {
            if (!p[1]) break;
            ++p;
        } else if (*p == c) {
            return 1;
        }
    }
    return 0;
}

int ApiIsKind1To3(std::uint32_t value) { return value >= 1 && value <= 3 ? 1 : 0; }

// Gives the greatest length up to the limit that does not split a double-byte character. With
// three single bytes, then a pair, and a limit of 4, the pair would end at 5, so the result is 3.
// The text must not be null.
std::size_t ApiCutAnsi(const char* text, std::size_t bytes) {
    std::size_t at = 0;
    while (text[at]) {
        const std::size_t step = IsDBCSLeadByte(static_cast<unsigned char>(text[at])) && text[at + 1] ? 2 : 1;
        if (at + step > bytes) break;
        at += step;
    }
    return at;
}

// A text that is too long is cut and still reported as success. An empty text also succeeds,
// whereas ApiAnsiToWide answers false for one.
bool ApiWideToAnsi(const WCHAR* text, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return false;
    // Filling the whole buffer with zeros also supplies the terminator, since at most capacity - 1
    // bytes are copied over it below.
    std::memset(out, 0, capacity);
    if (!text) return false;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    // The full text is converted into its own storage first, because WideCharToMultiByte fails on
    // a buffer that is too small instead of delivering the part that fits.
    std::string whole(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, whole.data(), n, nullptr, nullptr) <= 0) return false;
    const std::size_t keep = ApiCutAnsi(whole.c_str(), capacity - 1);
    std::memcpy(out, whole.data(), keep);
    return true;
}

// Null and empty texts both answer false, and callers rely on this to refuse a missing name. A
// text longer than the buffer is cut and counts as converted.
bool ApiAnsiToWide(const char* text, WCHAR* out, std::size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = 0;
    if (!text || !text[0]) return false;
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return false;
    std::u16string whole(static_cast<std::size_t>(n), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, whole.data(), n) <= 0) return false;
    // The converted length includes the terminator, which is dropped here and written again below.
    // A capacity of 257 thus keeps at most 256 characters.
    whole.resize(std::min(whole.size() - 1, capacity - 1));
    std::copy(whole.begin(), whole.end(), out);
    out[whole.size()] = 0;
    return true;
}

// --- Files -------------------------------------------------------------------------------------

int ApiIsAbsolutePath(const WCHAR* path) {
    if (!path) return 0;
    // The tests run from left to right, so no character past the terminator of a short text is
    // read. "C:a" and "\a" are refused because both depend on a current directory or drive; a
    // double backslash at the start is accepted.
    if (path[0] && path[1] == u':' && path[2] == u'\\') return 1;
    return path[0] == u'\\' && path[1] == u'\\' ? 1 : 0;
}

// A bitmap file whose info header (at offset 14) is 40 bytes long.
static bool IsBitmapFile(const WCHAR* path) {
    ScopedFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    std::uint8_t head[18] = {};
    DWORD read = 0;
    // Eighteen bytes are the 14 of the file header plus the 4 of the size field. A shorter file
    // cannot hold the field and is refused.
    if (!ReadFile(file.get(), head, sizeof head, &read, nullptr) || read != sizeof head) return false;
    std::uint32_t size = 0;
    // Offset 14 is not a multiple of four, so the number is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&size, head + 14, 4);
    return size == 40;
}

// The path must be absolute before the kind is looked at. Kind 2 opens the file and checks its
// header; kind 3 needs an existing file with the extension zpo in either case of letters; other
// kinds answer 0.
int ApiCheckFile(DriverContext*, int kind, const char* path) {
    WCHAR wide[MAX_PATH + 1] = {};
    if (!ApiAnsiToWide(path, wide, MAX_PATH + 1) || !ApiIsAbsolutePath(wide)) return 0;
    if (kind == 2) return IsBitmapFile(wide) ? 1 : 0;
    if (kind == 3) {
        if (!PathFileExists(wide)) return 0;
        std::size_t length = 0;
        const char* ext = ApiFileExtension(path, &length);
        return length == 3 && lstrcmpiA(ext, "zpo") == 0 ? 1 : 0;
    }
    return 0;
}

// Proves a path usable by creating the file when it is missing (never replacing one that
// appears meanwhile: the probe creates only a new file and deletes only what it created).
template <typename F>
static int WithProbeFile(const WCHAR* path, F&& query) {
    auto tryCreate = [&](bool* created) {
        HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
        // A file that already exists is as good as a new one for the query. It leaves created
        // false, so the clean-up below will not delete it.
        if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
        CloseHandle(h);
        *created = true;
        return true;
    };
    bool created = false;
    bool madeFolder = false;
    std::u16string folder(path);
    // A first failure may mean that the folder is missing, so the last folder of the path is made
    // and the file tried again. Just one level is made; if its parent is missing too,
    // CreateDirectoryW fails and the answer is 0.
    if (!tryCreate(&created)) {
        const auto slash = folder.rfind(u'\\');
        if (slash == std::u16string::npos) return 0;
        folder.resize(slash);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) return 0;
        madeFolder = true;
        if (!tryCreate(&created)) {
            RemoveDirectoryW(folder.c_str());
            return 0;
        }
    }
    // The query must run while the probe file exists, as the name functions may need a real file
    // to answer.
    const int result = query();
    // The file goes before the folder, because RemoveDirectoryW refuses a folder that is not
    // empty.
    if (created) DeleteFileW(path);
    if (madeFolder) RemoveDirectoryW(folder.c_str());
    return result;
}

// The output buffer must have room for MAX_PATH characters; its size is not passed in.
int ApiGetShortPath(const WCHAR* path, WCHAR* out) {
    if (!path || !out) return 0;
    if (GetShortPathNameW(path, out, MAX_PATH)) return 1;
    const DWORD error = GetLastError();
    // Creating a file helps only when the file or folder was missing. After another error, such as
    // denied access, the probe is not tried.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return 0;
    return WithProbeFile(path, [&] { return GetShortPathNameW(path, out, MAX_PATH) ? 1 : 0; });
}

// A null out turns the call into a pure test of the path. Otherwise out must hold MAX_PATH bytes,
// all of which ApiWideToAnsi fills.
int ApiGetFullPath(const char* path, char* out) {
    WCHAR wide[MAX_PATH + 1] = {};
    if (!ApiAnsiToWide(path, wide, MAX_PATH + 1)) return 0;
    const DWORD attributes = GetFileAttributesW(wide);
    auto query = [&] {
        WCHAR full[MAX_PATH] = {};
        const DWORD n = GetFullPathNameW(wide, MAX_PATH, full, nullptr);
        // GetFullPathNameW returns the size it needs when the buffer is too small, so a result of
        // MAX_PATH or more means that nothing usable was written.
        if (n == 0 || n >= MAX_PATH) return 0;
        if (out && !ApiWideToAnsi(full, out, MAX_PATH)) return 0;
        return 1;
    };
    // An existing file or folder needs no probe. For a missing one, the probe shows that the path
    // could be created before its full form is reported.
    if (attributes != INVALID_FILE_ATTRIBUTES) return query();
    return WithProbeFile(wide, query);
}

// --- Fonts -------------------------------------------------------------------------------------------

namespace {
// Carries the wanted face into the enumeration callback and the answer back out.
struct FontSearch {
    WCHAR face[LF_FACESIZE];
    bool found;
};
// Returning 1 continues the enumeration and 0 ends it at the first match. Faces starting with "@",
// the variants for vertical writing, and fonts that are not TrueType are passed over. The names
// must agree exactly, including upper and lower case.
int CALLBACK MatchFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* search = reinterpret_cast<FontSearch*>(param);
    if (font->lfFaceName[0] == u'@' || !(type & TRUETYPE_FONTTYPE)) return 1;
    if (std::u16string_view(font->lfFaceName) != std::u16string_view(search->face)) return 1;
    search->found = true;
    return 0;
}
}  // namespace

int ApiIsFontInstalled(DriverContext*, const char* face) {
    // The match travels in the enumeration's own argument, so concurrent calls never see
    // each other's answer.
    FontSearch search{};
    if (!ApiAnsiToWide(face, search.face, LF_FACESIZE)) return 0;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (!dc) return 0;
    // A null family name makes the system report one font for each installed family, which is
    // enough for a comparison of names.
    EnumFontFamiliesW(dc, nullptr, MatchFontFamily, reinterpret_cast<LPARAM>(&search));
    ReleaseDC(desktop, dc);
    return search.found ? 1 : 0;
}

// --- Options and values ---------------------------------------------------------------------------

const OptionNode* ApiFindOptionNode(std::uint16_t item, DriverContext* ctx) {
    // Prefers the node behind the item's control when its page carries one of the flag bits 0x21
    // and is not hidden. In the other cases the item's active node answers, so the two routes can
    // give different nodes for one item.
    if (!ctx) return nullptr;
    if (const ItemControlRow* row = ItmFindItemControl(item); row && row->page && row->control) {
        const PageRecord* page = CtxFindPage(ctx, row->page);
        const ControlRecord* control = page ? CtxFindControl(ctx, page, row->control) : nullptr;
        if (control && (page->flags & 0x21) && !ItmIsHidden(ctx, static_cast<std::uint16_t>(page->nodeId)))
            return DescGetListNode(static_cast<std::uint16_t>(control->nodeId), ctx);
    }
    return DescFindActiveOptionNode(item, ctx);
}

static int ItemShownOn(DriverContext* ctx, std::uint16_t item, const PageRecord* page) {
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    if (!node || !ctx->pages) return 0;
    if (!CtxFindControlByNode(ctx->pages, page, static_cast<std::int16_t>(node->uiNumber))) return 0;
    // Only an answer of 1 hides the item; other answers leave it shown.
    return RuleIsExcluded(node, 0, ctx) == 1 ? 0 : 1;
}

int ApiIsItemAvailable(DriverContext* ctx, std::uint16_t item) { return ctx ? ItemShownOn(ctx, item, nullptr) : 0; }

int ApiIsItemOnPage(DriverContext* ctx, std::uint16_t item, std::uint16_t pageId) {
    if (!ctx) return 0;
    const PageRecord* page = CtxFindPage(ctx, pageId);
    return page ? ItemShownOn(ctx, item, page) : 0;
}

// Bit 1 of flags asks for the exclusion test and bit 2 for the disabled test; with flags 0 it is
// enough that the control exists and has a node. A control without an exclusive entry yields -1 in
// the tests, which counts as not enabled here, unlike in ApiIsValueAvailable.
int ApiIsControlEnabled(DriverContext* ctx, std::uint16_t pageId, std::uint16_t controlId, std::uint32_t flags) {
    const PageRecord* page = CtxFindPage(ctx, pageId);
    const ControlRecord* control = page ? CtxFindControl(ctx, page, controlId) : nullptr;
    if (!control || !control->nodeId) return 0;
    const auto node = static_cast<std::uint16_t>(control->nodeId);
    if ((flags & 1) && ApiIsExclusiveExcluded(node, 0, ctx) != 0) return 0;
    if ((flags & 2) && ApiIsExclusiveDisabled(node, 0, ctx) != 0) return 0;
    return 1;
}

int ApiIsValueAvailable(DriverContext* ctx, std::uint16_t item, std::uint16_t value, std::uint32_t flags) {
    // An active node has to exist even though the rules below are tested on the node from
    // ApiFindOptionNode, which may be the control's own.
    if (!ctx || !DescFindActiveOptionNode(item, ctx)) return 0;
    const OptionNode* node = ApiFindOptionNode(item, ctx);
    if (!node) return 0;
    if ((flags & 1) && RuleIsExcluded(node, value, ctx) == 1) return 0;
    if ((flags & 2) && RuleIsDisabled(node, value, ctx) == 1) return 0;
    return 1;
}

// Gives the ids in the order of the node's list. A null node or one that is not a pick-one option
// gives an empty vector, which callers treat as "no list".
std::vector<std::uint16_t> ApiNodeValueIds(const OptionNode* node, DriverContext* ctx) {
    std::vector<std::uint16_t> ids;
    if (!node || (node->type & 0xFF) != kOptionPickOne) return ids;
    const std::int32_t count = DescGetOptionValueCount(node->itemId, ctx);
    // The link may lead to another kind of record for other option types, which is why the type is
    // tested before it is read as a ValueEntry. The walk ends at the count or at a null link,
    // whichever comes first.
    const auto* entry = DescLink<ValueEntry>(node->values);
    for (std::int32_t i = 0; entry && i < count; ++i, entry = DescLink<ValueEntry>(entry->next))
        ids.push_back(static_cast<std::uint16_t>(entry->valueId));
    return ids;
}

std::uint16_t ApiFindValueByNumber(DriverContext* ctx, std::uint16_t item, std::uint32_t number) {
    const OptionNode* node = ApiFindOptionNode(item, ctx);
    if (!node) return 0;
    for (std::uint16_t id : ApiNodeValueIds(node, ctx)) {
        const ValueSymbolRow* row = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(id));
        // An id without a name row ends the whole search with 0, whereas a row that is not listed
        // is merely passed over.
        if (!row) return 0;
        if (row->listed && row->outside == number) return id;
    }
    return 0;
}

// A null out just counts, so a caller can ask for the size first and then fetch. The answer is -1
// when the item has no pick-one list.
std::int32_t ApiListValueNumbers(DriverContext* ctx, std::uint16_t* out, std::uint16_t item, bool skipUnavailable) {
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    const auto ids = ApiNodeValueIds(node, ctx);
    if (ids.empty()) return -1;
    std::int32_t n = 0;
    for (std::uint16_t id : ids) {
        const ValueSymbolRow* row = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(id));
        // One value without an outside number fails the whole call, even if the rules would have
        // skipped that value. Numbers already written to out stay there, so out is valid only with
        // a result other than -1.
        if (!row || !row->listed) return -1;
        if (skipUnavailable && (RuleIsExcluded(node, id, ctx) == 1 || RuleIsDisabled(node, id, ctx) == 1)) continue;
        if (out) out[n] = static_cast<std::uint16_t>(row->outside);
        ++n;
    }
    // With skipping on, a list whose values are all excluded or disabled answers -1 and not 0.
    // Five values with one excluded and one disabled give 3.
    return skipUnavailable && n == 0 ? -1 : n;
}

// Names are laid out at fixed steps of stride characters: with a stride of 64, the third delivered
// name starts at character 128. Skipped values leave no gap, and out may be null for counting.
std::int32_t ApiListValueNames(DriverContext* ctx, WCHAR* out, std::size_t stride, std::uint16_t item,
                               bool skipUnavailable) {
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    const auto ids = ApiNodeValueIds(node, ctx);
    if (ids.empty()) return -1;
    std::int32_t n = 0;
    for (std::uint16_t id : ids) {
        if (skipUnavailable && (RuleIsExcluded(node, id, ctx) == 1 || RuleIsDisabled(node, id, ctx) == 1)) continue;
        if (out) ResLoadString(ctx, id, out + static_cast<std::size_t>(n) * stride, static_cast<std::int32_t>(stride), 1);
        ++n;
    }
    return skipUnavailable && n == 0 ? -1 : n;
}

// Mode 1 judges the trial value and other modes the current one. The trial value is taken back
// only when the alert matches; without a match it stays in the item, so the call also serves to
// set the value.
int ApiAlertMatches(DriverContext* ctx, std::uint16_t item, std::uint16_t messageId, std::uint64_t trial, int mode) {
    std::uint64_t previous = 0;
    if (mode == 1) {
        previous = ItmGetRawValue(ctx, item);
        ItmSetRawValue(ctx, item, trial);
    }
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    // The alert number is not compared directly: it leads to a message row, and that row's string
    // id is what must equal messageId.
    const std::uint32_t message = node ? RuleGetActiveAlert(node, ctx) : 0;
    const MessageRow* row = message ? CtxFindMessage(ctx->messages, static_cast<std::int16_t>(message)) : nullptr;
    const int matches = row && row->stringId == messageId ? 1 : 0;
    if (mode == 1 && matches) ItmSetRawValue(ctx, item, previous);
    return matches;
}

// An item without a row, or an object above 2, gives the item back unchanged, so callers can use
// the result without a test. Item 137 with object 2 gives 969.
std::uint16_t ApiGetItemVariant(DriverContext*, std::uint16_t item, std::uint32_t object) {
    for (const auto& row : kObjectVariantTable) {
        if (row.item != item) continue;
        return object == 0 ? row.text : object == 1 ? row.line : object == 2 ? row.image : item;
    }
    return item;
}

std::uint16_t ApiItemForAdjustObject(DriverContext* ctx, std::uint16_t item) {
    // Variants apply only in adjust mode 1; in other modes the object setting is not even read.
    if (ItmGetRawValue(ctx, ITM_zdmAdjustMode) != 1) return item;
    return ApiGetItemVariant(ctx, item, static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmAdjustObject)));
}

int ApiIsUserMacro160(DriverContext* ctx) {
    return ItmGetRawValue(ctx, ITM_zdmUseUserMacro) != 0 && ItmGetRawValue(ctx, ITM_zdmUserPrintMacro) == 160;
}

// Not a pure query: for zdmNUPType, ItmJudgeValue also brings the N-up items into line.
// ItmJudgeValueOnly is the form without side effects.
std::int32_t ApiJudgeItemValue(ItemDescriptor* item, std::uint16_t id, std::uint64_t value, DriverContext* ctx) {
    return ItmJudgeValue(item, id, value, ctx, DescFindActiveOptionNode(id, ctx));
}

int ApiIsTerminalServerClient(DriverContext* ctx) { return DmGetTerminalServerFlag(ctx) ? 1 : 0; }
int ApiIsTerminalServerUser(DriverContext* ctx) {
    return ApiIsTerminalServerClient(ctx) && !DmGetAdministratorFlag(ctx) ? 1 : 0;
}

// --- Trial copies ------------------------------------------------------------------------------------

std::unique_ptr<std::uint8_t[]> ApiCopyDevmode(DriverContext* ctx) {
    // Takes the state before a trial change; the caller owns the copy and hands it to
    // ApiRestoreDevmode. Null means there was no device mode to copy.
    if (!ctx || !ctx->devmode) return nullptr;
    const std::size_t size = DmGetDevmodeSize();
    auto copy = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(copy.get(), ctx->devmode, size);
    return copy;
}

// The copy is taken over and freed in either case; restore decides whether it is written back
// first. A null copy from a failed ApiCopyDevmode changes nothing.
void ApiRestoreDevmode(DriverContext* ctx, std::unique_ptr<std::uint8_t[]> copy, bool restore) {
    if (copy && restore && ctx && ctx->devmode) std::memcpy(ctx->devmode, copy.get(), DmGetDevmodeSize());
}

// The result points into the live device mode, so writes through it take effect at once and it
// must not be freed.
std::uint8_t* ApiGetWorkSection(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return nullptr;
    auto* bytes = reinterpret_cast<std::uint8_t*>(ctx->devmode);
    std::uint16_t offset = 0;
    // The section's position is stored in the device mode as 16 bits at byte 365, an odd offset,
    // hence the copy instead of a cast.
    std::memcpy(&offset, bytes + 365, sizeof offset);
    // The section must end within the record. Without this test, a wrong offset would let the copy
    // and restore below reach past the device mode.
    if (offset + kApiWorkSectionSize > DmGetRecordSize()) return nullptr;
    return bytes + offset;
}

std::unique_ptr<std::uint8_t[]> ApiCopyWorkSection(DriverContext* ctx) {
    std::uint8_t* section = ApiGetWorkSection(ctx);
    if (!section) return nullptr;
    auto copy = std::make_unique<std::uint8_t[]>(kApiWorkSectionSize);
    std::memcpy(copy.get(), section, kApiWorkSectionSize);
    return copy;
}

void ApiRestoreWorkSection(DriverContext* ctx, std::unique_ptr<std::uint8_t[]> copy, bool restore) {
    // The section is located again at restore time from the offset then in the device mode, not
    // from the place it was copied from. A trial must therefore leave that offset as it was.
    std::uint8_t* section = ApiGetWorkSection(ctx);
    if (copy && restore && section) std::memcpy(section, copy.get(), kApiWorkSectionSize);
}

void ApiSaveWorkItems(DriverContext* ctx) {
    if (ctx) PrnSaveItems(ctx->hPrinter, ctx, 3, 2);
}

int ApiNeedsMarginCheck(DriverContext* ctx, std::uint32_t statusId) {
    return (statusId == 14 || statusId == 15) && ItmGetRawValue(ctx, ITM_zdmFuncSelectMargin) != 0 ? 1 : 0;
}

void ApiClearMarginsIfOff(DriverContext* ctx) {
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
}

// --- Colour profiles and chapters -------------------------------------------------------------------

int ApiCompareChapterArrays(DriverContext* ctx, const ChapterEntry* a, const ChapterEntry* b) {
    // Answers 1 for different and 0 for equal, and a missing array counts as different. Both
    // arrays must hold as many rows as UcfGetChapterCount reports, since they carry no length of
    // their own.
    if (!a || !b) return 1;
    const auto rows = static_cast<std::size_t>(UcfGetChapterCount(ctx));
    for (std::size_t i = 0; i < rows; ++i)
        if (a[i].page != b[i].page || a[i].tray != b[i].tray || a[i].kind != b[i].kind || a[i].print != b[i].print)
            return 1;
    return 0;
}

// One record serves as input and output, and the operation decides what its fields mean. A result
// of 1 says that the operation ran; for the chapter operations the actual outcome is in the
// fields.
int ApiModuleAccess(DriverContext* ctx, int operation, ModuleAccessRecord* record) {
    if (!ctx || !record) return 0;
    switch (operation) {
        case 0:
            record->field[0] = static_cast<std::uint32_t>(UcfGetProfileCount(ctx));
            return 1;
        case 1: {
            // Loading puts the entry into the context, and its name is then read through the name
            // control. The entry stays loaded even if the name cannot be delivered and the answer
            // is 0.
            UcfLoadProfileEntry(ctx, static_cast<std::int32_t>(record->field[0]));
            const ControlRecord* control = UcfGetProfileNameControl(ctx);
            ItemDescriptor* item = control ? ItmFindDescriptorByNode(ctx, static_cast<std::uint16_t>(control->nodeId)) : nullptr;
            if (!item || !record->pointer[0]) return 0;
            return ItmGetString(ctx, item, static_cast<WCHAR*>(record->pointer[0]), 64) ? 1 : 0;
        }
        case 2: {
            if (!CtxFindPage(ctx, 1044)) return 0;
            WCHAR text[65] = {};
            // Fields 0 and 2 form the chapter text: 3 and 7 give "3-7", while 3 with 0 or with 3
            // gives just "3".
            if (record->field[2] && record->field[2] != record->field[0])
                wnsprintfW(text, 64, u"%d-%d", record->field[0], record->field[2]);
            else
                wnsprintfW(text, 64, u"%d", record->field[0]);
            record->field[3] = static_cast<std::uint32_t>(UcfAddChapter(ctx, record, 1, text));
            return 1;
        }
        case 3:
            record->field[1] =
                static_cast<std::uint32_t>(UcfDeleteChapterAt(ctx, static_cast<std::int32_t>(record->field[0])));
            return 1;
        case 4:
            record->field[0] = static_cast<std::uint32_t>(UcfClearChapters(ctx));
            return 1;
        case 5: {
            const auto k = static_cast<std::int32_t>(record->field[0]);
            // The selectors and the fields do not run in step: selector 3 fills field 2 and
            // selector 2 fills field 3. The test below relies on field 2 holding the answer for
            // selector 3.
            record->field[1] = static_cast<std::uint32_t>(UcfReadChapterValue(ctx, k, 1, nullptr, 0));
            record->field[2] = static_cast<std::uint32_t>(UcfReadChapterValue(ctx, k, 3, nullptr, 0));
            record->field[3] = static_cast<std::uint32_t>(UcfReadChapterValue(ctx, k, 2, nullptr, 0));
            record->field[4] = static_cast<std::uint32_t>(UcfReadChapterValue(ctx, k, 4, nullptr, 0));
            // Field 5 is set only in this case and otherwise keeps what the caller put there.
            if (record->field[2] == 3) {
                WCHAR text[17] = {};
                UcfReadChapterText(ctx, k, nullptr, text, 0);
                if (!text[0]) {
                    // Without a text the range has no end of its own, so the value in field 1
                    // serves as the end.
                    record->field[5] = record->field[1];
                } else {
                    const WCHAR* dash = text;
                    while (*dash && *dash != u'-') ++dash;
                    // The number after the first dash counts: "5-9" gives 9. A text without a dash
                    // is read from its start, so "5" gives 5. Reading stops at the first character
                    // that is not a digit.
                    const WCHAR* number = *dash ? dash + 1 : text;
                    std::uint32_t value = 0;
                    for (const WCHAR* p = number; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + (*p - u'0');
                    record->field[5] = value;
                }
            }
            return 1;
        }
        case 6:
            record->field[2] = static_cast<std::uint32_t>(ApiCompareChapterArrays(
                ctx, static_cast<const ChapterEntry*>(record->pointer[0]), static_cast<const ChapterEntry*>(record->pointer[1])));
            return 1;
        default:
            return 0;
    }
}

std::int32_t ApiGetProfileCount(DriverContext* ctx) {
    ModuleAccessRecord record{};
    return ApiModuleAccess(ctx, 0, &record) ? static_cast<std::int32_t>(record.field[0]) : 0;
}

// The name buffer must hold 64 characters. With a null name the entry is still loaded, although
// the result is 0.
int ApiLoadProfileEntry(DriverContext* ctx, std::uint32_t entry, WCHAR* name) {
    ModuleAccessRecord record{};
    record.field[0] = entry;
    record.pointer[0] = name;
    return ApiModuleAccess(ctx, 1, &record);
}

// --- Presets ---------------------------------------------------------------------------------------

std::int32_t ApiApplyPresetFile(DriverContext* ctx, const WCHAR* listKey) {
    WCHAR file[MAX_PATH + 1] = {};
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    IniReadString(CtxGetPrinterName(ctx), listKey, u"", file, MAX_PATH, ini);
    // Cleared before the load, so an error found afterwards does not stem from an earlier call.
    CtxSetLastError(ctx, 0);
    // A preset without a file of its own falls back to the file of preset 0.
    if (!file[0]) {
        WCHAR key[32] = {};
        wnsprintfW(key, 32, u"PresetList%d", 0);
        IniReadString(CtxGetPrinterName(ctx), key, u"", file, MAX_PATH, ini);
    }
    ApiLoadSettingsFile(ctx, file, 0x8004);
    ApiApplyPresetWatermark(ctx);
    // The cache is given the key that was asked for, even when the file came from preset 0.
    UlistPresetCache(ctx, const_cast<WCHAR*>(listKey), 2);
    // Fired last, when the file's settings and the watermark are both in place, so listeners do
    // not see a half-applied preset.
    CtxFireRevalidateEvent(ctx);
    return 0;
}

void ApiApplyPreset(DriverContext* ctx, std::int32_t n) {
    // Numbers outside 0-15 are ignored without an error; no settings are touched.
    if (n < 0 || n > 15) return;
    WCHAR key[32] = {};
    wnsprintfW(key, 32, u"PresetList%d", n);
    ApiApplyPresetFile(ctx, key);
}

// --- Job-control values ---------------------------------------------------------------------------

int ApiReadJobControlValue(HANDLE hPrinter, std::uint32_t kind, std::uint32_t format, std::uint16_t* out) {
    // Out must have room for the characters that the kind calls for, up to 65 for kind 6, because
    // the full size is written even for a short value.
    if (!out) return 0;
    std::unique_ptr<void, void (*)(void*)> info(JcGetPrinterInfo(hPrinter, 2), [](void* p) { GlobalFree(p); });
    if (!info) return 0;
    const auto* printer = static_cast<const PRINTER_INFO_2W*>(info.get());
    JcLibrary library;
    if (JcLoadLibrary(hPrinter, &library) != 0) return 0;
    // The library is freed on every exit.
    ScopedModule module(library.module);
    void* granted = nullptr;
    if (JcNegotiateInterface(library, kJcSupportedVersions, &granted, nullptr) != 0) return 0;
    const JcDisposeInterfaceProc dispose = library.disposeInterface;
    auto* table = static_cast<JobControlInterface*>(granted);
    // Output sizes in characters (the last one is the terminator).
    std::size_t outChars = 1;
    // The sizes include the terminator: kind 2 has 16 characters of text, 17 in all, or 34 bytes.
    // An unknown kind has room for the terminator alone and can deliver just an empty text.
    switch (kind) {
        case 1: case 3: case 4: case 7: case 8: outChars = 9; break;
        case 2: case 5: outChars = 17; break;
        case 6: outChars = 65; break;
        default: break;
    }
    const auto outBytes = static_cast<std::uint32_t>(outChars * 2);
    int delivered = 0;
    void* job = nullptr;
    if (table->JcIfOpen && table->JcIfGetValue && table->JcIfOpen(printer->pPrinterName, &job) == 0) {
        std::uint32_t size = 0;
        // The first call has no buffer and asks for the size. It need not answer 0; only the
        // answer 13 or a size of 0 ends the attempt.
        const std::uint32_t answer = table->JcIfGetValue(job, kind, format, nullptr, 0, &size);
        if (answer != 13 && size != 0) {
            // The buffer is at least as large as the output, so the fixed-size copy below never
            // reads past it and a short value is padded with zeros.
            std::vector<std::uint8_t> value(std::max(size, outBytes), 0);
            if (table->JcIfGetValue(job, kind, format, value.data(), size, &size) == 0) {
                std::memcpy(out, value.data(), outBytes);
                // A value longer than the output is cut by the copy, so the terminator is set
                // explicitly.
                out[outChars - 1] = 0;
                delivered = 1;
            }
        }
        // The order of release matters: first the job, then the interface table, and last the
        // library, which the scope object frees on return. The table's functions live in that
        // library.
        if (table->JcIfClose) table->JcIfClose(job);
    }
    dispose(table);
    return delivered;
}

void ApiLoadJobControlValues(DriverContext* ctx, std::uint32_t mask) { JcFetchValues(ctx, mask); }
// JcPushValues reports success as 0, which is turned round here to the 1 used by the other
// helpers.
int ApiStoreJobControlValue(DriverContext* ctx, std::uint32_t maskBit) { return JcPushValues(ctx, maskBit) == 0 ? 1 : 0; }

// --- Other steps on items ------------------------------------------------------------------------

void ApiRefreshPaperOrNotify(DriverContext* ctx, std::uint32_t what) {
    if (what == 1)
        ItmRefreshPaperItems(ctx, 1);
    else
        CtxNotifyModules(ctx, static_cast<std::uint16_t>(what));
}

// The stamp's section name ends in the language code, so the answer holds for the context's
// current language only. PrepareStamp256 creates the stamp when this answers 0.
int ApiHasStamp256(DriverContext* ctx) {
    const WCHAR* key = ItmGetMemberName(ctx, ITM_zdmWmKind);
    if (!key) return 0;
    WCHAR section[64] = {};
    wnsprintfW(section, 64, u"Stamp%d%s", 256, CtxGetLanguageCode(ctx));
    WCHAR value[64] = {};
    IniReadString(section, key, u"", value, 64, CtxGetSettingsIniPath(ctx));
    return value[0] ? 1 : 0;
}

// Stores the list node in the control record, so the binding lasts beyond the call. If the table
// row, the page or the control is missing, nothing changes.
void ApiBindItemControl(std::uint16_t item, DriverContext* ctx) {
    const ItemControlRow* row = ItmFindItemControl(item);
    if (!row || !row->page || !row->control) return;
    const PageRecord* page = CtxFindPage(ctx, row->page);
    ControlRecord* control = page ? CtxFindControl(ctx, page, row->control) : nullptr;
    if (control) control->node = DescGetListNode(static_cast<std::uint16_t>(control->nodeId), ctx);
}

void ApiMarkLoadShareValues(DriverContext* ctx) {
    ApiState* state = ApiStateOf(ctx);
    if (!state) return;
    // Only a clear 0 marks a value as available; the -1 for an item without conditions does not.
    // Entries are set to true here and never back to false, so they have to start as false.
    for (int i = 0; i < 6; ++i)
        if (ApiIsValueExcluded(ITM_zdmLoadShare, kLoadShareValueTable[i].valueId, ctx) == 0)
            state->loadShareAvailable[i] = true;
}

std::int32_t ApiQueryDevice(DriverContext* ctx) {
    const std::int32_t answered = BidiQueryDeviceSilent(ctx);
    // An error is recorded only if the device did not answer. It is made the thread's last error
    // immediately before ApiRecordSystemError, so that no other call can replace it in between.
    if (const std::uint32_t error = BidiLastQueryError(); !answered && error) {
        SetLastError(error);
        ApiRecordSystemError(ctx);
    }
    return answered;
}

// Without the connection flag, an existing device cache decides whether device data is present;
// otherwise the stored device information does. Present data is used as it is, and the device
// itself is asked only when there is none and mayQuery is 1.
std::int32_t ApiRefreshDeviceState(DriverContext* ctx, int mayQuery) {
    bool present;
    if (!DmGetConnectionFlag(ctx) && BidiHasDeviceCache(ctx))
        present = BidiIsDeviceCacheFilled(ctx) != 0;
    else
        present = BidiHasDeviceInfo(ctx->hPrinter, ctx) != 0;
    if (present) return BidiSetQueryState(ctx);
    if (mayQuery == 1) return ApiQueryDevice(ctx);
    // Neither stored data nor a query is possible here, so the flag is cleared to keep older
    // device information from counting as current.
    DmSetDeviceInfoFlag(ctx, 0);
    return 0;
}

// --- Rule tests ------------------------------------------------------------------------------------

const ConditionRecord* ApiFindConditionRecord(std::uint16_t item, DriverContext* ctx) {
    if (!item) return nullptr;
    return RuleNodeConditions(DescFindOptionNode(item, ctx));
}

// Returns -1 if the item has no conditions. Callers must compare with 0 or 1, since a plain truth
// test would read the -1 as excluded.
std::int32_t ApiIsValueExcluded(std::uint16_t item, std::uint16_t valueId, DriverContext* ctx) {
    const ConditionRecord* record = ApiFindConditionRecord(item, ctx);
    if (!record) return -1;
    return RuleTestExclusionOrMissing(record, valueId, ctx);
}

// Looks the rule up by the UI number of a node and not by an item id, as ApiIsExclusiveDisabled
// does. Without an entry the answer is -1.
std::int32_t ApiIsExclusiveExcluded(std::uint16_t uiNumber, std::uint16_t value, DriverContext* ctx) {
    const ConditionRecord* entry = DescFindExclusive(uiNumber, ctx);
    return entry ? RuleTestExclusion(entry, value, ctx) : -1;
}

std::int32_t ApiIsExclusiveDisabled(std::uint16_t uiNumber, std::uint16_t value, DriverContext* ctx) {
    const ConditionRecord* entry = DescFindExclusive(uiNumber, ctx);
    return entry ? RuleTestDisabled(entry, value, ctx) : -1;
}

// Answers 0 for a resolution chosen from a list, 1 for a numeric one and -1 when there is no
// usable resolution. A list needs at least one value, and a numeric option needs a current value
// other than 0.
std::int32_t ApiGetResolutionKind(DriverContext* ctx) {
    if (!ApiFindOptionNode(ITM_zdmDstResolutionW, ctx)) return -1;
    const std::int32_t n = DescGetOptionValueCount(ITM_zdmDstResolutionW, ctx);
    const void* v = DescGetOptionValues(ITM_zdmDstResolutionW, ctx);
    const std::int16_t t = DescGetOptionType(ITM_zdmDstResolutionW, ctx);
    const auto c = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
    if (t == kOptionPickOne) return n == 0 || !v ? -1 : 0;
    if (t == kOptionNumeric) return c == 0 ? -1 : 1;
    return -1;
}

}  // namespace zunt::api
