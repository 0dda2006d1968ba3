// The paper items of a record in dots at the current resolution: the source paper (the
// page as the application lays it out, items 40-45) and the output paper (the sheet
// printed, items 47-52), from a paper code.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Free sizes longer or wider than this (1/1200 inch) give no public paper extent.
inline constexpr std::uint32_t kFreeSizeShortOverLimit = 154771;
// Module event 45: a module may set `handled` to keep the public paper extent.
inline constexpr std::uint32_t kEventSourceFreeSize = 45;
struct SourceFreeSizeEvent {
    DevmodeRecord* record;
    std::uint64_t handled;
};
static_assert(sizeof(SourceFreeSizeEvent) == 16);

// `item` names the item whose value map translates the code (8 dmPaperSize, 46
// zdmOutPaperSize). Turn 1 exchanges a free size's width and length in landscape.
void DmSetSrcPaperItems(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record,
                        std::int32_t turn);
void DmSetSrcPaperOriented(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record);
void DmSetSrcPaperAsGiven(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record);
void DmSetDstPaperItems(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record,
                        std::int32_t turn);
void DmSetDstPaperOriented(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record);
void DmSetDstPaperAsGiven(std::uint32_t paper, std::uint16_t item, DriverContext* ctx, DevmodeRecord* record);
// The tray of a custom paper code's free size: mode 0 answers it, mode 1 sets
// dmDefaultSource to it and answers 1; 0 for other codes and modes.
std::uint16_t DmGetUserPaperTray(DriverContext* ctx, std::uint32_t paper, std::int32_t mode);

// Built-in rule functions 1 (source and output paper items, scales), 3 and 4 (reload
// the free size of dmPaperSize or zdmOutPaperSize).
void ItmRefreshPaperItems(DriverContext* ctx, std::uint16_t what);
