// DrvStartPage and DrvSendPage: what is written around the records of each page. The
// first page of a document (and the first after a reset) opens with the job header, the
// job-name line (first page only) and, when asked, the settings block; every page has a
// page header with the begin-page record and ends with the end-page record, the page's
// records and the page trailer. The first page of a passthrough job has no page framing.
#include "drawing/clip_cache.h"
#include "entry/pdev_hooks.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "job/job_name.h"
#include "job/job_settings.h"
#include "job/output_channel.h"
#include "output/command_records.h"
#include "output/out_stream.h"
#include "text/glyph_cache.h"
#include "zunt/devmode/devmode_record.h"

namespace {

constexpr std::uint64_t kFitOutput = 0x08;  // bits of item 348 (zdmFrontFunc)
constexpr std::uint64_t kFitSource = 0x20;

bool PassthroughFirstPage(const Pdev* p) { return p->passthrough && p->pageCount == 1; }

// The context's device-mode record as the spooler stores it (at least its stored part),
// with the application's own output paper and scaling: the fit substitutions are undone
// while it is written and applied again after.
BOOL WriteSettingsBlock(Pdev* p) {
  DriverContext* ctx = p->context;
  const DevmodeRecord* record = ctx->devmode;
  if (!record) return FALSE;
  const DEVMODEW& dm = *reinterpret_cast<const DEVMODEW*>(record);
  std::uint32_t size = static_cast<std::uint32_t>(dm.dmSize) + dm.dmDriverExtra;
  if (size < DmGetDevmodeSize()) size = DmGetDevmodeSize();
  // A record never holds more than its own size, whatever its public fields claim.
  if (size > sizeof(DevmodeRecord)) size = sizeof(DevmodeRecord);

  const std::uint64_t front = ItmGetValue(ctx, ITM_zdmFrontFunc);
  if (front & kFitOutput) FitOutputRestore(ctx);
  if (front & kFitSource) FitSourceRestore(ctx);
  const BOOL written = OutWriteBlock(&p->output, OUT_BLOCK_SETTINGS, record, size);
  if ((front & kFitOutput) && FitOutputInForce(ctx)) {
    FitOutputApply(ctx);
    FitOutputSetInForce(ctx, 0);
  }
  if ((front & kFitSource) && FitSourceInForce(ctx)) {
    FitSourceApply(ctx);
    FitSourceSetInForce(ctx, 0);
  }
  return written;
}

// The blocks that open a document (and a reset PDEV's first page).
BOOL WriteDocumentBlocks(Pdev* p) {
  p->flags &= ~PDEV_CARRIED_OVER;
  OutReset(&p->output);
  if (!OutWriteJobHeader(&p->output, p->context)) return FALSE;
  if (p->pageCount == 1 && p->documentName && p->documentNameLength > 0) {
    char line[kJobNameLineMax];
    const std::size_t size =
        JobNameLine(p->documentName, static_cast<std::size_t>(p->documentNameLength), line);
    if (!OutWriteBlock(&p->output, OUT_BLOCK_JOB_HEADER, line, static_cast<std::uint32_t>(size))) return FALSE;
  }
  if (p->settingsBlock && !WriteSettingsBlock(p)) return FALSE;
  return TRUE;
}

// The blocks and the begin-page record of a page just opened.
BOOL OpenPage(Pdev* p) {
  if ((p->pageCount == 1 || (p->flags & PDEV_CARRIED_OVER)) && !WriteDocumentBlocks(p)) return FALSE;
  if (!PassthroughFirstPage(p) && !OutWritePageHeader(&p->output, p->context, static_cast<std::int32_t>(p->pageCount)))
    return FALSE;

  // What the previous page sent is not known to the printer's new page.
  ClipCacheReset(p->clipCache);
  p->pen.valid = p->rop.valid = p->backgroundMode.valid = p->brush.valid = p->colorState.valid = 0;
  p->lastFont.valid = 0;

  return PassthroughFirstPage(p) ||
         CmdBeginPage(&p->output, static_cast<std::int32_t>(p->printableWidthDots),
                      static_cast<std::int32_t>(p->printableLengthDots), static_cast<std::int16_t>(p->resolution),
                      static_cast<std::int16_t>(p->resolution)) != nullptr;
}

// The blocks that close a page.
BOOL ClosePage(Pdev* p) {
  if (!ChannelEndPage(p)) return FALSE;
  if (!PassthroughFirstPage(p) && !CmdEndPage(&p->output)) return FALSE;
  if (!OutFlush(&p->output)) return FALSE;
  return PassthroughFirstPage(p) || OutWritePageTrailer(&p->output, p->context);
}

// Bytes of the page being started or ended have reached the channel: the printer has
// part of a page, so the job cannot go on whole. Every later page fails.
bool PageBytesSent(const Pdev* p) { return p->output.sent != p->pageSentMark; }

}  // namespace

extern "C" BOOL WINAPI DrvStartPage(SURFOBJ* pso) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p) return FALSE;
  p->pageStartedByGdi = 1;
  ChannelStartPage(p);
  if (p->flags & PDEV_OUTPUT_FAILED) return FALSE;
  if (p->flags & PDEV_PAGE_OPEN) return TRUE;
  const std::uint32_t carriedOver = p->flags & PDEV_CARRIED_OVER;
  p->pageSentMark = p->output.sent;
  p->flags |= PDEV_PAGE_OPEN;
  ++p->pageCount;
  if (OpenPage(p)) return TRUE;

  // A page that failed half-way is never left open: later pages would be framed by it.
  // One of which nothing went out is taken back whole, so the next start begins it again.
  p->flags &= ~PDEV_PAGE_OPEN;
  if (PageBytesSent(p)) {
    p->flags |= PDEV_OUTPUT_FAILED;
  } else {
    --p->pageCount;
    p->flags |= carriedOver;
  }
  return FALSE;
}

extern "C" BOOL WINAPI DrvSendPage(SURFOBJ* pso) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : PdevFromHandle(nullptr);
  if (!p) return FALSE;
  GlcFlush(p);
  const bool wasOpen = (p->flags & PDEV_PAGE_OPEN) != 0;
  const bool closed = ClosePage(p);
  p->flags &= ~PDEV_PAGE_OPEN;
  if (!closed) {
    // The page's records go with it, whether or not part of the page went out.
    OutFreeChunks(&p->output);
    OutReset(&p->output);
    if (PageBytesSent(p)) p->flags |= PDEV_OUTPUT_FAILED;
    return FALSE;
  }
  if (!wasOpen) ++p->pageCount;
  p->pageSentMark = p->output.sent;
  // A page whose output failed earlier (a drawing hook's write) is not a printed page.
  return (p->flags & PDEV_OUTPUT_FAILED) ? FALSE : TRUE;
}
