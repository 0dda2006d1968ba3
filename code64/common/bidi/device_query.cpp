/*
 * Asks the printer, through a library loaded from the driver directory, what it has installed, and
 * writes the answers into the context's items. Both kinds of query first allocate blank version
 * texts, then probe the device in one session and run the query in a second one: open, compare the
 * model name, start the channel, ask class by class. The full query saves the devmode extension
 * and restores it when a required step fails; the data-only query writes just version texts. The
 * last recorded library error is kept per thread and reset when a query begins.
 */
#include "bidi/device_query.h"

#include "bidi/device_maps.h"
#include "context/device_query_events.h"
#include "context/feature_modules.h"
#include "core/handle_owners.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "install/model_registry.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "settingsfiles/device_cache.h"
#include "storage/device_info.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "storage/server_library.h"
#include "storage/system_info.h"
#include "zunt/api/bidi_interface.h"
#include "zunt/devmode/devmode_record.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

namespace {

// Overwritten by each recorded failure, so the latest one stays. It must be read on the thread
// that ran the query.
thread_local std::uint32_t t_lastError = 0;

// A reply larger than this is not a device's answer to any class: it counts as a reply
// that cannot be held, as an allocation that failed.
constexpr std::uint32_t kLargestReply = 1u << 20;

using Block = SysMemoryPtr<std::uint8_t>;
Block Allocate(std::uint32_t bytes) {
    // Because of this limit a null result means either too large or out of memory, and callers
    // treat both as a failed step.
    if (bytes > kLargestReply) return nullptr;
    // A request for 0 bytes still gets one byte, so null is left to mean failure. The zero fill
    // matters: callers write whole items from blocks that a reply may fill only in part.
    return Block(static_cast<std::uint8_t*>(SysAllocZeroed(bytes ? bytes : 1)));
}

std::uint32_t Capacity(DriverContext* ctx, std::uint16_t id) {
    const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    // An item the context does not know has capacity 0, which the callers accept as a size.
    return item ? ItmTypeSize(item->type) : 0;
}

void SetText(DriverContext* ctx, std::uint16_t id, const std::uint8_t* bytes, std::uint32_t length) {
    // An unknown item is skipped silently. Callers pass a buffer of at least `length` bytes.
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmWriteMemberBytes(ctx, item, bytes, length);
}

// A start or a prepare that the library reports as done already counts as done.
bool Succeeded(BOOL result) {
    if (result) return true;
    // Read straight after the library call, before another call can replace the thread's error.
    const DWORD error = GetLastError();
    if (error == kBidiAlreadyStarted) return true;
    t_lastError = error;
    return false;
}

// The record starts zeroed, so the answer is 0 when no module fills it in.
std::uint64_t RaiseForAnswer(DriverContext* ctx, std::uint32_t event) {
    BidiAnswerRecord record{};
    CtxFireModuleEvent(ctx, event, &record);
    return record.answer;
}

// One class's reply by the two-call pattern: `held` false when the reply could not be
// held (the step fails); `data` null when the device has no answer.
struct Reply {
    // A reply left at its defaults means that the device had nothing to say, which is not a
    // failure.
    bool held = true;
    Block data;
    std::uint32_t size = 0;
    // What the second query call returned. The list classes use it as a count of entries, the
    // memory step compares it with -1, and the version step with 0.
    std::int32_t result = 0;

    // Whole 32-bit entries written, never beyond the buffer.
    std::uint32_t Entries() const {
        if (result <= 0) return 0;
        // The library's count is capped by the allocated size: a count of 6 with a 16-byte buffer
        // gives 4 entries.
        return std::min(static_cast<std::uint32_t>(result), size / 4);
    }
    std::uint32_t Entry(std::uint32_t i) const {
        // Reading past the end gives 0. The tray step relies on this when the paper, media or
        // attribute list is shorter than the tray list.
        if (i >= Entries()) return 0;
        std::uint32_t value;
        std::memcpy(&value, data.get() + 4 * i, sizeof value);
        return value;
    }
};

// The library, loaded from the driver directory, its table filled; every exit closes the
// handle it opened and unloads it.
class BidiSession {
 public:
    // A failure at any point here just leaves ready_ false, so the owner must test Ready() before
    // calling anything that goes through the table.
    explicit BidiSession(DriverContext* ctx) {
        std::array<WCHAR, kPathCapacity + 1> path{};
        if (!CtxMakeDriverFilePath(ctx->hPrinter, path.data(), u"tv4man64.dll", path.size())[0]) return;
        module_.reset(LoadLibraryW(path.data()));
        if (!module_) return;
        const auto init = ModuleEntry<BidiInitializeProc>(module_.get(), kBidiInitializeEntry);
        // A table with an operation missing is refused as a missing entry is.
        ready_ = init && init(&table_) && table_.BidiOpen && table_.BidiClose && table_.BidiStartChannel &&
                 table_.BidiPrepareRequest && table_.BidiGetModelName && table_.BidiQuery && table_.BidiQueryEx;
    }
    // The handle is closed before the module's owner unloads the library.
    ~BidiSession() {
        // The handle can be set even when Open answered false, as with a device that opened but
        // does not answer, so it is tested here rather than the result of Open.
        if (handle_) table_.BidiClose(handle_);
    }
    // Two copies would hold the same handle and both would close it.
    BidiSession(const BidiSession&) = delete;
    BidiSession& operator=(const BidiSession&) = delete;

    bool Ready() const { return ready_; }
    // The device can be asked.
    bool Open(const WCHAR* printer) {
        BOOL answers = FALSE;
        void* handle = nullptr;
        const BOOL opened = table_.BidiOpen(printer, &handle, &answers);
        if (!opened) t_lastError = GetLastError();
        // Stored before the result is judged, so that the destructor closes whatever handle the
        // library gave.
        handle_ = handle;
        // A printer that opens but does not answer counts as a failure here, yet records no error
        // code.
        return opened && answers;
    }
    // `out` must have room for kBidiModelNameCapacity characters; it is cleared first, so a failed
    // call does not leave old text in it.
    bool ModelName(WCHAR* out) {
        std::memset(out, 0, kBidiModelNameCapacity * sizeof(WCHAR));
        const BOOL got = table_.BidiGetModelName(handle_, 0, out, kBidiModelNameCapacity);
        // Ends the text even if the library filled the whole buffer.
        out[kBidiModelNameCapacity - 1] = 0;
        if (!got) t_lastError = GetLastError();
        return got;
    }
    // Sets the channel that Ask, AskExSize and AskEx use, so it has to succeed before any of them.
    bool Start(std::uint32_t mode) {
        std::uintptr_t reserved = 0;
        return Succeeded(table_.BidiStartChannel(handle_, &channel_, mode, &reserved));
    }
    bool Prepare(std::uint16_t requestClass) {
        return Succeeded(table_.BidiPrepareRequest(handle_, &channel_, requestClass, 1));
    }
    // `atLeast` raises the buffer to the size of the item it will be copied to. If the reply needs
    // 10 bytes and the item holds 32, 32 zeroed bytes are allocated and the item's tail is written
    // as zeros.
    Reply Ask(std::uint32_t requestClass, std::uint32_t atLeast = 0) {
        Reply reply;
        std::uint32_t needed = 0;
        // The return value of the size call is not used; only the size it reports decides whether
        // there is an answer.
        table_.BidiQuery(channel_, requestClass, nullptr, 0, &needed);
        if (needed == 0) return reply;
        reply.size = std::max(needed, atLeast);
        reply.data = Allocate(reply.size);
        if (!reply.data) {
            reply.held = false;
            return reply;
        }
        std::uint32_t again = 0;
        reply.result = table_.BidiQuery(channel_, requestClass, reply.data.get(), reply.size, &again);
        return reply;
    }
    // Class 15's sub ids: the size call answers when it succeeds, or when it is refused
    // as access denied with a size given.
    bool AskExSize(std::uint32_t sub, std::uint32_t* needed) {
        *needed = 0;
        // The class is fixed, and QueryDeviceDetails and QueryDeviceDataOnly prepare it before
        // they ask for a sub id.
        const BOOL answered = table_.BidiQueryEx(channel_, kBidiClassDetails, sub, nullptr, 0, needed);
        return answered || (GetLastError() == ERROR_ACCESS_DENIED && *needed > 0);
    }
    BOOL AskEx(std::uint32_t sub, void* buffer, std::uint32_t size, std::uint32_t* needed) {
        return table_.BidiQueryEx(channel_, kBidiClassDetails, sub, buffer, size, needed);
    }

 private:
    ScopedModule module_;
    BidiApiTable table_{};
    void* handle_ = nullptr;
    void* channel_ = nullptr;
    bool ready_ = false;
};

// --- The steps of the full query --------------------------------------------------------

// The tray step; false only when a reply cannot be held.
bool QueryTrays(DriverContext* ctx, BidiSession& session) {
    // When no module wants details, the step sets presence items only and leaves default trays,
    // separator masks and function bits untouched.
    const bool details = RaiseForAnswer(ctx, kBidiEventWantTrayDetails) != 0;
    const Reply trays = session.Ask(kBidiClassTrays);
    if (!trays.held) return false;
    if (!trays.data) return true;
    Reply paper, media, attributes;
    Block lists;  // per tray index: the ids reported as default cover, mark and back-cover tray
    if (details) {
        paper = session.Ask(kBidiClassTrayPaper);
        if (!paper.held) return false;
        // A missing companion list ends the step as a success before the loop has run, so the
        // presence items also stay as ClearReportedItems left them.
        if (!paper.data) return true;
        media = session.Ask(kBidiClassTrayMedia);
        if (!media.held) return false;
        if (!media.data) return true;
        attributes = session.Ask(kBidiClassTrayAttributes);
        if (!attributes.held) return false;
        if (!attributes.data) return true;
        // One block holds three lists of equal length. The reply is at most 1 MiB, so the product
        // cannot wrap, but Allocate's limit applies to the product: more than 349525 bytes of
        // attributes fails the step.
        lists = Allocate(3 * attributes.size);
        if (!lists) return false;
        // Fired ahead of the loop because the chapter module writes its fallback source to its
        // three default trays here; a separator tray found below then overwrites it.
        CtxFireModuleEvent(ctx, kBidiEventTrayAttributesArrived, nullptr);
    }
    const std::uint32_t listEntries = details ? attributes.size / 4 : 0;
    const std::span<std::uint32_t> cover(reinterpret_cast<std::uint32_t*>(lists.get()), listEntries);
    // With 16 bytes of attributes each list has 4 entries: cover starts at entry 0, mark at 4 and
    // back at 8. Without details the spans are empty.
    const std::span<std::uint32_t> mark(cover.data() + listEntries * (details ? 1 : 0), listEntries);
    const std::span<std::uint32_t> back(cover.data() + listEntries * (details ? 2 : 0), listEntries);
    std::uint32_t covers = 0, marks = 0, backs = 0;
    // One bit mask per separator kind, with a bit for each tray that serves as that kind.
    std::array<std::uint32_t, 3> separators{};
    std::uint8_t function = 0;

    // The lists run in parallel: entry i of paper, media and attributes belongs to entry i of the
    // tray list.
    for (std::uint32_t i = 0; i < trays.Entries(); ++i) {
        const std::uint32_t tray = trays.Entry(i);
        if (const std::uint16_t presence = BidiTrayItemId(tray, BidiTrayItem::Presence))
            ItmSetRawValue(ctx, presence, 1);
        if (!details) continue;

        std::uint16_t size = BidiLookupCode(BidiPaperMap(), paper.Entry(i));
        std::uint32_t rotated = 0;
        if (size == 0) {
            // The upright map has priority, so codes 0, 1 and 2, which are in both maps, count as
            // not turned. Code 23 gives value 1 upright; code 22 gives the same value 1 with
            // orientation 1.
            size = BidiLookupCode(BidiRotatedPaperMap(), paper.Entry(i));
            rotated = 1;
        }
        // These two map values are not kept as a tray's paper; 0 is stored in their place.
        if (size == 2048 || size == 2049) size = 0;
        if (const std::uint16_t item = BidiTrayItemId(tray, BidiTrayItem::Paper)) {
            // The check is made against this tray's own paper item, and a size it refuses is
            // stored as 0.
            if (!ItmIsMappedStoredValue(ctx, ItmFindDescriptor(ctx, item), size)) size = 0;
            ItmSetRawValue(ctx, item, size);
        }
        if (const std::uint16_t item = BidiTrayItemId(tray, BidiTrayItem::Orientation))
            ItmSetRawValue(ctx, item, rotated);

        std::uint16_t kind = BidiLookupCode(BidiMediaMap(), media.Entry(i));
        // Checked against the general media item, not the tray's. Code 0 maps to 2048, becomes 0
        // here and is stored below as 1.
        if (kind == 2048 || !ItmIsMappedStoredValue(ctx, ItmFindDescriptor(ctx, ITM_zdmMediaType), kind)) kind = 0;
        if (const std::uint16_t item = BidiTrayItemId(tray, BidiTrayItem::Media))
            ItmSetRawValue(ctx, item, kind ? kind : 1);

        // The bits read here are bit 0 for lock, 2 for cover, 3 for mark and 9 for back cover. The
        // separator bits are left to the chapter module, which is asked through events.
        const std::uint32_t word = attributes.Entry(i);
        const std::uint16_t lock = BidiTrayItemId(tray, BidiTrayItem::Lock);
        if (lock) ItmSetRawValue(ctx, lock, word & 1);
        for (std::uint32_t k = 1; k <= 3; ++k) {
            // The answer starts at 0, so no separator is recorded if no module handles the event.
            BidiTrayAttributeTest test{word, k, 0};
            CtxFireModuleEvent(ctx, kBidiEventTrayAttributeTest, &test);
            // The bit comes from the lock item's id. For tray 51 the item is 10255, and 10256 mod
            // 32 is 16, so bit 16 is set. A tray without a lock item sets no bit.
            if (test.answer && lock) separators[k - 1] |= 1u << ((lock + 1u) % 32);
        }
        const std::uint16_t source = BidiMapDeviceTray(tray);
        if (word & (1u << 2)) {
            ItmSetRawValue(ctx, ITM_zdmCoverDefTray, source);
            // Trays that are not cover trays leave a zero at their index, which
            // BidiPickDefaultTray skips.
            if (i < cover.size()) cover[i] = tray;
            ++covers;
        }
        if (word & (1u << 3)) {
            ItmSetRawValue(ctx, ITM_zdmMPDefTray, source);
            if (i < mark.size()) mark[i] = tray;
            ++marks;
        }
        if (word & (1u << 9)) {
            ItmSetRawValue(ctx, ITM_zdmReverseCoverDefTray, source);
            if (i < back.size()) back[i] = tray;
            ++backs;
        }
        // Kind 0 asks whether the tray is a separator of any of the three kinds.
        BidiTrayAttributeTest chapter{word, 0, 0};
        CtxFireModuleEvent(ctx, kBidiEventTrayAttributeTest, &chapter);
        if (chapter.answer) {
            // The module gets the address of `function` and sets its own bits there, beside those
            // added after the loop.
            BidiTrayAttributeTaken taken{word, source, &function};
            CtxFireModuleEvent(ctx, kBidiEventTrayAttributeTaken, &taken);
        }
    }
    if (!details) return true;

    // The default trays by preference, tray 3 when none was reported.
    const auto defaultOf = [](std::span<const std::uint32_t> list) {
        const std::uint32_t picked = BidiPickDefaultTray(list);
        return BidiMapDeviceTray(picked ? picked : 3);
    };
    // Replaces what the loop wrote to these three items, where the last tray reported had won. If
    // trays 52 and 54 are both cover trays, 52 ranks first and its source 288 is stored, whatever
    // their order in the reply.
    ItmSetRawValue(ctx, ITM_zdmCoverDefTray, defaultOf(cover));
    ItmSetRawValue(ctx, ITM_zdmMPDefTray, defaultOf(mark));
    ItmSetRawValue(ctx, ITM_zdmReverseCoverDefTray, defaultOf(back));
    // Bits are added, not assigned, to keep what the chapter module has set. A cover and a
    // back-cover tray alone give 1 + 64 = 65.
    if (covers) function |= 1;
    if (marks) function |= 2;
    if (separators[0]) function |= 4;
    if (separators[1]) function |= 8;
    if (separators[2]) function |= 16;
    if (backs) function |= 64;
    // Written even when 0, so a mask from an earlier query does not survive.
    ItmSetRawValue(ctx, ITM_zdmTrayChapterSep1, separators[0]);
    ItmSetRawValue(ctx, ITM_zdmTrayChapterSep2, separators[1]);
    ItmSetRawValue(ctx, ITM_zdmTrayChapterSep3, separators[2]);
    // QueryDeviceInformation reads these bits back from the devmode to store them for the printer.
    DmSetBidiFuncBits(ctx, function);
    return true;
}

bool QueryOptions(DriverContext* ctx, BidiSession& session) {
    const Reply options = session.Ask(kBidiClassOptions);
    if (!options.held) return false;
    // Sets items to 1 and never to 0, so it depends on ClearReportedItems having run. The mapped
    // items all lie in the cleared ranges; one added outside them would stay on once set. A code
    // that is not in the map is ignored.
    for (std::uint32_t i = 0; i < options.Entries(); ++i)
        if (const std::uint16_t item = BidiLookupCode(BidiOptionMap(), options.Entry(i))) ItmSetRawValue(ctx, item, 1);
    return true;
}

bool QueryMemory(DriverContext* ctx, BidiSession& session) {
    const Reply memory = session.Ask(kBidiClassMemory);
    if (!memory.held) return false;
    // The size test also covers a device without an answer, whose reply has no data to read.
    if (memory.size >= 4 && memory.result != -1) {
        std::uint32_t bytes;
        std::memcpy(&bytes, memory.data.get(), sizeof bytes);
        // Stored in units of 1024 bytes: 134217728 bytes become 131072.
        ItmSetRawValue(ctx, ITM_zdmPrinterMemory, bytes >> 10);
    }
    return true;
}

bool QuerySystemVersion(DriverContext* ctx, BidiSession& session) {
    const std::uint32_t capacity = Capacity(ctx, ITM_zdmSystemVersion);
    // The write below takes `capacity` bytes whatever the reply's length, so the buffer must be at
    // least that large.
    const Reply version = session.Ask(kBidiClassSystemVersion, capacity);
    if (!version.held) return false;
    if (version.data && version.result != 0) SetText(ctx, ITM_zdmSystemVersion, version.data.get(), capacity);
    return true;
}

// A text of class 15 into its item; false when the device gave none.
bool QueryDetailText(DriverContext* ctx, BidiSession& session, std::uint32_t sub, std::uint16_t id) {
    std::uint32_t needed = 0;
    if (!session.AskExSize(sub, &needed) || needed == 0) return false;
    const std::uint32_t capacity = Capacity(ctx, id);
    const std::uint32_t size = std::max(needed, capacity);
    const Block text = Allocate(size);
    if (!text) return false;
    // If the library refuses the second call the item keeps its text, but the function still
    // returns true, because the device did announce an answer.
    if (session.AskEx(sub, text.get(), size, &needed)) SetText(ctx, id, text.get(), capacity);
    return true;
}

// Returns nothing because it runs after the steps that can undo the query; a failure here costs
// only the details it would have added.
void QueryDeviceDetails(DriverContext* ctx, BidiSession& session) {
    if (!session.Prepare(kBidiClassDetails)) return;
    std::uint32_t memoryType = 0, needed = 0;
    if (session.AskEx(kBidiDetailMemoryType, &memoryType, sizeof memoryType, &needed)) {
        // A success with size 0 means that no data was given: the type is stored as 1 and neither
        // text is asked for. If the call itself fails, the item is left alone and the texts are
        // still tried.
        if (needed == 0) {
            ItmSetRawValue(ctx, ITM_zdmMemoryType, 1);
            return;
        }
        ItmSetRawValue(ctx, ITM_zdmMemoryType, memoryType == 2 ? 0 : 1);
    }
    // Without an emulation version the other text is not requested.
    if (!QueryDetailText(ctx, session, kBidiDetailEmulationVersion, ITM_zdmEmulationVersion)) return;
    QueryDetailText(ctx, session, kBidiDetailOther, ITM_zdmOther);
}

// The input-option, output-option and tray-presence items the full query reports afresh.
void ClearReportedItems(DriverContext* ctx) {
    // Both ends are included. The query steps only switch on what the device reports, so an option
    // or tray that has been removed would stay on without this.
    const auto clear = [ctx](std::uint16_t first, std::uint16_t last) {
        for (std::uint32_t id = first; id <= last; ++id) ItmSetRawValue(ctx, static_cast<std::uint16_t>(id), 0);
    };
    clear(ITM_zdmSourceOptionTypeDuplex, ITM_zdmSourceOptionType31);  // 10014-10045
    clear(10046, 10109);                                             // output options
    clear(10290, 10353);
    // Covers the presence and orientation items; the paper, media and lock items of a tray that is
    // no longer reported keep their values.
    clear(ITM_zdmTrayField0, ITM_zdmTrayOrient31);  // 10111-10174
}

// All or nothing: any step that fails puts section 2 back as it was.
bool QueryAll(DriverContext* ctx, BidiSession& session) {
    const SysMemoryPtr<std::uint8_t> saved(static_cast<std::uint8_t*>(SysAllocZeroed(kDmExtensionSize)));
    if (!saved || !ctx->devmode) return false;
    // The copy must be taken before ClearReportedItems, or a failed query would put back the
    // cleared items.
    std::memcpy(saved.get(), ctx->devmode->extension, kDmExtensionSize);
    ClearReportedItems(ctx);
    // The first step that fails stops the rest, and the events and the save further down are then
    // not reached.
    if (!QueryTrays(ctx, session) || !QueryOptions(ctx, session) || !QueryMemory(ctx, session) ||
        !QuerySystemVersion(ctx, session)) {
        std::memcpy(ctx->devmode->extension, saved.get(), kDmExtensionSize);
        return false;
    }
    CtxFireModuleEvent(ctx, kBidiEventQueryComplete, nullptr);
    QueryDeviceDetails(ctx, session);
    // Comes last so that the detail texts written just before are already in the items.
    PrnSaveItems(ctx->hPrinter, ctx, 2, kPrnSaveListedInternal);
    return true;
}

bool QueryDeviceDataOnly(DriverContext* ctx, BidiSession& session) {
    if (!QuerySystemVersion(ctx, session)) return false;
    // Failing to prepare the details does not fail this query; the system version alone is enough.
    if (session.Prepare(kBidiClassDetails))
        QueryDetailText(ctx, session, kBidiDetailEmulationVersion, ITM_zdmEmulationVersion);
    return true;
}

bool SameText(const WCHAR* a, const WCHAR* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    // Equal only if both texts ended together: "AB" and "ABC" stop at the end of the first and
    // differ there. Case counts.
    return *a == *b;
}

// The name the device reports against the model INI's lists ("Models1", "Models2", ...,
// or else [Models], whose name is `model`).
bool ModelAccepted(DriverContext* ctx, const WCHAR* device, const WCHAR* model) {
    const bool check = BidiIsModelCheckEnabled(ctx) != 0;
    bool listed = false;
    // Section numbers run on while sections are found; a model INI holds a few.
    for (std::int32_t i = 1; i < 10000; ++i) {
        const WCHAR* name = InstGetModelNameOf(ctx, i);
        if (!name) {
            // No first numbered list means there are none at all, and the decision passes to the
            // [Models] name after the loop.
            if (i == 1) break;
            return false;
        }
        listed = true;
        if (check && SameText(device, name)) return true;
    }
    // Reached without numbered lists, this refuses the device only when checking is on and its
    // name differs from `model`.
    return !(check && !listed && !SameText(device, model));
}

bool RunQuery(DriverContext* ctx, std::uint32_t flags) {
    std::array<WCHAR, kBidiModelNameCapacity> device{}, model{};
    const WCHAR* name = InstGetModelName(ctx);
    if (!name) return false;
    // The numbered lists are read into the same place.
    std::copy_n(name, std::min<std::size_t>(std::char_traits<char16_t>::length(name), model.size() - 1), model.data());
    BidiSession session(ctx);
    if (!session.Ready() || !session.Open(CtxGetPrinterName(ctx)) || !session.ModelName(device.data())) return false;
    if (!ModelAccepted(ctx, device.data(), model.data())) return false;
    // The channel mode and the set of questions both follow from this flag and have to agree.
    const bool dataOnly = (flags & kBidiDeviceDataOnly) != 0;
    if (!session.Start(dataOnly ? kBidiChannelDeviceData : kBidiChannelFull)) return false;
    return dataOnly ? QueryDeviceDataOnly(ctx, session) : QueryAll(ctx, session);
}

// Uses a session of its own, closed again on return, so RunQuery opens the device afresh.
bool ProbeDevice(DriverContext* ctx) {
    BidiSession session(ctx);
    return session.Ready() && session.Open(CtxGetPrinterName(ctx));
}

// Steps shared by both queries: whether the device may be asked (the switch, the
// printer's bidirectional attribute, the device answering), the progress window around
// the query. Answers: 1 asked and answered, 0 failed, -1 switched off.
int AskDevice(DriverContext* ctx, void* window, std::uint32_t flags, const BidiProgressWindow* progress) {
    if (!BidiIsQueryEnabled(ctx)) return -1;
    // Probing before the progress window opens means that a device that does not answer shows no
    // window.
    if (!PrnIsBidiEnabled(ctx) || !ProbeDevice(ctx)) return 0;
    void* shown = nullptr;
    if ((flags & kBidiShowProgress) && progress && progress->open) shown = progress->open(ctx, window);
    const bool answered = RunQuery(ctx, flags);
    // Runs after success and failure alike. `shown` can be non-null only if `progress` was, so the
    // pointer needs no second test.
    if (shown && progress->close) progress->close(shown);
    return answered ? 1 : 0;
}

// The version items emptied after a query that failed.
struct EmptyVersions {
    // Allocated before the device is asked, so that emptying the items after a failure cannot
    // itself run out of memory.
    Block system, emulation;
    std::uint32_t systemSize, emulationSize;
    bool Held() const { return system && emulation; }
    void Apply(DriverContext* ctx) const {
        SetText(ctx, ITM_zdmSystemVersion, system.get(), systemSize);
        SetText(ctx, ITM_zdmEmulationVersion, emulation.get(), emulationSize);
    }
};
EmptyVersions MakeEmptyVersions(DriverContext* ctx) {
    // The sizes are fixed first, since the two allocations and Apply all use them.
    EmptyVersions empty{{}, {}, Capacity(ctx, ITM_zdmSystemVersion), Capacity(ctx, ITM_zdmEmulationVersion)};
    empty.system = Allocate(empty.systemSize);
    empty.emulation = Allocate(empty.emulationSize);
    return empty;
}

}  // namespace

BOOL QueryDeviceInformation(DriverContext* ctx, void* window, std::uint32_t flags,
                            const BidiProgressWindow* progress) {
    t_lastError = 0;
    if (!ctx || !ctx->devmode) return FALSE;
    // In this state the device is not asked, and neither the items nor the device-info flag is
    // changed.
    if (SrvGetPullState(ctx) == 1) return TRUE;
    const EmptyVersions empty = MakeEmptyVersions(ctx);
    if (!empty.Held()) return FALSE;
    // Clears the data-only flag, so this entry runs the full query whatever the caller passes.
    const int asked = AskDevice(ctx, window, flags & ~kBidiDeviceDataOnly, progress);
    // Being switched off is not an error: the flag says there is no device information, but the
    // call succeeds and the version texts stay.
    if (asked < 0) {
        DmSetDeviceInfoFlag(ctx, 0);
        return TRUE;
    }
    if (asked == 0) {
        DmSetDeviceInfoFlag(ctx, 0);
        // A failed full query has already restored the extension, so this has to follow it for the
        // blank version texts to remain.
        empty.Apply(ctx);
        return FALSE;
    }
    const std::uint32_t one = 1;
    // Read after the query, because the tray step is what stores these bits.
    const std::uint8_t function = DmGetBidiFuncBits(ctx);
    BidiSetFlagValue(ctx->hPrinter, &one);
    BidiSetFuncValue(ctx->hPrinter, &function);
    DmSetDeviceInfoFlag(ctx, 1);
    // The cache is deleted when printer data can be written. Otherwise the results are saved to
    // it, unless the connection flag is 1.
    if (BidiCanWritePrinterData(ctx)) BidiDeleteDeviceCache(ctx);
    else if (DmGetConnectionFlag(ctx) != 1) BidiSaveDeviceCache(ctx);
    return TRUE;
}

// Unlike the full query, this one does not look at the pull state and leaves the device-info flag,
// the printer's stored values and the cache alone. A failure still empties both version texts.
BOOL BidiQueryDeviceDataWith(DriverContext* ctx, void* window, const BidiProgressWindow* progress) {
    t_lastError = 0;
    if (!ctx || !ctx->devmode) return FALSE;
    const EmptyVersions empty = MakeEmptyVersions(ctx);
    if (!empty.Held()) return FALSE;
    const int asked = AskDevice(ctx, window, kBidiShowProgress | kBidiDeviceDataOnly, progress);
    if (asked < 0) return TRUE;
    if (asked == 0) empty.Apply(ctx);
    return asked == 1;
}

std::int32_t BidiQueryDeviceQuietly(DriverContext* ctx) {
    // The settings service's build asks with its own flag; neither shows a window.
    const std::uint32_t flags = zunt::CoreLibraryKind() == zunt::LibraryKind::Service ? kBidiLegacyLibrary : kBidiNoWindow;
    // The answer is also 1 when querying is switched off or the pull state is 1, so it does not
    // prove that the device was asked.
    return QueryDeviceInformation(ctx, nullptr, flags) ? 1 : 0;
}

// Reading does not reset it. A failed query can still leave 0 here, for example when the model
// name is not accepted.
std::uint32_t BidiLastQueryError() { return t_lastError; }
