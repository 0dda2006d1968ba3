// Presets: named sets of settings a user stored for a printer. The list lives in the
// printer's section of the settings INI ("Count", and per entry "PresetList<n>" naming
// a preset file, with "Name" and "Comment" keys beside it); each preset file is a
// settings file whose items lie in the printer's section, so one file can hold the
// presets of several printers. Only entries 0-15 can be applied by number, cached,
// refreshed or tested for writing.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::int32_t kUlistPresetSlots = 16;
inline constexpr std::uint32_t kUlistPresetKeyChars = 32;
inline constexpr std::uint32_t kUlistPresetFileNameChars = 1025;
// The preset warning: a preset file that cannot be used (its path as insert).
inline constexpr std::uint16_t kUlistPresetUnusableWarning = 10023;

// Preset cache operations.
inline constexpr int kUlistCacheClear = 0;
inline constexpr int kUlistCacheApply = 1;
inline constexpr int kUlistCacheStore = 2;
inline constexpr int kUlistCacheFree = 3;

// "Count" of the printer's section (0 when missing).
std::int32_t UlistGetPresetCount(DriverContext* ctx);
// `part` 0 gives "PresetList<n>", 1 with "Name", 2 with "Comment" appended, into `buffer` of
// kUlistPresetKeyChars units (always terminated).
void UlistFormatPresetKey(WCHAR* buffer, std::int32_t entry, int part);

// Applies the entry under `listKey`: from its cache slot when it holds one (no file read,
// no stamp check, no revalidation event), else from its file, quietly. A file that cannot
// be used (missing, unreadable, another model or language) loses its key, entry 0 is
// applied in its place, and the interface library warns once. Name and comment always
// come from the asked key; the watermark follows the stamp list; the result is cached.
void UlistApplyPreset(DriverContext* ctx, const WCHAR* listKey);
// The refresh's apply of entry n (0-15) from its data-folder copy ("zsd" of the same
// leaf, items in the language-code section). No copy: nothing. No warning, no fallback.
void UlistApplyPresetCopy(DriverContext* ctx, std::int32_t n);
// 0-15: UlistApplyPreset of the entry's key; any other number empties name and comment.
void UlistSelectPreset(DriverContext* ctx, std::int32_t n);
// Saves the preset items into the entry's file, then its name and comment keys; the
// cache is freed. An entry without a file stores nothing. FALSE when nothing or not all
// was stored (no file, a file or the settings INI that cannot be written), with the
// system's error as the thread's last error.
BOOL UlistWritePreset(DriverContext* ctx, const WCHAR* listKey);
BOOL UlistSavePreset(DriverContext* ctx, std::int32_t n);
// The same without the name and comment keys.
void UlistWritePresetFile(DriverContext* ctx, const WCHAR* listKey);
void UlistSavePresetFile(DriverContext* ctx, std::int32_t n);

// The first "user%04d.zst" (0000-9999) in the settings INI's folder whose printer section
// has no "ZstMachine", written into `buffer` (kUlistPresetFileNameChars units). The name
// is reserved under the settings lock by saving the preset items into it, so two
// processes never get the same name. All names taken: an empty buffer, FALSE.
BOOL UlistMakePresetFileName(DriverContext* ctx, WCHAR* buffer);
// Gives entry n a file of its own when its key is empty or names a data-folder copy
// ("zsr"): a new name, written into the key. The entry's name ends in the work area's
// textBuffer (empty when no name could be made).
void UlistEnsurePresetFileName(DriverContext* ctx, std::int32_t n);
// False when the file's printer section holds "Readonly" = 1.
BOOL UlistIsPresetWritable(DriverContext* ctx, const WCHAR* file);
// False outside 0-15, else UlistIsPresetWritable of the entry's file.
BOOL UlistIsPresetIndexWritable(DriverContext* ctx, std::int32_t n);

// The per-context cache of applied presets: slot n belongs to the key of entry n and
// holds the stored bytes of every preset and watermark member, in item-table order.
// Apply answers 1 when the key's slot held a buffer; a bit item then changes only its own
// bit. Clear and free empty every slot (and free its buffer). Other keys: 0.
int UlistPresetCache(DriverContext* ctx, const WCHAR* listKey, int operation);
// Bytes of one cache slot and the number of items it holds.
std::uint32_t UlistPresetCacheBytes(std::uint32_t* itemCount = nullptr);

// The members of items 925 (name, 37 bytes) and 926 (comment, 513 bytes).
std::uint8_t* UlistGetPresetNameItem(DriverContext* ctx);
std::uint8_t* UlistGetPresetCommentItem(DriverContext* ctx);

// The watermark of an applied preset follows the stamp list: a selected stamp below
// "StampCount" of kind 1-3 is applied again; a number past the list switches the
// watermark off (and selects stamp 0).
void UlistCheckPresetStamp(DriverContext* ctx);

// Rewrites entries 0-15 with the current driver (data-folder copy first, then the file),
// keeping each file's "Readonly"; under a snapshot, so the context's settings stay. Only
// files inside the data folders are written; others are applied only, and a missing one
// outside is passed over.
void UlistRefreshPresets(DriverContext* ctx);
