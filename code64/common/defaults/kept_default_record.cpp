#include "defaults/kept_default_record.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "core/handle_owners.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/record_defaults.h"
#include "description/description_cache.h"
#include "items/devmode_copies.h"
#include "items/item_access.h"
#include "items/item_table.h"
#include "language/resource_strings.h"
#include "rules/evaluator.h"
#include "storage/font_lists.h"
#include "storage/item_store.h"
#include "storage/system_info.h"

#include "base/memory.h"
#include "windows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// What the build reads, and how each is accounted for. Every step was read for it
// (DmBuildDefaultDevmode and all it calls: the stored device mode's adoption, the option
// defaults and their kept pass, the private header, the help-file languages, the UI
// font name, the charset languages, the driver id, the work-section defaults, the public
// fields, the check pass, the derived items and their module event, the common block's
// header, the environment flags; then PrnLoadStartupItems: the settings INI's sections,
// the printer's data and its font lists, the user information file, the device cache;
// then creation's step after the build: the batch-install INI, kept only when nothing
// was waiting there).
//   From the machine (the spooler's printer, driver and data records, the registry keys
//   of the companions, the machine settings behind the version, the user and the
//   administrator setting, the model INI, the settings INI and the user information file,
//   the driver folder searched for the terminal services helper, the resource libraries'
//   files): the machine's change stamp, taken by creation before the build's first read
//   and again when the build is done. An outcome is kept only when both are valid and
//   equal, and laid only over an open whose own stamp is that one. A build that wrote to
//   the machine moved the stamp and is not kept; a write that was refused left the machine
//   as it was, and the same handle is refused again.
//   From the process and the thread, all in the key:
//   - the description image and the cache's epoch (an address can come back after the
//     cache was freed), the library kind, the creation mode, whether stored items load;
//   - the printer handle and the description printer's handle: a handle's value is never
//     given twice in a process, so it names one printer and one grant of access;
//   - the work area as creation left it, compared whole but for the blocks the context
//     owns: the language code, driver and printer names, mode, flags, kind (the
//     context-init flag is folded into it), the settings-lock and administrator-check
//     bits, the printer's attributes and connection state taken from the caller's
//     printer record;
//   - the ANSI code page, the process's answers to the OS version test and (when stored
//     items load) to the terminal-server test, which places the settings INI; the machine
//     root is named by the stamp (its counters' mapping and the watch's instance are new
//     for each root the process maps);
//   - the thread's token: a thread that impersonates is never served from or kept (the
//     administrator check itself impersonates the process's own identity, which the
//     machine settings decide).
//   What creation made before the build is the same for every context of one library:
//   the item table is the prototype's copy, the model constants the library's, the
//   page table a copy of the template's, the snapshots and the two reference records zero, the module
//   holder the module table's copy, the list table empty; each is checked when an
//   outcome is kept, and a build that changed any of the owned blocks or the context's
//   own fields is not kept. No clock is read. The core's globals the steps read are the
//   library kind, the context-init flag (through the kind), the description cache and
//   the kept option-default pass (which gives the bytes the pass would), the per-process
//   answers (in the key), the feature modules' table (constant) and the warning handler:
//   a build that raised a warning is not kept, since a replay would not raise it. Nor is
//   a build during which an allocation failed: its outcome lacks what that step made.
//   What is not replayed: the resource libraries the build may have loaded and the judges'
//   descriptor cache. Both are loaded on first use, so a context without them answers the
//   same. The font lists are laid as copies of their own, with new references.
// What keeping costs: the first build of a key is only seen (its key and work area are
// set aside); the next build of that key from the same work area is noted, and the opens
// after it are laid. Noting reads the item rows, the owned blocks and the work area in
// place, without copies but for the work area's: before the build, to prove them as
// creation made them, and after it. The rows are compared with the prototype every table
// is copied from (the new table's copy has just read it): every row's flags are kept, as
// a build moves the change marks of nearly every row, and any other word that moved.
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Range {
    std::size_t at;
    std::size_t size;
    std::size_t end() const { return at + size; }
};

#define ZUNT_WORK_FIELD(name) Range{offsetof(ContextWorkArea, name), sizeof(ContextWorkArea::name)}

// The work area's pointers to blocks this context owns: each context has its own, so
// they are left out of the comparison; a build that changes one is not kept.
constexpr Range kOwnedBlocks[] = {
    ZUNT_WORK_FIELD(snapshots),     ZUNT_WORK_FIELD(conditionStack), ZUNT_WORK_FIELD(modules),
    ZUNT_WORK_FIELD(shadowDevmode), ZUNT_WORK_FIELD(defaultDevmode), ZUNT_WORK_FIELD(lists),
};
// Descriptor addresses the judges keep: filled on first use, not replayed.
constexpr Range kLazyCache = ZUNT_WORK_FIELD(judgeItemCache);
// Every other pointer of the work area: compared as bytes (null before a build); a build
// that sets one is not kept.
constexpr Range kOtherPointers[] = {
    ZUNT_WORK_FIELD(sheetService), ZUNT_WORK_FIELD(requestInput),   ZUNT_WORK_FIELD(requestOutput),
    ZUNT_WORK_FIELD(pagePointers), ZUNT_WORK_FIELD(savedFontTable), ZUNT_WORK_FIELD(uiFonts),
    ZUNT_WORK_FIELD(pageWord),     ZUNT_WORK_FIELD(presetCache),    ZUNT_WORK_FIELD(moduleScratch),
    ZUNT_WORK_FIELD(moduleBuffer), ZUNT_WORK_FIELD(plugState),      ZUNT_WORK_FIELD(frame),
};
#undef ZUNT_WORK_FIELD

// The parts of the work area compared before a build (all but the owned blocks), in order.
const std::vector<Range>& ComparedSpans() {
    static const std::vector<Range> spans = [] {
        std::vector<Range> owned(std::begin(kOwnedBlocks), std::end(kOwnedBlocks));
        std::sort(owned.begin(), owned.end(), [](const Range& a, const Range& b) { return a.at < b.at; });
        std::vector<Range> out;
        std::size_t at = 0;
        for (const Range& r : owned) {
            if (r.at > at) out.push_back({at, r.at - at});
            at = r.end();
        }
        if (at < sizeof(ContextWorkArea)) out.push_back({at, sizeof(ContextWorkArea) - at});
        return out;
    }();
    return spans;
}

const std::uint8_t* BytesOf(const void* p) { return static_cast<const std::uint8_t*>(p); }

// A run of the work area's bytes that a build changed, its bytes held in the outcome's
// buffer of them, one after another.
struct Patch {
    std::uint32_t at;
    std::uint32_t size;
};

// One changed word of an item row (never `side`, the context's own).
struct RowWord {
    std::uint32_t row;
    std::uint32_t word;
    std::uint64_t value;
};
constexpr std::size_t kRowWords = sizeof(ItemDescriptor) / sizeof(std::uint64_t);
constexpr std::size_t kSideWord = offsetof(ItemDescriptor, side) / sizeof(std::uint64_t);
constexpr std::size_t kFlagsWord = offsetof(ItemDescriptor, flags) / sizeof(std::uint64_t);
static_assert(sizeof(ItemDescriptor) % sizeof(std::uint64_t) == 0);

// A font list the stored-item load attached: its bytes, and the record's byte that holds
// its reference (each context's references are its own, so a new one is written there).
struct KeptList {
    std::uint32_t at;
    Bytes bytes;
};
// The record's list items with their count items and entry sizes.
struct FontListItems {
    std::uint16_t count, list;
    std::uint32_t entrySize;
};
constexpr FontListItems kFontListItems[] = {
    {10004, 10005, kFontTableEntrySize}, {10006, 10007, kFontEntrySize}, {10008, 10009, kFontEntrySize}};

struct KeptKey {
    std::uint16_t mode = 0;
    bool loadStored = false;
    bool terminalServer = false;  // the process's answer, which places the settings INI
    const CompiledDescription* description = nullptr;
    std::uint64_t epoch = 0;
    zunt::LibraryKind library = zunt::LibraryKind::Interface;
    HANDLE printer = nullptr;
    HANDLE descriptionPrinter = nullptr;
    UINT codePage = 0;
    bool nt5 = false;
    DmAfterBuild after = nullptr;
    // Also names the machine: its counters' mapping and the watch's instance are new for
    // each machine root the process maps.
    ZUNT_CHANGE_STAMP stamp{};
    bool operator==(const KeptKey&) const = default;
};

struct KeptRecord {
    KeptKey key;
    Bytes workBefore;  // the whole area; the owned blocks are not compared
    Bytes record;
    std::vector<KeptList> lists;
    // The rows after the build: every row's flags (a build that sets a row moves its change
    // marks, and it sets nearly every row), and each other word that changed.
    std::vector<std::uint64_t> flags;
    std::vector<RowWord> rows;
    // The same rows laid once, with side blocks of their own: the tables of the opens
    // laid from this outcome read them in place until they change one. Null when there
    // was no memory for it (each open then lays a table of its own from the two above).
    ItemTableImagePtr image;
    std::vector<Patch> work;
    Bytes workBytes;       // the patches' bytes, in their order
    Bytes conditionStack;  // empty when the build left it as it was
    DWORD lastError = 0;
};

// A build of a key seen once, with the work area it started from. Noting a build costs
// it a good part of its time, so only a build that starts out as one seen before, at
// the same stamp and epoch, is noted: a printer opened once pays nothing for keeping.
struct SeenOnce {
    KeptKey key;
    Bytes workBefore;
};

constexpr std::size_t kKeptRecords = 8;
// Held apart from the outcomes, so that a run of printers each opened once cannot push
// out an outcome that is laid.
constexpr std::size_t kSeenOnce = 8;

struct Store {
    std::mutex lock;
    std::vector<std::shared_ptr<const KeptRecord>> records;  // most recently made last
    std::vector<SeenOnce> seen;                              // most recently seen last
};

Store& Kept() {
    static Store store;
    return store;
}

std::atomic<DmStampSource> g_stampSource{nullptr};
std::atomic<std::uint64_t> g_replays{0};

bool ReadStamp(ZUNT_CHANGE_STAMP& stamp) {
    const DmStampSource source = g_stampSource.load(std::memory_order_acquire);
    return (source ? source : ZuntMachineChangeStamp)(&stamp) != FALSE;
}

// Whether the thread impersonates; the thread's last error is left as it was.
bool ThreadImpersonates() {
    const DWORD error = GetLastError();
    ScopedObject token;
    const bool impersonates = OpenThreadToken(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)), TOKEN_QUERY,
                                              TRUE, token.receive()) != FALSE;
    token.reset();
    SetLastError(error);
    return impersonates;
}

bool MakeKey(const DriverContext* ctx, std::uint16_t mode, bool loadStored, const DmMachineStamp& before,
             DmAfterBuild after, KeptKey& key) {
    if (!before.valid || !ctx->description || !ctx->work || !ctx->model || !ctx->work->lists) return false;
    if (ctx->devmode || ctx->resourceLibrary || ctx->neutralResourceLibrary || ThreadImpersonates()) return false;
    key.mode = mode;
    key.loadStored = loadStored;
    key.terminalServer = loadStored && SysIsTerminalServer(ctx->hPrinter);
    key.description = ctx->description;
    key.epoch = DescCacheEpoch();
    key.library = zunt::CoreLibraryKind();
    key.printer = ctx->hPrinter;
    key.descriptionPrinter = ctx->hDescriptionPrinter;
    key.codePage = GetACP();
    key.nt5 = SysIsNt5OrLater();
    key.stamp = before.stamp;
    key.after = after;
    return true;
}

bool SameWorkArea(const Bytes& kept, const ContextWorkArea* work) {
    if (kept.size() != sizeof(ContextWorkArea)) return false;
    for (const Range& span : ComparedSpans())
        if (std::memcmp(kept.data() + span.at, BytesOf(work) + span.at, span.size) != 0) return false;
    return true;
}

Bytes CopyOf(const ContextWorkArea* work) { return Bytes(BytesOf(work), BytesOf(work) + sizeof(ContextWorkArea)); }

std::shared_ptr<const KeptRecord> Find(const KeptKey& key, const ContextWorkArea* work) {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    for (auto it = store.records.rbegin(); it != store.records.rend(); ++it)
        if ((*it)->key == key && SameWorkArea((*it)->workBefore, work)) return *it;
    return nullptr;
}

// Outcomes and sightings of images the cache has freed since, or of an older machine,
// never match again.
void PruneStale(Store& store, const KeptKey& key) {
    auto stale = [&](const KeptKey& k) { return k.epoch != key.epoch || k.stamp != key.stamp; };
    std::erase_if(store.records, [&](const auto& r) { return stale(r->key); });
    std::erase_if(store.seen, [&](const SeenOnce& s) { return stale(s.key); });
}

// Whether a build of the key starting out from `work` was seen before; the sighting is
// used up, as the build about to run is noted. Otherwise this build is remembered as
// seen once, its key and `copy` (the work area's bytes) moved into the store.
bool SeenBefore(KeptKey& key, const ContextWorkArea* work, Bytes& copy) {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    for (auto it = store.seen.begin(); it != store.seen.end(); ++it)
        if (it->key == key && SameWorkArea(it->workBefore, work)) {
            store.seen.erase(it);
            return true;
        }
    PruneStale(store, key);
    if (store.seen.size() >= kSeenOnce) store.seen.erase(store.seen.begin());
    store.seen.push_back({std::move(key), std::move(copy)});
    return false;
}

void Keep(std::shared_ptr<const KeptRecord> record) {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    PruneStale(store, record->key);
    if (store.records.size() >= kKeptRecords) store.records.erase(store.records.begin());
    store.records.push_back(std::move(record));
}

bool Replay(DriverContext* ctx, const KeptRecord& kept) {
    // The build's rows, shared; else the table as a new one with the build's flags, in one pass.
    if (kept.image) {
        if (!(ctx->items = ItmShareTable(kept.image))) return false;
    } else if (!(ctx->items = ItmCreateTable(kept.flags.data()))) {
        return false;
    }
    SysMemoryPtr<DevmodeRecord> record(static_cast<DevmodeRecord*>(SysAllocUnfilled(sizeof(DevmodeRecord))));
    if (!record) return false;
    std::memcpy(record.get(), kept.record.data(), sizeof(DevmodeRecord));
    std::vector<std::uint32_t> attached;
    for (const KeptList& list : kept.lists) {
        void* copy = SysAllocZeroed(list.bytes.size());
        const std::uint32_t reference = copy ? CtxAttachList(ctx, copy) : 0;
        if (!reference) {
            SysFreeMemory(copy);
            for (std::uint32_t r : attached) CtxFreeList(ctx, r);
            return false;
        }
        attached.push_back(reference);
        std::memcpy(copy, list.bytes.data(), list.bytes.size());
        std::memcpy(reinterpret_cast<std::uint8_t*>(record.get()) + list.at, &reference, sizeof reference);
    }
    if (!kept.image) {
        auto* rows = reinterpret_cast<std::uint64_t*>(ctx->items->rows);
        for (const RowWord& patch : kept.rows) rows[patch.row * kRowWords + patch.word] = patch.value;
    }
    auto* work = reinterpret_cast<std::uint8_t*>(ctx->work);
    const std::uint8_t* bytes = kept.workBytes.data();
    for (const Patch& patch : kept.work) {
        std::memcpy(work + patch.at, bytes, patch.size);
        bytes += patch.size;
    }
    if (!kept.conditionStack.empty())
        std::memcpy(ctx->work->conditionStack, kept.conditionStack.data(), kept.conditionStack.size());
    ctx->devmode = record.release();
    SetLastError(kept.lastError);
    g_replays.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool AllZero(const void* block, std::size_t size) {
    const std::uint8_t* p = BytesOf(block);
    return size == 0 || (p[0] == 0 && std::memcmp(p, p + 1, size - 1) == 0);
}

// The bits in which a row differs from another, its side pointer left out.
inline std::uint64_t RowDifference(const std::uint64_t* a, const std::uint64_t* b) {
    std::uint64_t difference = 0;
    for (std::size_t word = 0; word < kRowWords; ++word)
        if (word != kSideWord) difference |= a[word] ^ b[word];
    return difference;
}

const std::uint64_t* WordsOf(const ItemDescriptor* rows) { return reinterpret_cast<const std::uint64_t*>(rows); }

// Whether row `row`'s side block lies at its place in the run that starts at `sides`.
inline bool SideInPlace(const ItemDescriptor& row, const ItemSideBlock* sides, std::size_t at) {
    return reinterpret_cast<std::uintptr_t>(row.side) ==
           reinterpret_cast<std::uintptr_t>(sides) + at * sizeof(ItemSideBlock);
}

// The table's side blocks as a new table lays them: one run in row order from `sides`,
// each holding what the prototype's holds. The count of rows when so, else 0.
std::size_t SidesAsCreated(const ItemTable* items, const ItemSideBlock* sides, const ItemTablePrototype& prototype) {
    if (!sides || !prototype.rows || prototype.count <= 0 || items->count != prototype.count) return 0;
    const auto count = static_cast<std::size_t>(prototype.count);
    return std::memcmp(sides, prototype.sides, count * sizeof(ItemSideBlock)) == 0 ? count : 0;
}

// The table holds a new table's rows and side blocks, its side blocks from `sides`. The
// rows are compared with the prototype they were copied from, which a new table's copy
// has just read.
bool RowsAsCreated(const ItemTable* items, const ItemSideBlock* sides) {
    const ItemTablePrototype prototype = ItmGetPrototype();
    const std::size_t count = SidesAsCreated(items, sides, prototype);
    if (!count) return false;
    const std::uint64_t* now = WordsOf(items->rows);
    const std::uint64_t* created = WordsOf(prototype.rows);
    std::uint64_t difference = 0;
    bool inPlace = true;
    for (std::size_t row = 0; row < count; ++row) {
        difference |= RowDifference(now + row * kRowWords, created + row * kRowWords);
        inPlace &= SideInPlace(items->rows[row], sides, row);
    }
    return difference == 0 && inPlace;
}

// The rows after a build, when they were a new table's before it (RowsAsCreated) and
// the side blocks are still as creation made them, where they were: every row's flags
// and each other word that differs from the prototype's.
bool NoteRows(const ItemTable* items, const ItemSideBlock* sides, KeptRecord& kept) {
    const ItemTablePrototype prototype = ItmGetPrototype();
    const std::size_t count = SidesAsCreated(items, sides, prototype);
    if (!count) return false;
    const std::uint64_t* now = WordsOf(items->rows);
    const std::uint64_t* created = WordsOf(prototype.rows);
    kept.flags.resize(count);
    bool inPlace = true;
    for (std::size_t row = 0; row < count; ++row) {
        const std::uint64_t* a = now + row * kRowWords;
        const std::uint64_t* b = created + row * kRowWords;
        inPlace &= SideInPlace(items->rows[row], sides, row);
        kept.flags[row] = a[kFlagsWord];
        std::uint64_t other = 0;
        for (std::size_t word = 0; word < kRowWords; ++word)
            if (word != kSideWord && word != kFlagsWord) other |= a[word] ^ b[word];
        if (other)
            for (std::size_t word = 0; word < kRowWords; ++word)
                if (word != kSideWord && word != kFlagsWord && a[word] != b[word])
                    kept.rows.push_back(
                        {static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(word), a[word]});
    }
    return inPlace;
}

// The blocks a context owns, but for its item rows, hold what creation puts there, with
// no pointer of their own moved: before a build, and again after it (a build that wrote
// into one is not kept).
// The page table as creation copied it from the template (the graphics library shares the
// template's own): the same rows and, page by page, the same control records.
bool PagesAsCreated(const PageTable* pages) {
    const PageTable* from = CtxGetTemplate().pages;
    if (!pages || pages == from) return true;
    if (!from || pages->count != from->count) return false;
    for (std::int64_t i = 0; i < pages->count; ++i) {
        PageRecord row = pages->rows[i];
        const PageRecord& source = from->rows[i];
        const std::size_t controls = source.controlCount > 0 ? static_cast<std::size_t>(source.controlCount) : 0;
        if (controls && (!row.controls || std::memcmp(row.controls, source.controls, controls * sizeof(ControlRecord)) != 0))
            return false;
        row.controls = source.controls;
        if (std::memcmp(&row, &source, sizeof row) != 0) return false;
    }
    return true;
}

bool OwnedAsCreated(const DriverContext* ctx, const UcfModuleHolder& modules) {
    const ContextWorkArea& w = *ctx->work;
    for (const DevmodeRecord* s : w.snapshots)
        if (s && !AllZero(s, sizeof(DevmodeRecord))) return false;
    if ((w.shadowDevmode && !AllZero(w.shadowDevmode, sizeof(DevmodeRecord))) ||
        (w.defaultDevmode && !AllZero(w.defaultDevmode, sizeof(DevmodeRecord))))
        return false;
    if (std::memcmp(ctx->model, &CtxGetModelConstants(), sizeof(ModelConstants)) != 0) return false;
    if (!PagesAsCreated(ctx->pages)) return false;
    if (!w.modules || w.modules->entries != modules.entries || w.modules->count != modules.count) return false;
    std::int32_t count = 0;
    const UcfModuleEntry* table = UcfGetModuleTable(&count);
    if (modules.entries && modules.count == count)
        for (std::int32_t i = 0; i < count; ++i) {
            const UcfModuleEntry& e = modules.entries[i];
            if (e.stateSize != table[i].stateSize || e.notify != table[i].notify || e.message != table[i].message ||
                e.event != table[i].event || (e.state && !AllZero(e.state, static_cast<std::size_t>(e.stateSize))))
                return false;
        }
    return true;
}

// What each byte of the work area is to a build's outcome.
enum class WorkByte : std::uint8_t { Laid, Owned, Lazy, Pointer };

const std::array<WorkByte, sizeof(ContextWorkArea)>& WorkBytes() {
    static const auto bytes = [] {
        std::array<WorkByte, sizeof(ContextWorkArea)> out{};
        auto mark = [&](const Range& r, WorkByte kind) {
            for (std::size_t i = r.at; i < r.end(); ++i) out[i] = kind;
        };
        for (const Range& r : kOwnedBlocks) mark(r, WorkByte::Owned);
        for (const Range& r : kOtherPointers) mark(r, WorkByte::Pointer);
        mark(kLazyCache, WorkByte::Lazy);
        return out;
    }();
    return bytes;
}

// The work area's changes, as patches of the bytes a build's outcome lays, their bytes
// in `bytes`; false when the build changed an owned block's pointer or set another
// pointer. Blocks of unchanged bytes are passed over whole.
bool DiffWorkArea(const Bytes& before, const ContextWorkArea* after, std::vector<Patch>& patches, Bytes& bytes) {
    const std::uint8_t* now = BytesOf(after);
    const auto& kinds = WorkBytes();
    constexpr std::size_t kBlock = 64;
    std::size_t runStart = 0, runEnd = 0;  // the patch being gathered, empty when equal
    auto flush = [&] {
        if (runEnd > runStart) {
            patches.push_back({static_cast<std::uint32_t>(runStart), static_cast<std::uint32_t>(runEnd - runStart)});
            bytes.insert(bytes.end(), now + runStart, now + runEnd);
        }
        runStart = runEnd = 0;
    };
    for (std::size_t block = 0; block < sizeof(ContextWorkArea); block += kBlock) {
        const std::size_t end = std::min(block + kBlock, sizeof(ContextWorkArea));
        if (std::memcmp(before.data() + block, now + block, end - block) == 0) continue;
        for (std::size_t i = block; i < end; ++i) {
            if (before[i] == now[i]) continue;
            switch (kinds[i]) {
                case WorkByte::Owned:
                case WorkByte::Pointer: return false;
                case WorkByte::Lazy: continue;
                case WorkByte::Laid: break;
            }
            // A few unchanged bytes between two changes go along, never a byte of another kind.
            bool joins = runEnd > runStart && i - runEnd < 16;
            for (std::size_t j = runEnd; joins && j < i; ++j) joins = kinds[j] == WorkByte::Laid;
            if (!joins) {
                flush();
                runStart = i;
            }
            runEnd = i + 1;
        }
    }
    flush();
    return true;
}

// What noting a build needs from before it, besides the work area kept in the outcome:
// the context's own fields, the condition stack, where the side blocks lie, and the
// process's counts a build must leave alone. Taken without allocating.
struct BeforeBuild {
    DriverContext ctx;
    UcfModuleHolder modules;
    const ItemSideBlock* sides;
    std::array<std::int32_t, kRuleStackCells> stack{};
    bool hasStack;
    std::uint32_t warnings;
    std::size_t lists;
    std::uint64_t allocationFailures;

    explicit BeforeBuild(const DriverContext* c)
        : ctx(*c),
          modules(c->work->modules ? *c->work->modules : UcfModuleHolder{}),
          sides(c->items->count > 0 ? c->items->rows[0].side : nullptr),
          hasStack(c->work->conditionStack != nullptr),
          warnings(MsgGetRecordedWarning().count),
          lists(c->work->lists ? c->work->lists->LiveCount() : 0),
          allocationFailures(ZuntFailedAllocationCount()) {
        if (hasStack) std::memcpy(stack.data(), c->work->conditionStack, sizeof stack);
    }
};

// The font lists the record refers to, each with its reference's byte; false when the
// context holds any other list, or a reference the record holds names none.
bool NoteLists(DriverContext* ctx, std::vector<KeptList>& lists) {
    for (const FontListItems& pair : kFontListItems) {
        ItemDescriptor* item = nullptr;
        const auto reference = static_cast<std::uint32_t>(ItmGetRawValue(ctx, pair.list, &item));
        if (!reference) continue;
        const auto count = static_cast<std::int16_t>(ItmGetRawValue(ctx, pair.count));
        const auto* list = static_cast<const std::uint8_t*>(CtxResolveList(ctx, reference));
        const std::uint64_t at = item ? ItmInline32At(item->readAt) : 0;
        if (!at || !list || count <= 0) return false;
        std::uint32_t stored = 0;
        std::memcpy(&stored, BytesOf(ctx->devmode) + at, sizeof stored);
        if (stored != reference) return false;
        for (const KeptList& other : lists)
            if (other.at == at) return false;
        lists.push_back({static_cast<std::uint32_t>(at),
                         Bytes(list, list + static_cast<std::size_t>(count) * pair.entrySize)});
    }
    return ctx->work->lists->LiveCount() == lists.size();
}

// Fills the outcome from the build just run; false when it is no outcome to keep.
// `kept.workBefore` holds the work area as it was before the build.
bool Note(DriverContext* ctx, const BeforeBuild& before, const ZUNT_CHANGE_STAMP& stamp, KeptRecord& kept) {
    // Only a build that left the machine as it found it, with the context made as usual.
    ZUNT_CHANGE_STAMP after{};
    if (!ReadStamp(after) || after != stamp) return false;
    if (MsgGetRecordedWarning().count != before.warnings) return false;
    // A step that ran out of memory left its part out: that is no outcome to keep.
    if (ZuntFailedAllocationCount() != before.allocationFailures) return false;
    DriverContext ctxAfter = *ctx;
    ctxAfter.devmode = before.ctx.devmode;
    ctxAfter.resourceLibrary = before.ctx.resourceLibrary;
    ctxAfter.neutralResourceLibrary = before.ctx.neutralResourceLibrary;
    if (std::memcmp(&ctxAfter, &before.ctx, sizeof(DriverContext)) != 0) return false;
    if (!OwnedAsCreated(ctx, before.modules)) return false;
    if (before.lists != 0 || !NoteLists(ctx, kept.lists)) return false;
    // The rows were a new table's before the build (checked then): what differs from one
    // now is what the build wrote.
    if (!NoteRows(ctx->items, before.sides, kept)) return false;
    if (!DiffWorkArea(kept.workBefore, ctx->work, kept.work, kept.workBytes)) return false;
    if (before.hasStack && std::memcmp(before.stack.data(), ctx->work->conditionStack, sizeof before.stack) != 0)
        kept.conditionStack.assign(BytesOf(ctx->work->conditionStack),
                                   BytesOf(ctx->work->conditionStack) + sizeof before.stack);
    kept.record.assign(BytesOf(ctx->devmode), BytesOf(ctx->devmode) + sizeof(DevmodeRecord));
    kept.image = ItmMakeTableImage(ctx->items);
    return true;
}

// The build as creation runs it: the record, then the stored items when asked, then
// creation's step after it. False when memory ran out. *onlyRead tells whether that step
// only read.
bool Build(DriverContext* ctx, std::uint16_t mode, bool loadStored, DmAfterBuild after, bool* onlyRead = nullptr) {
    ctx->devmode = DmBuildDefaultDevmode(ctx, mode);
    if (!ctx->devmode) return false;
    if (loadStored) PrnLoadStartupItems(ctx);
    const bool read = after ? after(ctx) : true;
    if (onlyRead) *onlyRead = read;
    return true;
}

// Runs the build and keeps its outcome when everything it changed can be laid again.
// `work` is the work area as the build starts from it. Without memory for the notes the
// build runs alone.
bool BuildAndKeep(DriverContext* ctx, std::uint16_t mode, KeptKey& key, Bytes&& work) {
    std::shared_ptr<KeptRecord> kept;
    try {
        kept = std::make_shared<KeptRecord>();
    } catch (const std::bad_alloc&) {
        return Build(ctx, mode, key.loadStored, key.after);
    }
    kept->workBefore = std::move(work);
    const BeforeBuild before(ctx);
    if (!OwnedAsCreated(ctx, before.modules) || !RowsAsCreated(ctx->items, before.sides))
        return Build(ctx, mode, key.loadStored, key.after);
    bool onlyRead = false;
    if (!Build(ctx, mode, key.loadStored, key.after, &onlyRead)) return false;
    const DWORD lastError = GetLastError();
    try {
        if (onlyRead && Note(ctx, before, key.stamp, *kept)) {
            kept->lastError = lastError;
            kept->key = std::move(key);
            Keep(std::move(kept));
        }
    } catch (const std::bad_alloc&) {
        // The record stands; only its outcome is not kept.
    }
    SetLastError(lastError);
    return true;
}

}  // namespace

DmMachineStamp DmTakeMachineStamp() {
    DmMachineStamp stamp;
    stamp.valid = ReadStamp(stamp.stamp);
    return stamp;
}

bool DmOpenDefaultRecord(DriverContext* ctx, std::uint16_t mode, bool loadStored, const DmMachineStamp& before,
                         DmAfterBuild after) {
    if (!ctx || ctx->items) return false;
    KeptKey key;
    const bool keyed = MakeKey(ctx, mode, loadStored, before, after, key);
    // Laid, the record is the one a build at the stamp's moment gave: what the open read
    // since then is in the work area, compared.
    if (keyed)
        if (auto kept = Find(key, ctx->work)) return Replay(ctx, *kept);
    if (!(ctx->items = ItmCreateTable())) return false;
    if (!keyed) return Build(ctx, mode, loadStored, after);
    // Not kept yet: the first build of the key is only seen, the next one noted.
    Bytes work;
    try {
        work = CopyOf(ctx->work);
        if (!SeenBefore(key, ctx->work, work)) return Build(ctx, mode, loadStored, after);
    } catch (const std::bad_alloc&) {
        return Build(ctx, mode, loadStored, after);
    }
    return BuildAndKeep(ctx, mode, key, std::move(work));
}

void DmForgetKeptDefaultRecords() {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    store.records.clear();
    store.seen.clear();
}

void DmSetStampSource(DmStampSource source) { g_stampSource.store(source, std::memory_order_release); }

std::uint64_t DmKeptDefaultRecordReplays() { return g_replays.load(std::memory_order_relaxed); }
