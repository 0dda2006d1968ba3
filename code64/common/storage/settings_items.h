// Which items a settings file holds: the operation flags of a settings-file walk, the
// item predicates, the row tests the walk runs in their fixed order, and the lock
// agreement check a plain load runs before it reads any item.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/items/item_records.h"

#include <cstdint>

// Operation flags of a settings-file walk (one 32-bit word).
inline constexpr std::uint32_t SFILE_READ = 0x1;
inline constexpr std::uint32_t SFILE_WRITE = 0x2;
inline constexpr std::uint32_t SFILE_PRESET = 0x4;
inline constexpr std::uint32_t SFILE_INSTALL = 0x8;
inline constexpr std::uint32_t SFILE_QUALITY = 0x10;
inline constexpr std::uint32_t SFILE_STAMP = 0x20;
inline constexpr std::uint32_t SFILE_FREESIZE = 0x80;
inline constexpr std::uint32_t SFILE_DEVICE_CACHE = 0x100;
inline constexpr std::uint32_t SFILE_SOURCE_FREESIZE = 0x200;
inline constexpr std::uint32_t SFILE_DEFAULTS_TEXT = 0x800;
inline constexpr std::uint32_t SFILE_WORK_ONLY = 0x1000;
inline constexpr std::uint32_t SFILE_LANGUAGE_SECTION = 0x2000;
inline constexpr std::uint32_t SFILE_QUIET = 0x8000;
inline constexpr std::uint32_t SFILE_SAVE_LANGUAGE = 0x10000;
inline constexpr std::uint32_t SFILE_PRESET_TEST = 0x20000;

// Group marks of the item flags word (a mark is set when its 2-bit field is non-zero).
bool SfileHasPresetMark(const ItemDescriptor* item);
bool SfileHasQualityMark(const ItemDescriptor* item);
bool SfileHasStampMark(const ItemDescriptor* item);

// Item predicates by id.
bool SfileIsInstallItem(std::uint32_t id);         // not the fixed header words 1-5
bool SfileIsLoadableItem(std::uint32_t id);        // a plain load may set it
bool SfileIsListedInternalItem(std::uint32_t id);  // internal, but not log codes, font tables, auth modes
bool SfileIsCustomMediaItem(std::uint32_t id);     // custom media are off in this build: never
bool SfileIsStorableItem(std::uint32_t id);        // not the authentication secrets
bool SfileIsLoadableJobItem(std::uint32_t id);
bool SfileIsInstallJobItem(std::uint32_t id);
bool SfileIsNotLockTableItem(std::uint32_t id);
bool SfileIsLockItem(std::uint32_t id);
bool SfileIsSavableItem(std::uint32_t id);  // not passwords, job file names, disk space

// Row tests before any free-size replacement of the row: the skipped private rows and
// the group marks. The service and graphics libraries mark 1022-1032 as stamp items in
// the context's table on a stamp walk.
bool SfileRowPassesGroupTests(DriverContext* ctx, std::uint32_t row, std::uint32_t flags);
// Row tests on the item the walk will use (the replacing item of a free-size walk): the
// feature modules' veto of `row`, the section, the kind's own predicates and the key.
// Taken: the key to store the item under (the member key, or for ids 1-34 without one
// the decimal id written into `fallback`). Skipped: null.
const WCHAR* SfileItemPassesTests(DriverContext* ctx, std::uint32_t row, const ItemDescriptor* item,
                                  std::uint32_t flags, WCHAR (&fallback)[12]);

// The lock agreement check: every locked item of the list must have its key in the
// file's section with the current value. False at the first disagreement.
BOOL SfileCheckLockItems(DriverContext* ctx, const WCHAR* file, const WCHAR* section, std::uint32_t flags);
BOOL SfileCheckLockItem(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const WCHAR* key,
                        std::uint16_t id);
