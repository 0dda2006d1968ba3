// DevQueryPrintEx: whether a queued job's device mode can print on this printer.
#include "core/sys_memory.h"
#include "devmode/devmode_merge.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "items/devmode_members.h"
#include "lifecycle/context_life.h"
#include "queries/job_form.h"

namespace {
constexpr std::uint32_t kMergeFlagsQueryPrint = kMergeQueryPrint | kMergeInBuffer;  // 0x8000008
}  // namespace

BOOL UiDevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
    if (!info) return FALSE;
    if (!info->pDevMode) return TRUE;
    // A user whose settings cannot be brought up to date yet is not held back by them.
    if (InstCheckUserMigration(info->hPrinter) != 1) return TRUE;
    ContextPtr ctx(CtxOpen(info->hPrinter, info->hPrinter, nullptr, CTX_KIND_GENERAL),
                   ContextCloser{CTX_RELEASE_GENERAL});
    if (!ctx || !DmMergeDevmode(ctx.get(), info->pDevMode, kMergeFlagsQueryPrint)) return FALSE;
    const auto* merged = reinterpret_cast<const DEVMODEW*>(CtxGetDevmode(ctx.get())->publicPart);
    return UiCheckJobForm(info, merged, ctx.get()) == 1 && UiCheckJobOther(info, merged, ctx.get()) == 1;
}
