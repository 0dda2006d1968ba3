// DrvStartDoc and DrvEndDoc: the job's settings, the output channel and the document
// name at the start of a document, and the channel's end.
#include "context/context.h"
#include "devmode/devmode_merge.h"
#include "entry/pdev_hooks.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "job/job_settings.h"
#include "job/output_channel.h"
#include "rules/judge_hooks.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "text/text_convert.h"

#include "winspool.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kJobMergeFlags = 0x20008;
// Characters of a document name kept: the job-name line takes 232 bytes of it, and the
// kept length must fit its 16-bit field.
constexpr std::size_t kMaxDocumentNameChars = 16383;

// The job's document name from the spooler (GetJobW level 2), empty when there is none.
std::u16string SpooledDocumentName(Pdev* p) {
  DWORD needed = 0;
  GetJobW(p->printer, p->jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(p->printer, p->jobId, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  return info->pDocument ? std::u16string(info->pDocument) : std::u16string();
}

void FreeDocumentName(Pdev* p) {
  if (p->documentName) PoolFree(p->pool, p->documentName);
  p->documentName = nullptr;
  p->documentNameLength = 0;
}

// Keeps the name in the multibyte code page in the pool; FALSE when memory runs out.
BOOL KeepDocumentName(Pdev* p, const WCHAR* name) {
  std::u16string text = name ? std::u16string(name) : std::u16string();
  if (p->spooledMetafileAllowed) {
    std::u16string spooled = SpooledDocumentName(p);
    if (!spooled.empty()) text = std::move(spooled);
  }
  if (text.size() > kMaxDocumentNameChars) text.resize(kMaxDocumentNameChars);
  FreeDocumentName(p);
  const std::size_t bytes = 2 * (text.size() + 1);
  auto* converted = static_cast<char*>(PoolAlloc(p->pool, bytes));
  if (!converted) return FALSE;
  const std::uint32_t length = TxtWideToAnsi(
      converted, text.c_str(), static_cast<std::uint32_t>(text.size() * sizeof(WCHAR)), kTextModeAnsi);
  converted[length] = '\0';
  p->documentName = converted;
  p->documentNameLength = static_cast<std::int16_t>(length);
  return TRUE;
}

// The print method in the settings INI differs from the record's: the record is merged
// again. FALSE when that merge fails.
BOOL FollowStoredPrintMethod(Pdev* p) {
  ItemDescriptor* item = nullptr;
  const std::uint64_t current = ItmGetRawValue(p->context, ITM_zdmPrnMethod, &item);
  const WCHAR* ini = CtxGetSettingsIniPath(p->context);
  const WCHAR* section = CtxGetSectionName(p->context);
  if (!item || !item->storageName || !ini || !section) return TRUE;
  const UINT stored = IniReadInt(section, item->storageName, 0, ini);
  if (stored == current) return TRUE;
  return DmMergeDevmode(p->context, nullptr, kJobMergeFlags) ? TRUE : FALSE;
}

}  // namespace

extern "C" BOOL WINAPI DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p) return FALSE;
  if (dwJobId) p->jobId = dwJobId;
  JobApplySettings(p->context, p->devmodeCopy, kJobMergeFlags, p->printer, p->jobId);

  p->outsideApplication = static_cast<std::uint32_t>(ItmGetValue(p->context, ITM_zdmAPIUseFlag));
  p->settingsBlock = JudgeCoreHook(p->context, ITM_wdmJudgeHookCore00) ? 1 : 0;
  if (p->outsideApplication || p->settingsBlock) p->imageReduction = 0;
  if (!FollowStoredPrintMethod(p)) return FALSE;

  const bool carried = (p->flags & PDEV_CARRIED_OVER) != 0;
  if (!carried && (!ChannelOpen(p) || !ChannelStartDocument(p))) return FALSE;
  p->flags |= PDEV_DOCUMENT_STARTED;
  if (!carried) {
    p->pageCount = 0;
    p->flags &= ~PDEV_PAGE_OPEN;
    p->pageSentMark = p->output.sent;
    FreeDocumentName(p);
  }
  KeepDocumentName(p, pwszDocName);
  return TRUE;
}

extern "C" BOOL WINAPI DrvEndDoc(SURFOBJ* pso, FLONG) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p) return FALSE;
  // ED_ABORTDOC ends the document like a normal end: the spool library has no abort.
  if (p->output.library) ChannelClose(p);
  FreeDocumentName(p);
  p->flags &= ~(PDEV_DOCUMENT_STARTED | PDEV_CARRIED_OVER);
  return TRUE;
}
