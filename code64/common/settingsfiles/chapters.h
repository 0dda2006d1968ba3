// The chapter pages of a document (feature module 4): the context's chapter rows, sorted
// and free of overlaps, with their store in the settings INI and in settings files, the
// tray table the chapter, tray and summary pages share, and the module's answers that
// work on settings alone. The pages' own handling (the chapter dialog, the tray combo
// boxes) is the interface library's.
#pragma once
#include "zunt/context/driver_context.h"

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One chapter row. Used rows come first, in ascending order of page; the first row with
// page 0 ends the list.
#pragma pack(push, 1)
struct ChapterEntry {
    std::int16_t page;   // first page, 1-30000; 0 = free row
    std::int16_t tray;   // stored value of wdmChapterTray; 0 for kinds 1 and 2
    std::uint8_t kind;   // 0-3; 3 = a page range
    std::uint8_t print;  // print setting of the inserted sheet, 0-2; 0 for kinds 1 and 2
    WCHAR text[16];      // kind 3: the range as typed, "%d-%d" or "%d"
};
#pragma pack(pop)
static_assert(sizeof(ChapterEntry) == 38);
static_assert(offsetof(ChapterEntry, kind) == 4 && offsetof(ChapterEntry, text) == 6);

inline constexpr std::int32_t kChapterLastPage = 30000;

// --- The tray table ------------------------------------------------------------------------
struct TrayBitRow {
    std::uint32_t tray;     // tray number; masks over trays use bit (tray mod 32)
    std::uint16_t value;    // the tray's option value
    std::uint16_t nameId;   // string id of the tray's name
};
// The rows, ended by a row of zeros.
const TrayBitRow* UcfTrayBitTable();
// The row of an option value, or the ending row when none has it.
const TrayBitRow& UcfFindTrayRow(std::uint16_t value);
// The tray number of an option value; 0 when no row has it.
std::uint32_t UcfTrayNumber(std::uint16_t value);
// The tray number of an option value and its name string id; -1 (name 0) when no row has it.
std::int32_t UcfFindTrayOfValue(std::uint16_t value, std::uint16_t* nameId);
// The tray number of a stored wdmChapterTray value (through the item's value map).
std::int32_t UcfChapterTrayEntry(DriverContext* ctx, std::int16_t tray);

// --- The rows ------------------------------------------------------------------------------
// The context's rows, made (or grown, keeping its rows) to wdmChapterMax + 1; null without
// a work area or memory.
ChapterEntry* UcfEnsureChapterArray(DriverContext* ctx);
// Row `index` while it is below wdmChapterNum, else null; makes the array.
ChapterEntry* UcfGetChapterEntry(DriverContext* ctx, std::int32_t index);
std::int32_t UcfGetChapterCount(DriverContext* ctx);
// A copy of every row of the array, and the array set back from such a copy.
std::vector<ChapterEntry> UcfCopyChapterRows(DriverContext* ctx);
void UcfPutChapterRows(DriverContext* ctx, const std::vector<ChapterEntry>& rows);
// The one-time load of event 12 runs again at the next ask.
void UcfClearChapterLoadedMark(DriverContext* ctx);

// Rows from a settings INI (null: the printer's) under "wdmChapterPage%d" and its kin, of
// the language section with walk flag 8, else the printer's; answers wdmChapterNum.
std::int32_t UcfLoadChapters(DriverContext* ctx, const WCHAR* iniPath, std::uint32_t flags);
// The used rows into the printer's section of a settings INI (null: the printer's); 0.
std::int32_t UcfSaveChapters(DriverContext* ctx, const WCHAR* iniPath);
// One integer of stored row k (key code 1 page, 2 tray, 3 kind, other print), default 0;
// and its range text (16 characters).
std::int32_t UcfReadChapterValue(DriverContext* ctx, std::int32_t k, std::uint32_t keyCode, const WCHAR* iniPath,
                                 std::uint32_t flags);
void UcfReadChapterText(DriverContext* ctx, std::int32_t k, const WCHAR* iniPath, WCHAR* out16, std::uint32_t flags);

// --- Changes -------------------------------------------------------------------------------
// Message ids of a refused change.
inline constexpr std::uint16_t kChapterMsgBadCharacter = 12049;
inline constexpr std::uint16_t kChapterMsgMalformed = 10073;
inline constexpr std::uint16_t kChapterMsgTooMany = 10065;
inline constexpr std::uint16_t kChapterMsgOverlap = 12045;
inline constexpr std::uint16_t kChapterMsgRangeOnCover = 12046;
inline constexpr std::uint16_t kChapterMsgTooManyTrays = 10066;
inline constexpr std::uint16_t kChapterMsgPrintClash = 10068;
inline constexpr std::size_t kChapterEntryChars = 512;

// The pages of a typed entry ("3-5,1") added with the current wdmChapterKind,
// wdmChapterTray and wdmChapterPrint: 0 when taken (the row to select in *select), else
// the message id of the refusal, with every row as it was.
std::uint16_t UcfChapterAddPages(DriverContext* ctx, const WCHAR* text, std::int32_t* select);
// Row `row` deleted: 0 (the row to select in *select), 1 when there is no such row.
std::int32_t UcfChapterDeleteRow(DriverContext* ctx, std::int32_t row, std::int32_t* select);
void UcfChapterDeleteAll(DriverContext* ctx);
// wdmChapterNum back to what it was before the last delete (a cancelled dialog).
void UcfChapterRestoreCount(DriverContext* ctx);
// wdmChapterTrayNum and wdmChapterUseTray1-8 from the kind-0 rows.
void UcfChapterRecountTrays(DriverContext* ctx);

// The settings service's build of add, delete and clear: no list, no message; 0 done,
// 1 refused (nothing changed).
std::int32_t UcfAddChapter(DriverContext* ctx, void* record, std::int32_t mode, const WCHAR* text);
std::int32_t UcfDeleteChapterAt(DriverContext* ctx, std::int32_t row);
std::int32_t UcfClearChapters(DriverContext* ctx);

// --- The module's hooks -------------------------------------------------------------------
// Those on settings alone (UcfChapterNotify: 303-307, one cover page's media type copied to
// the other four; UcfChapterSettingsEvent: events 4, 5, 8-13, 18, 23, 24) are declared
// with the module table (context/feature_modules.h). The interface library's event hook adds
// the saved rows of a sub-dialog (events 1, 2, 26, 27) and the dialog's end (25).
std::int32_t UcfChapterSheetEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);
