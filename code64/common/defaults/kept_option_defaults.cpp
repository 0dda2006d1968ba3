#include "defaults/kept_option_defaults.h"

#include "core/library_kind.h"
#include "description/description_cache.h"
#include "items/devmode_members.h"
#include "items/item_access.h"

#include "strings/strings.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// What the pass reads besides the record: the image (with the cache's epoch, since an
// address can come back after the cache was freed), the library, the language code that
// names the resource library, and the code page of the narrow strings.
struct PassInputs {
    const CompiledDescription* description = nullptr;
    std::uint64_t epoch = 0;
    zunt::LibraryKind library = zunt::LibraryKind::Interface;
    std::u16string languageCode;
    UINT codePage = 0;
    bool operator==(const PassInputs&) const = default;
};

struct KeptPass {
    PassInputs inputs;
    std::vector<std::uint8_t> before;  // the record as the pass found it
    std::vector<std::uint8_t> after;
    std::vector<std::uint32_t> writtenRows;
};

// A few outcomes: one per printer family, language and library a process opens.
constexpr std::size_t kKeptPasses = 8;

struct Store {
    std::mutex lock;
    std::vector<std::shared_ptr<const KeptPass>> passes;  // most recently made last
};

// Destroyed with the library, as the description cache is: its outcomes name images
// of that cache.
Store& Kept() {
    static Store store;
    return store;
}

bool SameRecord(const std::vector<std::uint8_t>& bytes, const DevmodeRecord* record) {
    return bytes.size() == DmGetRecordSize() && std::memcmp(bytes.data(), record, bytes.size()) == 0;
}

std::shared_ptr<const KeptPass> Find(const PassInputs& inputs, const DevmodeRecord* record) {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    for (const auto& pass : store.passes)
        if (pass->inputs == inputs && SameRecord(pass->before, record)) return pass;
    return nullptr;
}

void Keep(std::shared_ptr<const KeptPass> pass) {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    // Outcomes of images the cache has freed since can never match again.
    std::erase_if(store.passes, [&](const auto& p) { return p->inputs.epoch != pass->inputs.epoch; });
    if (store.passes.size() >= kKeptPasses) store.passes.erase(store.passes.begin());
    store.passes.push_back(std::move(pass));
}

// Lays the kept outcome over the context, as the writers would have left it, and says so.
// Only when none of the rows it wrote asks for a refresh (the pending-update word folds
// requests in write order, which the outcome does not keep): otherwise every mark set so
// far is put back and the context is as it was. Each row is tested and marked in one pass,
// so the table's lines are walked once.
bool Replay(DriverContext* ctx, const KeptPass& pass) {
    static_assert(kGroupChangeMarkMask <= 0xFF);
    ItmOwnRows(ctx->items);
    ItemTable& items = *ctx->items;
    const std::size_t count = pass.writtenRows.size();
    thread_local std::vector<std::uint8_t> marks;
    try {
        if (marks.size() < count) marks.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t done = 0;
    for (; done < count; ++done) {
        const std::uint32_t row = pass.writtenRows[done];
        if (row >= items.count) break;
        ItemDescriptor& item = items.rows[row];
        if (item.uiFlags & kItmRefreshRequestBits) break;
        marks[done] = static_cast<std::uint8_t>(item.flags & kGroupChangeMarkMask);
        item.flags = (item.flags & ~kGroupChangeMarkMask) | 1u;
    }
    if (done < count) {
        for (std::size_t i = 0; i < done; ++i) {
            std::uint64_t& flags = items.rows[pass.writtenRows[i]].flags;
            flags = (flags & ~kGroupChangeMarkMask) | marks[i];
        }
        return false;
    }
    std::memcpy(ctx->devmode, pass.after.data(), pass.after.size());
    if (count) ctx->work->changed = 1;
    return true;
}

// Runs the pass and notes the rows it wrote: each row's change mark is cleared first, so
// that the writers' mark tells, and put back on the rows the pass left alone. Everything
// is allocated before the pass runs; without memory the pass runs alone and nothing is kept.
std::shared_ptr<KeptPass> RunAndNote(DriverContext* ctx, const std::function<void()>& pass) {
    ItmOwnRows(ctx->items);
    ItemTable& items = *ctx->items;
    const auto count = static_cast<std::size_t>(items.count);
    std::shared_ptr<KeptPass> kept;
    std::vector<std::uint64_t> marks;
    try {
        kept = std::make_shared<KeptPass>();
        marks.resize(count);
        kept->writtenRows.reserve(count);
        kept->after.resize(DmGetRecordSize());
        const auto* record = reinterpret_cast<const std::uint8_t*>(ctx->devmode);
        kept->before.assign(record, record + DmGetRecordSize());
    } catch (const std::bad_alloc&) {
        pass();
        return nullptr;
    }
    for (std::size_t row = 0; row < count; ++row) {
        marks[row] = items.rows[row].flags & kGroupChangeMarkMask;
        items.rows[row].flags &= ~kGroupChangeMarkMask;
    }
    pass();
    for (std::size_t row = 0; row < count; ++row) {
        std::uint64_t& flags = items.rows[row].flags;
        if ((flags & kGroupChangeMarkMask) == 1u) kept->writtenRows.push_back(static_cast<std::uint32_t>(row));
        else flags = (flags & ~kGroupChangeMarkMask) | marks[row];
    }
    std::memcpy(kept->after.data(), ctx->devmode, DmGetRecordSize());
    return kept;
}

}  // namespace

void ItmRunOptionDefaultPass(DriverContext* ctx, const std::function<void()>& pass) {
    // A context whose resource library is loaded reads its strings from that library,
    // whatever its language code now says: such a pass is run, never kept.
    if (!ctx || !ctx->devmode || !ctx->items || !ctx->work || ctx->resourceLibrary || !ctx->description) {
        pass();
        return;
    }
    PassInputs inputs{ctx->description, DescCacheEpoch(), zunt::CoreLibraryKind(),
                      std::u16string(ctx->work->languageCode), GetACP()};
    if (auto kept = Find(inputs, ctx->devmode); kept && Replay(ctx, *kept)) return;
    std::shared_ptr<KeptPass> made = RunAndNote(ctx, pass);
    if (!made) return;
    made->inputs = std::move(inputs);
    try {
        Keep(std::move(made));
    } catch (const std::bad_alloc&) {
        // The pass ran; only its outcome is not kept.
    }
}

void ItmForgetOptionDefaults() {
    Store& store = Kept();
    std::lock_guard hold(store.lock);
    store.passes.clear();
}
