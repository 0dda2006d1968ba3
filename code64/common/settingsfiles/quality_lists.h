// Quality lists: a user's named sets of print-quality settings for one printer. The
// entries live in the printer's section of the settings INI ("QualityCount", and per
// entry "QualityList<n>" naming a quality file, with "QualityList<n>Name" beside it);
// a quality file is a settings file holding the quality members in the printer's
// section. Its data-folder copy ("zsq" of the same leaf) holds them, and the display
// name "qualityname", in its language-code section.
//
// In the graphics library an apply leaves the display name (item 927) alone; neither the
// graphics nor the service library writes the name key when it stores an entry.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <vector>

// "QualityCount" of the printer's section (0 when missing or negative, at most
// kIniMaxListCount, storage/ini_access.h).
std::int32_t UlistGetQualityCount(DriverContext* ctx);
// The entries below that count with a key of their own ("QualityList<n>" or its "Name"),
// ascending: found from the section's keys, so a huge count with few entries costs no
// look per number.
std::vector<std::int32_t> UlistStoredQualityEntries(DriverContext* ctx);

// Loads the entry's quality file, then its name into item 927.
void UlistApplyQuality(DriverContext* ctx, std::int32_t n);
void UlistApplyQualityFile(DriverContext* ctx, const WCHAR* listKey);
// Item 927 := the key's "Name" value.
void UlistLoadQualityName(DriverContext* ctx, const WCHAR* listKey);

// Stores the quality items into the entry's file and item 927 as its name.
void UlistSaveQuality(DriverContext* ctx, std::int32_t n);
void UlistWriteQuality(DriverContext* ctx, const WCHAR* listKey);
// Stores the quality items only.
void UlistSaveQualityFile(DriverContext* ctx, std::int32_t n);
void UlistWriteQualityFile(DriverContext* ctx, const WCHAR* listKey);

// Loads the entry's data-folder copy and the name from the settings INI.
void UlistApplyQualityCopy(DriverContext* ctx, std::int32_t n);
void UlistLoadQualityCopy(DriverContext* ctx, const WCHAR* listKey);
// Item 927 := "qualityname" of the copy ("" without one).
void UlistLoadQualityCopyName(DriverContext* ctx, std::int32_t n);
void UlistReadQualityCopyName(DriverContext* ctx, const WCHAR* listKey);

// Rewrites every entry with the current driver: the copy is loaded first and the entry's
// own file over it (an item missing from the file keeps the copy's value), then the entry
// is stored again; under a snapshot, so the context's settings stay. Only files inside
// the data folders are written; others are applied only, and a missing one outside is
// passed over. Only the stored entries (UlistStoredQualityEntries) are walked.
void UlistRefreshQualityLists(DriverContext* ctx);

// The quality list that zdmUserPrintMacro selects while zdmUseUserMacro is 1.
void ItmLoadUserQualityList(DriverContext* ctx);
