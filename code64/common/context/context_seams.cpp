#include "context/context_seams.h"

#include "context/sys_memory.h"

const CompiledDescription* DescLoadCompiled(DriverContext*) { return nullptr; }

void RuleAllocStack(DriverContext* ctx) {
    if (!ctx || !ctx->work || ctx->work->conditionStack) return;
    ctx->work->conditionStack = SysAllocZeroed(1024);
    ctx->work->conditionDepth = 0;
}

void RuleFreeStack(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    SysFreeMemory(ctx->work->conditionStack);
    ctx->work->conditionStack = nullptr;
    ctx->work->conditionDepth = 0;
}

int RuleJudgeEffectiveLandscape(DriverContext*) { return 0; }

DevmodeRecord* DmBuildDefaultDevmode(DriverContext*, std::uint16_t) { return nullptr; }

void PrnLoadStartupItems(DriverContext*) {}

int PrnReadItemByMemberName(HANDLE, DriverContext*, const ItemDescriptor*) { return 0; }

void UlistPresetCache(DriverContext* ctx, void*, int mode) {
    if (!ctx || !ctx->work) return;
    if (mode == 0 || mode == 3)
        for (void*& entry : ctx->work->presetCache) {
            SysFreeMemory(entry);
            entry = nullptr;
        }
}

void JcPushValues(DriverContext*, std::uint32_t) {}

void ItmRefreshPaperItems(DriverContext*, std::uint16_t) {}

const WCHAR* CtxGetResourceDllPath(DriverContext*) { return u""; }
const WCHAR* CtxGetNeutralResourceDllPath(DriverContext*) { return u""; }
