// The job-control client. No value it moves is ever written to a log or shown: several
// are secrets (job and stored passwords, the login password, the network key).
#include "jobcontrol/job_control.h"

#include "context/feature_modules.h"
#include "description/option_nodes.h"
#include "install/user_code_store.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "jobcontrol/job_control_library.h"
#include "printer/language_codes.h"
#include "printer/printer_info.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kKindTelLine = 7;
constexpr std::uint32_t kKindDriverName = 256;
constexpr std::uint32_t kKindDriverVersion = 257;
constexpr std::uint32_t kKindLanguage = 258;
constexpr std::uint32_t kFixedBufferBytes = 32;  // kind 7 and the identity texts
constexpr std::uint32_t kEventDriverVersionText = 57;
constexpr std::uint32_t kParameterLanguage = 1;

// Event 57's record: a module may change the version text before it is sent.
struct DriverVersionTextRecord {
    // Points at the sender's own buffer, so a module's edits are what gets sent.
    WCHAR* text;
    // Counted in characters, not bytes.
    std::uint32_t capacity;
};
// Parameter 1's record.
struct LanguageParameter {
    std::uint32_t size;
    std::uint16_t primary;
    std::uint16_t sub;
};
// The library receives this record by address and reads its size from the first field, so the
// layout must not shift.
static_assert(sizeof(LanguageParameter) == 8);

JobControlState* StateOf(DriverContext* ctx) { return ctx && ctx->work ? &ctx->work->jobControl : nullptr; }

// The table alone is not enough: JcOpen can leave it bound without a job when the printer has no
// name or refuses to open.
bool IsOpen(const JobControlState* s) { return s && s->table && s->job; }

// Closes the handle, gives the interface back, frees the library: the state is zero.
void Release(JobControlState& s) {
    // The order matters. The close entry is reached through the table, and the dispose entry is
    // code inside the library, so the library is freed last.
    if (s.job && s.table && s.table->JcIfClose) s.table->JcIfClose(s.job);
    if (s.table && s.disposeInterface) s.disposeInterface(const_cast<JobControlInterface*>(s.table));
    if (s.module) FreeLibrary(s.module);
    // A second Release then finds nothing to do, and the next JcOpen loads the library afresh.
    s = {};
}

// The bytes of a kind's UTF-16 buffer: twice its item's capacity, 32 for the number and
// the identity kinds; 0 for a kind the table lacks or an item without a member.
std::uint32_t BufferBytes(DriverContext* ctx, const JobValueKind& row) {
    if (row.kind == kKindTelLine || row.kind == kKindDriverName || row.kind == kKindDriverVersion)
        return kFixedBufferBytes;
    const ItemDescriptor* item = row.item ? ItmFindDescriptor(ctx, row.item) : nullptr;
    return item ? 2 * ItmTypeSize(item->type) : 0;
}

std::uint32_t LanguageValue(DriverContext* ctx, std::uint16_t* primaryOut, std::uint16_t* subOut) {
    std::uint16_t sub = 0;
    const std::uint16_t primary =
        ResGetLangIds(static_cast<std::uint8_t>(ItmGetRawValue(ctx, ITM_zdmLanguageID) & 0xFF), &sub);
    if (primaryOut) *primaryOut = primary;
    if (subOut) *subOut = sub;
    // This is the Windows language id, with the sublanguage above ten bits of primary language:
    // primary 9 and sub 1 give 1033.
    return (static_cast<std::uint32_t>(sub) << 10) | primary;
}

// Skips leading blanks, takes at most one sign and stops at the first character that is not a
// digit, so " -12x" gives -12 and a text without digits gives 0. The text must be terminated.
std::int32_t DecimalValue(const WCHAR* text) {
    const WCHAR* c = text;
    while (*c == u' ' || *c == u'\t') ++c;
    const bool negative = *c == u'-';
    if (*c == u'-' || *c == u'+') ++c;
    std::int64_t value = 0;
    // Digits stop being taken once the value passes the 32-bit signed maximum, so the 64-bit sum
    // cannot overflow: 99999999999 stops at 9999999999 and is then held at 2147483647.
    for (; *c >= u'0' && *c <= u'9' && value <= 0x7FFFFFFF; ++c) value = value * 10 + (*c - u'0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::u16string DecimalText(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Each early return leaves the item as it was, so a value that cannot be read does not erase the
// stored one.
void ReadValue(DriverContext* ctx, const JobControlState& s, const JobValueKind& row) {
    const std::uint32_t bytes = row.item ? BufferBytes(ctx, row) : 0;
    // The identity kinds, numbered from kKindDriverName up, are sent but not read back.
    if (bytes < sizeof(WCHAR) || row.kind >= kKindDriverName) return;
    std::uint32_t attributes = 0;
    if (s.table->JcIfGetValueInfo(s.job, row.kind, &attributes) != 0 || !(attributes & 1)) return;
    std::uint32_t needed = 0;
    // Called without a buffer to learn the size, so the more-data answer is expected here and is
    // not a failure.
    const std::uint32_t sized = s.table->JcIfGetValue(s.job, row.kind, kJobValueText, nullptr, 0, &needed);
    if ((sized != 0 && sized != kJobControlMoreData) || needed == 0) return;
    std::vector<WCHAR> text(bytes / sizeof(WCHAR), 0);
    if (JcReadValueInto(s.table, s.job, row.kind, needed, text.data(), bytes) != 0 || !text[0]) return;
    // This kind travels as text, but its item holds a number.
    if (row.kind == kKindTelLine)
        ItmSetRawValue(ctx, row.item, static_cast<std::uint32_t>(DecimalValue(text.data())));
    else
        ItmSetTerminatedString(ctx, row.item, text.data());
}

void WriteValue(DriverContext* ctx, const JobControlState& s, const JobValueKind& row) {
    // The language travels as a number, so it is handled before a text buffer is sized.
    if (row.kind == kKindLanguage) {
        const std::uint32_t value = LanguageValue(ctx, nullptr, nullptr);
        s.table->JcIfSetValue(s.job, row.kind, kJobValueNumber, &value, sizeof value);
        return;
    }
    const std::uint32_t bytes = BufferBytes(ctx, row);
    if (bytes < sizeof(WCHAR)) return;
    // The whole buffer is sent, not just the text in it, so it starts as zeros and the characters
    // behind the text stay zero.
    std::vector<WCHAR> text(bytes / sizeof(WCHAR), 0);
    const std::size_t chars = text.size();
    if (row.kind == kKindTelLine) {
        const std::u16string digits = DecimalText(ItmGetRawValue(ctx, row.item));
        // `copy` adds no terminator; stopping one short keeps the last zero of the buffer. With 32
        // bytes there are 16 characters, so at most 15 digits are written.
        digits.copy(text.data(), std::min(digits.size(), chars - 1));
    } else if (row.kind == kKindDriverName) {
        std::u16string_view(u"ZUNT").copy(text.data(), chars - 1);
    } else {
        ItmGetString(ctx, ItmFindDescriptor(ctx, row.item), text.data(), chars);
        if (row.kind == kKindDriverVersion) {
            // The capacity of 16 is the 32 bytes of the fixed buffer in two-byte characters, and
            // must change with kFixedBufferBytes.
            DriverVersionTextRecord record{text.data(), 16};
            CtxFireModuleEvent(ctx, kEventDriverVersionText, &record);
            // A module may have filled all 16 characters, so the last one is made a terminator
            // again.
            text.back() = 0;
        }
    }
    // The result is dropped, so one refused value does not keep the following kinds from being
    // sent.
    s.table->JcIfSetValue(s.job, row.kind, kJobValueText, text.data(), bytes);
}

// The item of a kind emptied: zdmTelLine takes its description default.
void ClearItem(DriverContext* ctx, const JobValueKind& row) {
    if (!row.item || row.kind >= kKindDriverName) return;
    if (row.kind == kKindTelLine) {
        ItmSetRawValue(ctx, row.item, DescGetOptionDefault(row.item, ctx));
        return;
    }
    constexpr std::uint8_t kNothing = 0;
    // The length of 0 is what empties the member; kNothing only supplies an address that is not
    // null.
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, row.item)) ItmWriteMemberBytes(ctx, item, &kNothing, 0);
}

template <typename Step>
void ForEachKind(std::uint32_t kindMask, Step step) {
    // Rows run in table order, and a mask of 0 runs none.
    for (const JobValueKind& row : kJobValueKinds)
        if (row.maskBit & kindMask) step(row);
}

}  // namespace

// Binds the library, negotiates an interface and opens a job on the context's printer; 0 means
// success. A failure up to the negotiation leaves the state zero, but a printer that does not open
// leaves the library bound, so callers pair this with JcClose even after an error.
std::int32_t JcOpen(DriverContext* ctx) {
    JobControlState* s = StateOf(ctx);
    if (!s) return ERROR_INVALID_PARAMETER;
    JcLibrary library;
    if (!s->module) {
        *s = {};
        if (const DWORD error = JcLoadLibrary(ctx->hPrinter, &library)) return static_cast<std::int32_t>(error);
    } else {
        // Bound already: the entries looked up and the version negotiated again.
        library.module = s->module;
        library.getInterface = reinterpret_cast<JcGetInterfaceProc>(
            reinterpret_cast<void*>(GetProcAddress(s->module, "JCGetInterface")));
        library.disposeInterface = reinterpret_cast<JcDisposeInterfaceProc>(
            reinterpret_cast<void*>(GetProcAddress(s->module, "JCDisposeInterface")));
        if (!library.getInterface || !library.disposeInterface) {
            // Read before Release, whose calls may change the thread's last error.
            const DWORD error = GetLastError();
            Release(*s);
            return static_cast<std::int32_t>(error ? error : ERROR_PROC_NOT_FOUND);
        }
    }
    // Stored before the negotiation so that Release can free the library if it fails.
    s->module = library.module;
    void* table = nullptr;
    std::uint16_t version = 0;
    const std::uint32_t negotiated = JcNegotiateInterface(library, kJcSupportedVersions, &table, &version);
    if (negotiated != 0) {
        Release(*s);
        return static_cast<std::int32_t>(negotiated);
    }
    // A table granted again replaces the first, which goes back to the library.
    if (s->table && s->table != table && s->disposeInterface)
        s->disposeInterface(const_cast<JobControlInterface*>(s->table));
    // Replaced only now, because the earlier table had to go back through the dispose entry stored
    // with it.
    s->getInterface = library.getInterface;
    s->disposeInterface = library.disposeInterface;
    s->table = static_cast<const JobControlInterface*>(table);
    s->version = version;
    // A job still open from an earlier call is kept, so opening twice does not leave a handle
    // behind.
    if (s->job) return 0;
    const WCHAR* printer = CtxGetPrinterName(ctx);
    void* job = nullptr;
    const std::uint32_t opened = printer && printer[0] ? s->table->JcIfOpen(printer, &job) : ERROR_INVALID_PARAMETER;
    if (opened != 0) return static_cast<std::int32_t>(opened);
    s->job = job;
    return 0;
}

void JcClose(DriverContext* ctx) {
    if (JobControlState* s = StateOf(ctx)) Release(*s);
}

void JcReadValues(DriverContext* ctx, std::uint32_t kindMask) {
    const JobControlState* s = StateOf(ctx);
    if (!IsOpen(s)) return;
    ForEachKind(kindMask, [&](const JobValueKind& row) { ReadValue(ctx, *s, row); });
}

void JcWriteValues(DriverContext* ctx, std::uint32_t kindMask) {
    const JobControlState* s = StateOf(ctx);
    if (!IsOpen(s)) return;
    ForEachKind(kindMask, [&](const JobValueKind& row) { WriteValue(ctx, *s, row); });
}

void JcClearValues(DriverContext* ctx, std::uint32_t kindMask) {
    const JobControlState* s = StateOf(ctx);
    if (!IsOpen(s)) return;
    ForEachKind(kindMask, [&](const JobValueKind& row) {
        // The item is emptied first because WriteValue sends what the item holds, so the library
        // receives the emptied value too.
        ClearItem(ctx, row);
        WriteValue(ctx, *s, row);
    });
}

std::int32_t JcFetchValues(DriverContext* ctx, std::uint32_t kindMask) {
    const std::int32_t opened = JcOpen(ctx);
    const JobControlState* s = StateOf(ctx);
    // With a table bound, a failed open still goes on to the close and the flag reset below; only
    // the reading is skipped.
    if (!s || !s->table) return opened;  // not bound: nothing else happens
    if (opened == 0) JcReadValues(ctx, kindMask);
    JcClose(ctx);
    JcResetProviderFlags(ctx);
    return opened;
}

std::int32_t JcPushValues(DriverContext* ctx, std::uint32_t kindMask) {
    const std::int32_t opened = JcOpen(ctx);
    if (opened == 0) JcWriteValues(ctx, kindMask);
    // Needed after a failed open as well, since the library may still be bound. The answer tells
    // only whether the job opened, not whether the values were taken.
    JcClose(ctx);
    return opened;
}

void JcResetProviderFlags(DriverContext* ctx) {
    DmSetProviderUserCodeFlag(ctx, 0);
    DmSetProviderUserCodeFlag2(ctx, 0);
}

std::int32_t JcDeleteValue(DriverContext* ctx, std::uint32_t kind) {
    const JobControlState* s = StateOf(ctx);
    if (!IsOpen(s)) return 0;
    return static_cast<std::int32_t>(s->table->JcIfDeleteValue(s->job, kind));
}

void JcSendLanguage(DriverContext* ctx) {
    const JobControlState* s = StateOf(ctx);
    if (!IsOpen(s)) return;
    LanguageParameter parameter{sizeof(LanguageParameter), 0, 0};
    // Only the two halves are wanted here; the combined id it returns is not used.
    LanguageValue(ctx, &parameter.primary, &parameter.sub);
    s->table->JcIfSetParameter(s->job, kParameterLanguage, &parameter);
}

bool JcProbe(DriverContext* ctx) {
    const bool reached = JcOpen(ctx) == 0;
    // This releases the whole state, including a job that was open before the probe, so a probe
    // must not run between a JcOpen and the calls that rely on it.
    JcClose(ctx);
    return reached;
}

void JcResyncIdentity(DriverContext* ctx) {
    if (!ctx) return;
    if (!JcProbe(ctx)) {
        JcResetProviderFlags(ctx);
        if (UcodeLoadForPrinter(ctx) && ItmGetRawValue(ctx, ITM_zdmLogCodeUse) != 0) {
            std::array<WCHAR, 16> code{};
            ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_zdmLogCode), code.data(), code.size());
            // The code is stored in the item before the push, because the push sends what the item
            // holds. An empty code sends nothing.
            if (code[0] && ItmSetTerminatedString(ctx, ITM_zdmUserCode, code.data())) JcPushValues(ctx, kJcMaskUserCode);
        }
    }
    // Runs whether or not the block above did, and opens and closes a job of its own.
    JcPushValues(ctx, kJcMaskIdentity);
}
