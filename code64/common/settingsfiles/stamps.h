// Stamps: stored watermarks. The list is kept per display language in the settings INI:
// "StampCount" in the language section and one section "Stamp%d%s" (number, language
// code) per stamp, holding the watermark-marked items as a stamp settings file. The model
// INI holds the model's default stamps in the same layout. Each section is reached by
// putting its name in the place of the context's printer name for one settings-file call.
//
// Stamp 256 lies outside the list (the working watermark of the settings interface):
// storing it never changes the count. Negative numbers name no stamp and are refused.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <vector>

inline constexpr std::int32_t kStampOutsideList = 256;

// "StampCount" of the settings INI's language section; 0 when absent, empty or negative,
// at most kIniMaxListCount (storage/ini_access.h).
std::int32_t UlistGetStampCount(DriverContext* ctx);
// Whether the settings INI holds a section for stamp n (with at least one key).
bool UlistStampExists(DriverContext* ctx, std::int32_t n);
// The numbers below the count whose stamps have a section, ascending: found from the
// file's section names, so a huge count with few stamps costs no look per number.
std::vector<std::int32_t> UlistStoredStampNumbers(DriverContext* ctx);
// "StampCount" := count (decimal text). False when the write fails.
bool UlistSetStampCount(DriverContext* ctx, std::int32_t count);
// "Stamp%d%s" of number n and the language code into buffer; false (buffer empty) when it
// does not fit or n is negative.
bool UlistFormatStampSection(WCHAR* buffer, std::size_t capacity, std::int32_t n, DriverContext* ctx);

// The watermark items := stamp n of the settings INI, then zdmWmID := n (also when the
// section is missing and nothing was read). The load's result.
BOOL UlistApplyStamp(DriverContext* ctx, std::int32_t n);
// The watermark items := that section of the settings INI. The load's result.
BOOL UlistLoadStampSection(DriverContext* ctx, const WCHAR* section);
// Stamp n := the current watermark, with zdmWmID := n. A number at or past the end raises
// "StampCount" to n + 1 (never for 256). Held under the settings lock, so another process
// sees the count and the section change together. A number equal to the count this
// context last read (UlistGetStampCount) is an addition: when another program added
// stamps since, it is saved at the end as the list now stands (zdmWmID tells where), not
// over theirs. The save's result.
BOOL UlistSaveStamp(DriverContext* ctx, std::int32_t n);
// A new stamp := the current watermark, at the end of the list: the count is read and the
// stamp saved under one take of the settings lock, so two processes adding at once get
// two stamps (a number read before UlistSaveStamp may be taken meanwhile). The new
// stamp's number, or -1 when it could not be saved.
std::int32_t UlistAppendStamp(DriverContext* ctx);
// That section := the watermark items; the preset cache is freed, since cached presets
// hold watermark items. The save's result.
BOOL UlistSaveStampSection(DriverContext* ctx, const WCHAR* section);
// Removes stamp n (0 <= n < count; any other n removes nothing, FALSE): the later stamps
// move down one place and the count drops by one; the context's record is left as it was.
// The whole delete runs under the settings lock and the count never passes through a
// smaller value. The former last section stays in the file beyond the count.
BOOL UlistDeleteStamp(DriverContext* ctx, std::int32_t n);
// Every stored stamp (UlistStoredStampNumbers) read and written again by this driver,
// under a snapshot (the record is left as it was). A stamp without a section stays
// without one, and costs nothing however large the count.
void UlistRefreshStamps(DriverContext* ctx);
// When the watermark is on and zdmWmKind is a supported kind: stamp zdmWmID applied again.
void UlistReapplyStamp(DriverContext* ctx);

// "StampCount" of the model INI's language section; 0 when absent or negative, capped as
// the user's count.
std::int32_t UlistGetDefaultStampCount(DriverContext* ctx);
// The watermark items := default stamp n / that section of the model INI; zdmWmID is
// left alone. The load's result.
BOOL UlistLoadDefaultStamp(DriverContext* ctx, std::int32_t n);
BOOL UlistLoadDefaultStampSection(DriverContext* ctx, const WCHAR* section);

// "StampCount" of `section` in `file`; 0 when absent or negative.
std::int32_t UlistGetStampCountOfFile(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
// The watermark items := stamp n / that section of another file of the same layout (a
// package default file). The load's result.
BOOL UlistLoadStampOfFile(const WCHAR* file, std::int32_t n, DriverContext* ctx);
BOOL UlistLoadStampSectionOfFile(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
