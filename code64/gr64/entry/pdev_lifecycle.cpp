// DrvEnablePDEV, DrvCompletePDEV, DrvResetPDEV and DrvDisablePDEV: the life of a PDEV,
// the settings read into it and the driver directory.
#include "color/color_transforms.h"
#include "devmode/devmode_copy.h"
#include "devmode/devmode_merge.h"
#include "drawing/clip_cache.h"
#include "entry/device_info.h"
#include "entry/pdev.h"
#include "entry/pdev_hooks.h"
#include "install/plugin_list.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "job/devmode_takeover.h"
#include "job/job_settings.h"
#include "job/job_strings.h"
#include "lifecycle/context_life.h"
#include "text/glyph_cache.h"
#include "text/text_convert.h"
#include "zunt/context/driver_context.h"
#include "zunt/model/model_constants.h"

#include <cstring>

namespace {

// Set through GrSetModuleHandle. While it is null DrvEnablePDEV refuses to create a PDEV, so it
// must be set first.
HMODULE g_module = nullptr;

// The longest driver path accepted: with its terminator it takes 241 of the MAX_PATH (260)
// characters of the caller's buffer.
constexpr size_t kMaxDriverPathChars = 240;
constexpr size_t kPathBufferChars = 4096;
constexpr int kSpoolLibrarySlot = 3;

std::uint64_t Item(Pdev* p, std::uint16_t id) { return ItmGetValue(p->context, id); }
// The stored value of an item whose option values are string ids (a value map): the
// fields compare with the stored numbers (dmColor 1 or 2, print area kind 2).
std::uint64_t Stored(Pdev* p, std::uint16_t id) { return ItmGetRawValue(p->context, id); }

}  // namespace

// The context, pool and printer must be set before this runs: the items come from the context, and
// the directory lookup needs the other two. Order matters inside as well, since later decisions
// test the raster mode, resolution and print method stored earlier.
void PdevReadSettings(Pdev* p) {
  p->flags = 0;
  p->pageCount = 0;
  p->resolution = static_cast<std::uint16_t>(Item(p, ITM_dmPrintQuality));
  if (p->resolution == 0) p->resolution = 600;
  p->colorProcess = static_cast<std::int16_t>(Item(p, ITM_zdmColorProcess));
  p->rasterMode = static_cast<std::int16_t>(Item(p, ITM_zdmImagePrint));
  p->language = static_cast<std::int16_t>(Item(p, ITM_zdmLanguageID));
  // Only bit 0 of the item counts.
  p->passthrough = static_cast<std::uint16_t>(Item(p, ITM_704) & 1);
  if (p->passthrough) p->rasterMode = 0;  // passthrough jobs are always vector
  p->machineColor = static_cast<std::uint32_t>(Item(p, ITM_zdmMachineTypeColor));
  p->spooledMetafileAllowed = static_cast<std::uint32_t>(Item(p, ITM_zdmExtOutputEMFSpool));
  p->color = static_cast<std::uint32_t>(Stored(p, ITM_dmColor));
  p->copies = static_cast<std::int16_t>(Item(p, ITM_dmCopies));
  p->colorMatching = static_cast<std::uint8_t>(Item(p, ITM_zdmColorMatching));
  p->colorMatchingType = static_cast<std::uint8_t>(Item(p, ITM_zdmICMType));
  p->printAreaKind = static_cast<std::int16_t>(Stored(p, ITM_zdmExtPrintArea));
  p->defaultFontSwitch = static_cast<std::uint32_t>(Item(p, ITM_zdmHiddenFunc4));
  // Either the item on its own or bit 7 of the second item switches this on.
  p->outlinePrivateCharacters = (Item(p, ITM_zdmHiddenFunc15) != 0 || (Item(p, ITM_zdmFrontFunc) & 0x80)) ? 1 : 0;
  p->suppressDrawing = static_cast<std::uint32_t>(Item(p, ITM_zdmHiddenFunc18));
  p->monochromeHalftone = static_cast<std::int16_t>(Item(p, ITM_zdmHiddenFunc30));
  p->noStretchRopHook = static_cast<std::int16_t>(Item(p, ITM_zdmHiddenFunc5));
  // Tested after passthrough has forced the raster mode to 0, so a passthrough job can get this
  // override too. A colour process other than 0 is left as it was read.
  if (p->rasterMode == 0 && p->colorProcess == 0 && Item(p, ITM_zdmHidden2Func9) != 0) p->colorProcess = 2;
  p->pathSizeSwitch = static_cast<std::uint32_t>(Item(p, ITM_zdmHidden2Func11));
  // The first item decides which of the other two supplies the switch: non-zero takes the quality
  // item, zero the hidden one.
  p->glyphCacheSwitch = static_cast<std::uint32_t>(Item(p, ITM_zdmQualityFuncTextBitmapSupport) != 0
                                                       ? Item(p, ITM_zdmQualityFuncTextBitmap)
                                                       : Item(p, ITM_zdmHiddenFunc26));
  // The job kind as stored (0-10), which the checks for kinds 5 and 7 compare with.
  p->printMethod = static_cast<std::uint32_t>(Stored(p, ITM_zdmPrnMethod));
  p->takeOver = Item(p, ITM_zdmPrnFuncTakeOver) != 0 ? 1 : 0;

  p->paperWidthDots = static_cast<std::uint32_t>(Item(p, ITM_zdmSrcPaperWidthDot));
  p->paperLengthDots = static_cast<std::uint32_t>(Item(p, ITM_zdmSrcPaperLengthDot));
  p->printableWidthDots = static_cast<std::uint32_t>(Item(p, ITM_zdmSrcPaperPrnWidthDot));
  p->printableLengthDots = static_cast<std::uint32_t>(Item(p, ITM_zdmSrcPaperPrnLengthDot));
  // An inch is 254 tenths of a millimetre, so 4800 dots at 600 dpi give 4800 * 254 / 600 = 2032,
  // or 203.2 mm. The division drops any fraction.
  if (p->resolution) {
    p->printableWidthTenthMm = p->printableWidthDots * 254 / p->resolution;
    p->printableLengthTenthMm = p->printableLengthDots * 254 / p->resolution;
  }
  p->printableOffsetX = static_cast<std::int32_t>(Item(p, ITM_zdmSrcXOffset));
  p->printableOffsetY = static_cast<std::int32_t>(Item(p, ITM_zdmSrcYOffset));
  p->printMethod7 = p->printMethod == 7 ? 1 : 0;

  // Images may be reduced unless the page will be enlarged or the print method is 5 or 7.
  bool enlarged = Item(p, ITM_zdmDstPaperPrnLengthDot) > Item(p, ITM_zdmSrcPaperPrnLengthDot) ||
                  Item(p, ITM_zdmDstPaperPrnWidthDot) > Item(p, ITM_zdmSrcPaperPrnWidthDot) ||
                  (Item(p, ITM_zdmFuncSelectNup) && Item(p, ITM_zdmNUPPOSTKind) == 9) ||
                  Item(p, ITM_zdmScaleH) > 100 || Item(p, ITM_zdmScaleV) > 100;
  // A vertical scale of 141 alone gives 0. With both scales at 100, no larger destination, no such
  // N-up choice and print method 0 the result is 1.
  p->imageReduction = (enlarged || p->printMethod == 7 || p->printMethod == 5) ? 0 : 1;

  // Output filter plug-ins from the driver directory.
  WCHAR directory[MAX_PATH] = {};
  // Room for 128 characters of two bytes each and two zero bytes; the length is cut to 128 below
  // to stay within it.
  char ansiDirectory[2 * 128 + 2] = {};
  // If the lookup fails the ANSI directory stays empty and the plug-in listing still runs. A
  // successful lookup also has the side effect of extending the process's PATH.
  if (GetDriverDirectory(p, p->printer, directory, FALSE)) {
    size_t chars = std::char_traits<char16_t>::length(directory);
    if (chars > 128) chars = 128;
    TxtWideToAnsi(ansiDirectory, directory, static_cast<std::uint32_t>(chars * sizeof(WCHAR)), kTextModeAnsi);
  }
  p->filterPlugins = ListPlugins("iZUNTFilter", ansiDirectory);
  p->filterInUse = p->filterPlugins ? 1 : 0;
  // One plug-in that asks for raw output is enough to force it for the whole job.
  p->filterForcesRaw = 0;
  if (p->filterPlugins)
    for (std::uint32_t i = 0; i < p->filterPlugins->count; ++i)
      if (p->filterPlugins->entries[i]->forceRaw) p->filterForcesRaw = 1;

  const ModelConstants* model = p->context->model;
  // Set after the directory lookup above, which asks for the directory alone. A lookup with
  // `withLibrary` fails as long as this name is null.
  p->spoolLibraryName = model ? ModelText(*model, kSpoolLibrarySlot) : nullptr;
  p->output.pdev = p;
}

namespace {

// Everything DrvEnablePDEV made, in reverse; the pool last.
void CleanUp(Pdev* p) {
  // The Pdev lives inside its own pool, so the pool pointer is taken out first and `p` must not be
  // touched after PoolDestroy.
  PdevPool* pool = p->pool;
  if (p->devmodeCopy) PoolFree(pool, p->devmodeCopy);
  p->devmodeCopy = nullptr;
  p->module = nullptr;
  if (p->context) CtxClose(p->context);
  p->context = nullptr;
  // Both marks are wiped before the memory goes back, so the freed block keeps no bytes that
  // PdevIsValid would accept.
  p->magic = p->magicEnd = 0;
  PoolDestroy(pool);
}

}  // namespace

HMODULE GrModuleHandle() { return g_module; }
void GrSetModuleHandle(HMODULE module) { g_module = module; }

bool PdevIsValid(const void* pdev) {
  auto* p = static_cast<const Pdev*>(pdev);
  return p && p->magic == kPdevMagic && p->magicEnd == kPdevMagic;
}

Pdev* PdevFromHandle(DHPDEV dhpdev) {
  if (!PdevIsValid(dhpdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<Pdev*>(dhpdev);
}

// Asks for the size, fetches the driver record into a pool block and cuts the driver path at its
// last backslash. On FALSE the buffer may already hold a path, so callers should use it only after
// TRUE.
BOOL GetDriverDirectory(Pdev* p, HANDLE printer, WCHAR* buffer, BOOL withLibrary) {
  DWORD needed = 0;
  // Called without a buffer only to learn the size; `needed` stays 0 when the printer gives none.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return FALSE;
  auto* info = static_cast<DRIVER_INFO_2W*>(PoolAlloc(p->pool, needed));
  if (!info) return FALSE;
  BOOL ok = FALSE;
  // The loop runs once; it exists so that each `break` still reaches the PoolFree of `info`.
  do {
    if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<BYTE*>(info), needed, &needed) ||
        !info->pDriverPath)
      break;
    size_t length = std::char_traits<char16_t>::length(info->pDriverPath);
    if (length > kMaxDriverPathChars) break;
    std::memcpy(buffer, info->pDriverPath, (length + 1) * sizeof(WCHAR));
    WCHAR* slash = nullptr;
    // For C:\a\b.dll the last backslash is at index 4, so the buffer becomes C:\a and `dirChars`
    // is 4.
    for (WCHAR* c = buffer; *c; ++c)
      if (*c == u'\\') slash = c;
    if (!slash) break;
    *slash = 0;
    const size_t dirChars = static_cast<size_t>(slash - buffer);

    // The directory joins the process's PATH unless PATH already contains it.
    DWORD pathChars = GetEnvironmentVariableW(u"PATH", nullptr, 0);  // with the terminator
    size_t have = pathChars ? pathChars - 1 : 0;
    WCHAR fixed[kPathBufferChars];
    WCHAR* work = fixed;
    size_t capacity = kPathBufferChars;
    // The joined string needs PATH, a semicolon, the directory and a terminator: `have + dirChars
    // + 2` characters. With 4000 and 94 that is 4096, which just fits the stack buffer; with 95
    // the pool supplies 4097.
    if (have + dirChars + 1 >= kPathBufferChars) {
      capacity = have + dirChars + 2;
      work = static_cast<WCHAR*>(PoolAlloc(p->pool, capacity * sizeof(WCHAR)));
      if (!work) break;
    }
    // Leaves a valid empty string when there is no PATH to read.
    work[0] = 0;
    if (have) GetEnvironmentVariableW(u"PATH", work, static_cast<DWORD>(capacity));
    // Without this test PATH would grow by one more copy with each PDEV created in the process.
    if (std::u16string_view(work).find(std::u16string_view(buffer, dirChars)) == std::u16string_view::npos) {
      size_t used = std::char_traits<char16_t>::length(work);
      work[used] = u';';
      std::memcpy(work + used + 1, buffer, dirChars * sizeof(WCHAR));
      work[used + 1 + dirChars] = 0;
      SetEnvironmentVariableW(u"PATH", work);
    }
    if (work != fixed) PoolFree(p->pool, work);

    if (withLibrary) {
      if (!p->spoolLibraryName) break;
      size_t nameChars = std::char_traits<char16_t>::length(p->spoolLibraryName);
      // The separator and terminator must fit as well: a 240-character directory leaves room for a
      // name of 18 characters, and 19 is refused.
      if (dirChars + 1 + nameChars >= MAX_PATH) break;
      buffer[dirChars] = u'\\';
      std::memcpy(buffer + dirChars + 1, p->spoolLibraryName, (nameChars + 1) * sizeof(WCHAR));
    }
    ok = TRUE;
  } while (false);
  PoolFree(p->pool, info);
  return ok;
}

// Builds in order of dependence: pool, Pdev, context with the merged device mode, the device mode
// copy, then settings and the structures GDI wants filled. Failures before PdevReadSettings end in
// CleanUp; later ones need PdevDisable, because the settings step has by then made the plug-in
// list.
extern "C" DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                                       ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR,
                                       HANDLE hDriver) {
  PdevPool* pool = PoolCreate();
  if (!pool) return nullptr;
  auto* p = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
  if (!p) {
    PoolDestroy(pool);
    return nullptr;
  }
  // Pool memory is not cleared. The clean-up code tests pointers for null, so the fields must be
  // zero before the first failure can occur.
  std::memset(p, 0, sizeof(Pdev));
  p->magic = p->magicEnd = kPdevMagic;
  p->pool = pool;
  p->printer = hDriver;
  p->output.printer = hDriver;
  JobStringsInit(&p->jobStrings);

  p->module = GrModuleHandle();
  if (!p->module) {
    CleanUp(p);
    return nullptr;
  }
  // A device mode whose sizes cannot be read is refused: the PDEV keeps a copy of it for
  // every later merge, which would read past a shorter record.
  if (pdm && !DmIsReadableDevmode(pdm)) {
    CleanUp(p);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  p->context = CtxOpen(hDriver, hDriver, nullptr, CTX_KIND_GRAPHICS_REQUEST);
  if (!p->context || !DmMergeDevmode(p->context, pdm, kMergeFlagsPdevCreation)) {
    CleanUp(p);
    return nullptr;
  }
  if (pdm) {
    // The private driver data follows the public part directly, so both sizes count: 220 public
    // and 1000 private bytes make a copy of 1220.
    size_t bytes = static_cast<size_t>(pdm->dmSize) + pdm->dmDriverExtra;
    p->devmodeCopy = static_cast<DEVMODEW*>(PoolAlloc(pool, bytes));
    if (!p->devmodeCopy) {
      CleanUp(p);
      return nullptr;
    }
    std::memcpy(p->devmodeCopy, pdm, bytes);
  }
  PdevReadSettings(p);
  GDIINFO* gdiInfo = reinterpret_cast<GDIINFO*>(pdevcaps);
  PdevFillGdiInfo(p, cjCaps, gdiInfo);
  if (!PdevFillDevInfo(p, cjDevInfo, pdi, HalftonePatternSize(p->resolution, p->resolution))) {
    PdevDisable(p);
    return nullptr;
  }
  // GDI may pass a buffer shorter than DEVINFO, so the field is written only when it lies wholly
  // inside. Zero reports no device fonts.
  if (pdi && cjDevInfo >= offsetof(DEVINFO, cFonts) + sizeof(ULONG)) pdi->cFonts = 0;
  if (phsurfPatterns)
    for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
  p->clipCache = ClipCacheCreate(p);
  if (!p->clipCache) {
    PdevDisable(p);
    return nullptr;
  }
  // GetVersionExW fails unless the structure's size is filled in first.
  p->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  GetVersionExW(&p->osVersion);
  return reinterpret_cast<DHPDEV>(p);
}

// Everything held outside the pool, or reached through the Pdev, goes before CleanUp destroys
// both. It also runs on a partly built PDEV: when ClipCacheCreate fails, the clip cache passed on
// here is null.
void PdevDisable(Pdev* p) {
  ColorTransformReleaseAll(p);
  ClipCacheFree(p, p->clipCache);
  p->clipCache = nullptr;
  // The palette is a GDI object, so destroying the pool would not release it.
  if (p->palette) EngDeletePalette(p->palette);
  p->palette = nullptr;
  PlugFreePluginList(p->filterPlugins);
  p->filterPlugins = nullptr;
  PlugFreeIdList(p->filterFiles);
  p->filterFiles = nullptr;
  CleanUp(p);
}

extern "C" VOID WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (Pdev* p = PdevFromHandle(dhpdev)) p->hdev = hdev;
}

extern "C" VOID WINAPI DrvDisablePDEV(DHPDEV dhpdev) {
  if (Pdev* p = PdevFromHandle(dhpdev)) PdevDisable(p);
}

extern "C" BOOL WINAPI DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  Pdev* from = PdevFromHandle(dhpdevOld);
  Pdev* to = from ? PdevFromHandle(dhpdevNew) : nullptr;
  if (!from || !to) return FALSE;
  // Without a started document there is no output, name or filter to carry over, and the new PDEV
  // stays as DrvEnablePDEV made it.
  if (!(from->flags & PDEV_DOCUMENT_STARTED)) return TRUE;

  to->pageCount = from->pageCount;
  from->flags |= PDEV_CARRIED_OVER;
  // A job whose output failed stays failed: the printer holds part of a page.
  to->flags |= PDEV_CARRIED_OVER | PDEV_DOCUMENT_STARTED | (from->flags & PDEV_OUTPUT_FAILED);
  to->jobId = from->jobId;
  // What the old stream still holds must leave before the binding moves, or it would be lost or
  // follow the new PDEV's output. A failure here returns with the flags, page count and job id
  // already carried over, but not the filter or the document name.
  if (!OutFlush(&from->output)) return FALSE;
  // The output binding moves to the new PDEV; its own chunk list starts empty.
  OutBindChannel(&to->output, from->output.library, from->output.job, from->output.write);
  OutReset(&to->output);
  // Replaces what PdevReadSettings found for the new PDEV, so that the job goes on with the filter
  // it began with.
  to->filterInUse = from->filterInUse;
  to->filterInterface = from->filterInterface;
  to->filterEntries[0] = from->filterEntries[0];
  to->filterEntries[1] = from->filterEntries[1];
  // The filter keeps the strings of the file list it was given at Open: the list moves
  // with the binding, so disabling the old PDEV does not free it under the filter.
  PlugFreeIdList(to->filterFiles);
  to->filterFiles = from->filterFiles;
  from->filterFiles = nullptr;
  // The name is copied, terminator included, into the new pool because the old one dies with its
  // PDEV. If the allocation fails the reset goes on without a name.
  if (from->documentName) {
    size_t bytes = static_cast<size_t>(from->documentNameLength) + 1;
    auto* name = static_cast<char*>(PoolAlloc(to->pool, bytes));
    if (name) {
      std::memcpy(name, from->documentName, bytes);
      to->documentName = name;
      to->documentNameLength = from->documentNameLength;
    }
  }
  ColorTransformTakeOver(from, to);
  if (to->rasterMode) JobValuesCopy(to->context, from->context);
  // Flushed before the generation is read, so the new PDEV receives the value that holds after the
  // flush.
  GlcFlush(from);
  to->glyphCacheGeneration = from->glyphCacheGeneration;
  to->takeOver = from->takeOver;
  // The old passthrough and print method are taken only together with the old device mode. If that
  // fails the new PDEV keeps its own values and the reset still succeeds.
  if (to->takeOver && TakeOverDevmode(from->devmodeCopy, &to->devmodeCopy, to->pool)) {
    to->passthrough = from->passthrough;
    to->printMethod = from->printMethod;
  }
  return TRUE;
}
