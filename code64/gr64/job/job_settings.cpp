/*
 * Brings the driver context up to date at the start of a document and manages two temporary paper
 * substitutions. JobApplySettings saves the job values, reloads the stored items, merges the
 * device mode, settles collation and the fits, then puts the job values back before job control
 * runs. Each fit keeps the items it replaces in its own slot of the context's work state, and the
 * restore functions write them back from there. JobValuesCopy carries the same job values from one
 * context to another.
 */
#include "job/job_settings.h"

#include "context/feature_modules.h"
#include "devmode/devmode_merge.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "model/fit_paper.h"
#include "model/model_operations.h"
#include "paper/paper_items.h"
#include "pjl/job_control_client.h"
#include "storage/device_info.h"
#include "storage/item_store.h"
#include "validation/item_actions.h"
#include "zunt/context/driver_context.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// The job values: the string items with their room (terminator included); item 232 is
// a number and goes its own way.
struct JobValueItem {
  std::uint16_t id;
  std::uint16_t room;
};
constexpr JobValueItem kJobValueStrings[] = {
    {ITM_zdmUserID, 9},
    {ITM_zdmUserCode, 9},
    {ITM_zdmOwnerName, 17},
    {ITM_zdmDocumentName, 17},
    {ITM_zdmJOBPassword, 9},
    {ITM_zdmStoredPassword, 9},
    {ITM_zdmTelNo, 65},
    {ITM_wdmAuthenticationUserName, 129},
    {ITM_wdmAuthenticationNetworkKey, 33},
    {ITM_wdmAuthenticationPassword, 193},
};
// Sizes the text buffers for every row above, so it must be at least the largest room in the
// table.
constexpr std::size_t kLargestRoom = 193;

constexpr std::uint32_t kEventCollateAndFit = 37;
// The two bits are independent; a value of 0x28 asks for both fits.
constexpr std::uint64_t kFitOutputBit = 0x08;  // of item 348 (zdmFrontFunc)
constexpr std::uint64_t kFitSourceBit = 0x20;
constexpr std::int64_t kOutPaperSameAsInput = 1024;
constexpr std::int64_t kOutPaperLastFit = 1028;

// The text of a string item, up to `room` bytes; the length is `room` when no terminator
// lies within it.
std::size_t ReadText(DriverContext* ctx, std::uint16_t id, std::size_t room, char* text) {
  ItemDescriptor* item = ItmFindDescriptor(ctx, id);
  const std::uint8_t* member = ItmGetMemberAddress(ctx, item);
  if (!member) return 0;
  const std::size_t size = std::min<std::size_t>(room, ItmTypeSize(item->type));
  std::memcpy(text, member, size);
  const void* end = std::memchr(text, 0, size);
  // Returning the room, not the bytes read, marks text without a terminator even when the item's
  // type is smaller than the room. Save relies on this: a length below the room means a complete
  // value.
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : room;
}

// Writes `text` (`length` bytes, fewer than the room) terminated and zero-filled.
void WriteText(DriverContext* ctx, std::uint16_t id, std::size_t room, const char* text, std::size_t length) {
  ItemDescriptor* item = ItmFindDescriptor(ctx, id);
  if (!item) return;
  char value[kLargestRoom] = {};
  // Stopping at room - 1 leaves the last byte zero, so a room of 9 holds at most 8 characters and
  // the terminator.
  std::memcpy(value, text, std::min(length, room - 1));
  ItmWriteMemberBytes(ctx, item, value, room);
}

// The job values present before the settings are read again.
struct SavedJobValues {
  char text[std::size(kJobValueStrings)][kLargestRoom] = {};
  std::size_t length[std::size(kJobValueStrings)] = {};
  std::uint64_t telLine = 0;

  void Save(DriverContext* ctx) {
    for (std::size_t i = 0; i < std::size(kJobValueStrings); ++i) {
      const std::size_t n = ReadText(ctx, kJobValueStrings[i].id, kJobValueStrings[i].room, text[i]);
      // A value that does not fit its room is saved as empty.
      length[i] = n < kJobValueStrings[i].room ? n : 0;
    }
    telLine = ItmGetRawValue(ctx, ITM_zdmTelLine);
  }
  // Only values that were present are written back; an empty one leaves whatever the reload and
  // merge put in the item. The TelLine number has no such empty mark and is restored even when it
  // is 0.
  void Restore(DriverContext* ctx) const {
    for (std::size_t i = 0; i < std::size(kJobValueStrings); ++i)
      if (length[i] > 0) WriteText(ctx, kJobValueStrings[i].id, kJobValueStrings[i].room, text[i], length[i]);
    ItmSetRawValue(ctx, ITM_zdmTelLine, telLine);
  }
};

// Null when the context or its work state is missing; the fit functions below then do nothing or
// report 0.
PaperSubstitution* OutputFit(DriverContext* ctx) { return ctx && ctx->work ? &ctx->work->outputFit : nullptr; }
PaperSubstitution* SourceFit(DriverContext* ctx) { return ctx && ctx->work ? &ctx->work->sourceFit : nullptr; }

// Accepts output paper values 1024 to 1028. For any other value the apply functions return early
// with the slot untouched, so an earlier inForce mark and its saved values survive.
bool OutPaperAllowsFit(DriverContext* ctx) {
  const auto out = static_cast<std::int64_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize));
  return out >= kOutPaperSameAsInput && out <= kOutPaperLastFit;
}

// Must run before SubstituteFitPaper and SetScaling, which overwrite these same three items;
// saving later would keep the substitutes as the originals.
void SaveReplaced(DriverContext* ctx, PaperSubstitution* fit) {
  fit->outPaperSize = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize));
  fit->scale = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmFuncSelectScale));
  fit->scaleType = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmScaleType));
  fit->inForce = 1;
}

// Writes the saved items back but leaves inForce as it is. Clearing the mark is up to the caller,
// through the SetInForce functions.
void Restore(DriverContext* ctx, const PaperSubstitution* fit) {
  if (!fit || !fit->inForce) return;
  ItmSetRawValue(ctx, ITM_zdmOutPaperSize, static_cast<std::uint32_t>(fit->outPaperSize));
  ItmSetRawValue(ctx, ITM_zdmFuncSelectScale, static_cast<std::uint32_t>(fit->scale));
  ItmSetRawValue(ctx, ITM_zdmScaleType, static_cast<std::uint32_t>(fit->scaleType));
}

// Item 46 := the fit paper, and the destination paper items from it.
void SubstituteFitPaper(DriverContext* ctx) {
  const std::int32_t paper = ItmGetFitPaperSize(ctx);
  ItmSetRawValue(ctx, ITM_zdmOutPaperSize, static_cast<std::uint32_t>(paper));
  DmSetDstPaperAsGiven(static_cast<std::uint32_t>(paper), ITM_zdmOutPaperSize, ctx, ctx->devmode);
}

// N-up, or duplex of a type outside 1 to 3: the layout keeps its own scaling.
bool LayoutKeepsScaling(DriverContext* ctx) {
  // N-up decides alone. Otherwise the duplex switch must be on for the type to matter: on with
  // type 2 gives false, on with type 0 or 4 gives true, and off gives false for every type.
  if (ItmGetRawValue(ctx, ITM_zdmFuncSelectNup)) return true;
  const std::uint64_t duplexType = ItmGetRawValue(ctx, ITM_zdmDuplexType);
  return ItmGetRawValue(ctx, ITM_zdmFuncSelectDuplex) && (duplexType < 1 || duplexType > 3);
}

void SetScaling(DriverContext* ctx, std::uint32_t scaleType) {
  ItmSetRawValue(ctx, ITM_zdmFuncSelectScale, 1);
  ItmSetRawValue(ctx, ITM_zdmScaleType, scaleType);
}

}  // namespace

BOOL JobApplySettings(DriverContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE printer,
                      DWORD jobId) {
  SavedJobValues saved;
  // Has to come before the two loads, which read stored settings into the same context.
  saved.Save(ctx);
  PrnLoadItems(printer, ctx, -1, 0);
  PrnLoadItems(printer, ctx, 3, 2);
  if (BidiIsDeviceCacheFilled(ctx)) BidiLoadDeviceCache(ctx);
  DmMergeDevmode(ctx, devmode, mergeFlags);
  JobApplyCollateAndFit(ctx, devmode);
  BidiSetJobDeviceInfoFlag(ctx);
  // The job values go back after the loads, the merge and the fits, so none of those can replace
  // them, and before JcPrintOnStartDoc, which has to run with the values of this job.
  saved.Restore(ctx);
  JcPrintOnStartDoc(ctx, printer, jobId);
  ItmSetRawValue(ctx, ITM_zdmFunc2SelectPreviewFlag, 1);
  return TRUE;
}

void JobApplyCollateAndFit(DriverContext* ctx, const DEVMODEW* devmode) {
  if (!ctx) return;
  std::uint32_t fields;
  std::int16_t collate;
  // A given device mode decides; without one the context's own items do. A dmSize below 76, the
  // end of dmFields, counts as no fields set, which turns the sort switch off below.
  if (devmode) {
    // A public part too short for a member does not carry it.
    fields = devmode->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof devmode->dmFields ? devmode->dmFields : 0;
    collate = devmode->dmSize >= offsetof(DEVMODEW, dmCollate) + sizeof devmode->dmCollate ? devmode->dmCollate
                                                                                            : DMCOLLATE_FALSE;
  } else {
    fields = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_dmFields));
    collate = static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_dmCollate));
  }
  // Without DM_COLLATE the switch goes off, and with it and DMCOLLATE_TRUE it goes on. With the
  // bit set and any other collate value the switch keeps its present state.
  if (!(fields & DM_COLLATE))
    ItmSetRawValue(ctx, ITM_zdmFuncSelectSort, 0);
  else if (collate == DMCOLLATE_TRUE)
    ItmSetRawValue(ctx, ITM_zdmFuncSelectSort, 1);
  // The description's rules of the switch set what follows from it (the kind of
  // collation the job header names), as a click on the switch would.
  ItmRunItemActions(ctx, ITM_zdmFuncSelectSort);

  // The output fit goes first, so when both bits are set the source fit works on items the output
  // fit may already have changed. The module event follows both, so modules see the settled paper
  // and scaling.
  const std::uint64_t front = ItmGetRawValue(ctx, ITM_zdmFrontFunc);
  if (front & kFitOutputBit) FitOutputApply(ctx);
  if (front & kFitSourceBit) FitSourceApply(ctx);
  CtxFireModuleEvent(ctx, kEventCollateAndFit, nullptr);
}

void FitOutputApply(DriverContext* ctx) {
  PaperSubstitution* fit = OutputFit(ctx);
  if (!fit || !OutPaperAllowsFit(ctx)) return;
  // A fit that is not needed clears its mark, so a later restore does not write back stale values
  // from an earlier apply.
  if (!ItmNeedsFitToOutput(ctx)) {
    fit->inForce = 0;
    return;
  }
  SaveReplaced(ctx, fit);
  SubstituteFitPaper(ctx);
  if (!LayoutKeepsScaling(ctx)) SetScaling(ctx, 2);
}

void FitSourceApply(DriverContext* ctx) {
  PaperSubstitution* fit = SourceFit(ctx);
  if (!fit || !OutPaperAllowsFit(ctx)) return;
  // The output fit takes the job.
  if (ItmNeedsFitToOutput(ctx)) {
    fit->inForce = 0;
    return;
  }
  // The slot is marked in force here, ahead of the paper check; if that check returns, a later
  // restore writes back the values just saved.
  SaveReplaced(ctx, fit);
  // The paper size is a signed 16-bit member, so its low 16 bits are taken as signed: 0xFFFF
  // becomes -1.
  const auto paper = static_cast<std::int32_t>(static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_dmPaperSize)));
  if (!ItmIsFitSourceSizeFor(ItmGetFitPaperSize(ctx), paper)) return;
  SubstituteFitPaper(ctx);
  // Scaling already switched on with a type other than 2 is kept. If the switch is off, or on with
  // type 2, the source fit sets type 1, unless the layout keeps its own scaling.
  const bool scaled = ItmGetRawValue(ctx, ITM_zdmFuncSelectScale) && ItmGetRawValue(ctx, ITM_zdmScaleType) != 2;
  if (!LayoutKeepsScaling(ctx) && !scaled) SetScaling(ctx, 1);
}

void FitOutputRestore(DriverContext* ctx) { Restore(ctx, OutputFit(ctx)); }
void FitSourceRestore(DriverContext* ctx) { Restore(ctx, SourceFit(ctx)); }

std::uint32_t FitOutputInForce(DriverContext* ctx) {
  const PaperSubstitution* fit = OutputFit(ctx);
  return fit ? static_cast<std::uint32_t>(fit->inForce) : 0;
}
std::uint32_t FitSourceInForce(DriverContext* ctx) {
  const PaperSubstitution* fit = SourceFit(ctx);
  return fit ? static_cast<std::uint32_t>(fit->inForce) : 0;
}
// Changes the mark alone; the items and the saved values stay as they are.
void FitOutputSetInForce(DriverContext* ctx, std::uint32_t value) {
  if (PaperSubstitution* fit = OutputFit(ctx)) fit->inForce = static_cast<std::int32_t>(value);
}
void FitSourceSetInForce(DriverContext* ctx, std::uint32_t value) {
  if (PaperSubstitution* fit = SourceFit(ctx)) fit->inForce = static_cast<std::int32_t>(value);
}

void JobValuesCopy(DriverContext* to, DriverContext* from) {
  if (!to || !from) return;
  // The order the job values are kept in by the job-control library's kinds.
  static constexpr std::uint16_t kOrder[] = {ITM_zdmUserCode,   ITM_zdmOwnerName,
                                             ITM_zdmJOBPassword, ITM_zdmUserID,
                                             ITM_zdmDocumentName, ITM_zdmTelNo,
                                             ITM_zdmTelLine,    ITM_zdmStoredPassword,
                                             ITM_wdmAuthenticationUserName, ITM_wdmAuthenticationNetworkKey,
                                             ITM_wdmAuthenticationPassword};
  for (std::uint16_t id : kOrder) {
    if (id == ITM_zdmTelLine) {
      // TelLine is a number with no row in the string table, so it is copied by value here.
      if (ItemDescriptor* item = ItmFindDescriptor(to, id)) ItmWriteMember(to, item, ItmGetRawValue(from, id));
      continue;
    }
    // The table is searched for the room of each string item; an id in kOrder without a row would
    // be skipped silently.
    for (const JobValueItem& row : kJobValueStrings) {
      if (row.id != id) continue;
      char text[kLargestRoom];
      const std::size_t n = ReadText(from, id, row.room, text);
      // An empty source value is written as well and clears the target's text, unlike
      // SavedJobValues, which skips empty values on restore.
      WriteText(to, id, row.room, text, n);
    }
  }
}
