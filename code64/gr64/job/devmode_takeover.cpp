#include "job/devmode_takeover.h"

#include "items/devmode_members.h"
#include "items/item_ids.h"
#include "items/item_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

std::size_t CopySize(const DEVMODEW* dm) { return static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra; }

// One page-level field: `size` bytes at `offset` of the record, of which only the bits of
// `mask` are taken (a bit item moves alone, the other bits of its word stay).
struct Field {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t mask = 0;
};

constexpr std::uint32_t FullMask(std::size_t size) {
  return size >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * size)) - 1u;
}

// A public member.
Field Public(std::size_t offset, std::size_t size) { return {offset, size, FullMask(size)}; }

// An item of the stored section: its whole member, or its bit alone.
Field Item(std::uint16_t id) {
  const StaticItemRow* row = ItmFindStaticRow(id);
  const std::size_t at = DmMemberOffset(id);
  if (!row || !at) return {};
  const std::size_t size = ItmTypeSize(row->type);
  if (ItmTypeIsBit(row->type)) return {at, size, std::uint32_t{1} << (ItmTypeValueType(row->type) - kValueFirstBit)};
  return {at, size, FullMask(size)};
}

// The whole byte or word an item's member lies in (the switches kept together).
Field WordOf(std::uint16_t id) {
  Field f = Item(id);
  f.mask = FullMask(f.size);
  return f;
}

std::uint32_t Read(const std::uint8_t* record, std::size_t recordSize, const Field& f) {
  if (f.size == 0 || f.offset + f.size > recordSize) return 0;
  std::uint32_t value = 0;
  std::memcpy(&value, record + f.offset, std::min<std::size_t>(f.size, sizeof value));
  return value & f.mask;
}

void Take(std::uint8_t* to, const std::uint8_t* from, std::size_t recordSize, const Field& f) {
  if (f.size == 0 || f.size > sizeof(std::uint32_t) || f.offset + f.size > recordSize) return;
  std::uint32_t target = 0, source = 0;
  std::memcpy(&target, to + f.offset, f.size);
  std::memcpy(&source, from + f.offset, f.size);
  target = (target & ~f.mask) | (source & f.mask);
  std::memcpy(to + f.offset, &target, f.size);
}

// dmColor, dmPrintQuality and the duplex switch; a member a copy is too short for reads 0.
bool CopiesAgree(const DEVMODEW* a, const DEVMODEW* b) {
  const Field fields[] = {Public(offsetof(DEVMODEW, dmColor), sizeof(short)),
                          Public(offsetof(DEVMODEW, dmPrintQuality), sizeof(short)), Item(ITM_zdmFuncSelectDuplex)};
  for (const Field& f : fields)
    if (Read(reinterpret_cast<const std::uint8_t*>(a), CopySize(a), f) !=
        Read(reinterpret_cast<const std::uint8_t*>(b), CopySize(b), f))
      return false;
  return true;
}

}  // namespace

BOOL TakeOverDevmode(const DEVMODEW* oldCopy, DEVMODEW** newCopy, PdevPool* pool) {
  if (!oldCopy || !newCopy || !*newCopy || !pool) return FALSE;
  DEVMODEW* current = *newCopy;
  if (!CopiesAgree(oldCopy, current)) return FALSE;

  // Every field below lies within the stored device mode: the record is made at least
  // that large, and large enough for either copy.
  const std::size_t oldSize = CopySize(oldCopy), newSize = CopySize(current);
  const std::size_t size = std::max({oldSize, newSize, std::size_t{DmGetDevmodeSize()}});
  auto* kept = static_cast<std::uint8_t*>(PoolAlloc(pool, size));
  if (!kept) return FALSE;
  std::uint8_t* record = reinterpret_cast<std::uint8_t*>(current);
  if (size > newSize) {
    record = static_cast<std::uint8_t*>(PoolAlloc(pool, size));
    if (!record) {
      PoolFree(pool, kept);
      return FALSE;
    }
  }
  std::memset(kept, 0, size);
  std::memcpy(kept, current, newSize);
  std::memset(record, 0, size);
  std::memcpy(record, oldCopy, oldSize);

  const Field pageFields[] = {
      Item(ITM_zdmExtPrintArea),
      Public(offsetof(DEVMODEW, dmOrientation), sizeof(short)),
      Public(offsetof(DEVMODEW, dmPaperSize), sizeof(short)),
      Public(offsetof(DEVMODEW, dmCopies), sizeof(short)),
      Item(ITM_zdmScaleH),
      Item(ITM_zdmScaleV),
  };
  for (const Field& f : pageFields) Take(record, kept, size, f);
  // The tray and media follow the paper only while the output paper is the input paper.
  if (static_cast<std::int16_t>(Read(record, size, Item(ITM_zdmOutPaperSize))) == 1024) {
    const Field paperFields[] = {
        Item(ITM_zdmOutPaperSize),
        Public(offsetof(DEVMODEW, dmDefaultSource), sizeof(short)),
        Public(offsetof(DEVMODEW, dmMediaType), sizeof(DWORD)),
        Item(ITM_zdmMediaType),
        Item(ITM_zdmOutputTrayID),
    };
    for (const Field& f : paperFields) Take(record, kept, size, f);
  }
  const Field imageFields[] = {
      Item(ITM_zdmImagePrint), Item(ITM_zdmColorProcess), Item(ITM_zdmExtOutputEMFSpool),
      // Colour.
      Item(ITM_zdmColorMatching), Item(ITM_zdmColorMatchingMode), Item(ITM_zdmICMType), Item(ITM_zdmICMIntent),
      Item(ITM_zdmAdjustMode), Item(ITM_zdmAdjustObject), Item(ITM_zdmColorMode), WordOf(ITM_zdmCharBlack),
      Item(ITM_zdmAutoCorrectPhoto), Item(ITM_zdmDitherType), Item(ITM_zdmBrightness), Item(ITM_zdmContrast),
      Item(ITM_zdmSaturation), Item(ITM_zdmColorBalanceR), Item(ITM_zdmColorBalanceG), Item(ITM_zdmColorBalanceB),
      WordOf(ITM_zdmPlaneUseCMYKCyan), Item(ITM_zdmDstResolutionBoth), WordOf(ITM_zdmQualityFunc168Line),
      // Quality macros, fonts and smoothing.
      WordOf(ITM_zdmUseUserMacro), Item(ITM_zdmPrintMacro), Item(ITM_zdmBalanceMacro), Item(ITM_zdmUserPrintMacro),
      Item(ITM_zdmTTFont), Item(ITM_zdmResBorder), Item(ITM_zdmSmoothing),
      // Printer side, lines and toner saving.
      Item(ITM_zdmExtOutputprinterSide), Item(ITM_zdmCosmeticLine), Item(ITM_zdmFuncSelectTonerSave),
      Item(ITM_zdmTonerSave), Item(ITM_zdmTonerSaveDensityType), Item(ITM_zdmTonerSaveDensityText),
      Item(ITM_zdmTonerSaveDensityLine), Item(ITM_zdmTonerSaveDensityImage),
  };
  for (const Field& f : imageFields) Take(record, kept, size, f);

  PoolFree(pool, kept);
  if (record != reinterpret_cast<std::uint8_t*>(current)) {
    PoolFree(pool, current);
    *newCopy = reinterpret_cast<DEVMODEW*>(record);
  }
  return TRUE;
}
