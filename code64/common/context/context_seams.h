// Steps of context creation, release and item access that call parts of the driver
// not written yet. Each answers as the context must behave until its part arrives,
// which replaces the function here with the real one (same name, same contract).
#pragma once
#include <cstddef>
#include <cstdint>

#include "zunt/context/driver_context.h"

// Default device-mode record: until the defaults are built, a zero-filled record with
// only the header words that identify it (signature, model word, private size and
// version, section starts, model code), the public size words and the language and
// unit defaults; null without a context or memory.
DevmodeRecord* DmBuildDefaultDevmode(DriverContext* ctx, std::uint16_t mode);
// Stored items of printer data and the settings INI: none loaded yet.
void PrnLoadStartupItems(DriverContext* ctx);
int PrnReadItemByMemberName(HANDLE hPrinter, DriverContext* ctx, const ItemDescriptor* item);
// Per-preset value cache: mode 0 clears it, mode 3 frees it.
void UlistPresetCache(DriverContext* ctx, void* entry, int mode);
// Job-control library client: no library yet, nothing is pushed.
void JcPushValues(DriverContext* ctx, std::uint32_t kindMask);
// The paper items of a paper code, turned to the orientation (source: dmPaperSize's
// map; destination: zdmOutPaperSize's): not built yet, so the items keep their values.
void DmSetSrcPaperOriented(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record);
void DmSetDstPaperOriented(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record);
// Permitted values of an item: not built yet, so none (count 0, result 0).
std::int32_t RuleGetPermittedValues(DriverContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* out,
                                    std::int32_t* count);

// Free sizes. The cache row of a free-size index: list name and name (64 bytes each),
// width and length in 1/1200 inch, tray and orientation stored values.
inline constexpr std::size_t kFreeSizeRowWidthAt = 128;
inline constexpr std::size_t kFreeSizeRowLengthAt = 132;
inline constexpr std::size_t kFreeSizeRowTrayAt = 136;
inline constexpr std::size_t kFreeSizeRowOrientAt = 138;
// The free-size index of a paper code: 384-393 give 0-9, 256 gives 10, 448 gives 11,
// any other code 0.
std::uint16_t UlistPaperToFreeSizeIndex(std::uint32_t paper, DriverContext* ctx);
// Row `index` takes the custom-size items (340-343 for code 256, 344-347 for 448);
// other codes change nothing.
void UlistFreeSizeFromCustom(DriverContext* ctx, std::uint32_t paper, std::uint16_t index);
// Items 915-919 take stored free size `number` (0-9): no free-size store yet, so they
// keep what they hold.
void UlistLoadFreeSize(DriverContext* ctx, std::int32_t number);
// The custom-size module's range of a size control (maximum, minimum in 1/1200 inch):
// no feature module answers yet, so 0 and nothing written.
int UcfGetFreeSizeControlRange(DriverContext* ctx, const ControlRecord* control, std::int32_t* maximum,
                               std::int32_t* minimum);
