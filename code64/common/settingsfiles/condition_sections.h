// Which printers a preset or quality file of a package applies to, and the converted copy
// of such a file for this printer.
//
// A file can carry a section "condition" (lines "ConditionOption<g>_<n>" over the values
// of the description's option ZUD_ConditionOption: every group with lines needs one line
// that holds) and a section "disable" (a driver name with a non-zero value switches the
// file off for that driver). A preset that turns the watermark on is refused while the
// tint-block switch is on. The names that package lists carry are resolved here too.
#pragma once
#include "storage/path_compose.h"
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <functional>
#include <string_view>

inline constexpr char16_t kSfileConditionSection[] = u"condition";
inline constexpr char16_t kSfileDisableSection[] = u"disable";
inline constexpr char16_t kSfileConditionKeyPrefix[] = u"ConditionOption";
inline constexpr char16_t kSfileReadonlyKey[] = u"Readonly";
inline constexpr char16_t kSfileQualityNameKey[] = u"qualityname";
inline constexpr char16_t kSfileNoName[] = u"NoName";
// The longest condition line: the read buffer holds 259 characters and the zero.
inline constexpr std::uint32_t kSfileConditionLineChars = 260;
// The first buffer of a section copy; a section that does not fit is read again larger.
inline constexpr std::uint32_t kSfileCopyBufferChars = 30720;

// One condition line, left to right. `test` answers a term's value name (without its
// "!"): 1 holds, 0 does not, -1 an unknown name (false, also after "!"). A term after "&"
// is not asked once the line is false, one after "|" not while it is true; an empty term
// ends the line.
using SfileTermTest = std::function<int(std::u16string_view name)>;
BOOL SfileEvaluateConditionLine(std::u16string_view line, const SfileTermTest& test);

// The [condition] groups of the file hold for this printer's current options. TRUE when
// the description has no ZUD_ConditionOption.
BOOL SfileCheckConditions(const WCHAR* file, DriverContext* ctx);
// [disable] does not name this printer's driver with a non-zero value.
BOOL SfileIsEnabledForDriver(const WCHAR* file, DriverContext* ctx);
// With the tint-block switch (item 540) on, only a "zsr" or "zsd" file whose watermark
// key reads 0 passes; with it off, every file.
BOOL SfileCheckWatermarkKey(const WCHAR* file, DriverContext* ctx);
// Adds the file to the preset list ("NoName" for an empty name). With install flag 0x40 a
// file that fails one of the three tests above is passed over. Always TRUE.
BOOL SfileAddPresetIfApplicable(const WCHAR* settingsIni, const WCHAR* file, const WCHAR* name, const WCHAR* comment,
                                std::uint32_t installFlags, DriverContext* ctx);
// "ZstVersion" is present in the context's section of the file.
BOOL SfileHasVersionKey(const WCHAR* file, DriverContext* ctx);
// Every data-folder copy is accepted.
BOOL SfileCheckDataCopy(const WCHAR* copy, DriverContext* ctx);

// Names of package lists made absolute in place. Mode 0 (install files): against the
// Windows and system directories. Mode 1 (preset and quality files, NT 5 and later):
// against the driver directory and the data folder. An absolute name stays. FALSE when
// the name cannot be resolved or the result does not fit `capacity`.
BOOL SfileExpandNameEx(WCHAR* path, std::uint32_t capacity, int mode, DriverContext* ctx);
BOOL SfileExpandName(WCHAR* path, std::uint32_t capacity, DriverContext* ctx);
// Mode 1, and the result must have a short extension (PathHasShortExtensionOf).
BOOL SfileResolveName(WCHAR* path, std::uint32_t capacity, DriverContext* ctx);

// The path with its extension replaced by "zsd". FALSE when it does not fit.
BOOL PathSetPresetExtension(WCHAR* out, const WCHAR* path, std::uint32_t capacity);
// The leaf does not start with "." and has an extension of 1 to 3 characters.
BOOL PathHasShortExtensionOf(const WCHAR* path);
// The integer key is there and neither 0 nor 0x7FFF (the missing mark).
BOOL IniIsKeySet(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key);

// Quality-list entries in the printer's section of the settings INI.
// "qualityname" of the file's section into `out` (260 characters).
BOOL SfileReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* out);
// Appends the file under its name: "NoName" for a null name, an empty name stays empty.
BOOL SfileAddQualityEntry(const WCHAR* settingsIni, const WCHAR* file, const WCHAR* name, std::int32_t index,
                          DriverContext* ctx);
// "QualityList<n>" = file, "QualityList<n>Name" = name, "QualityCount" = n + 1, with n
// the count read under the settings lock that the writes are made under.
void UlistAppendQualityEntry(DriverContext* ctx, const WCHAR* file, const WCHAR* name);
// "QualityList<n>", with "Name" appended when asked; empty when it does not fit.
void UlistFormatQualityKeyEx(WCHAR* out, std::size_t capacity, std::int32_t n, bool withName);
// "QualityCount" = "0".
void UlistClearQualityCount(DriverContext* ctx);

// The quality file's copy in the data folder, which a plain load of a refused quality file
// is repaired from.
// The machine data folder, "\", the file's leaf with its extension made "zsq". FALSE (and
// `out` emptied) without a machine data folder or when the name does not fit.
BOOL PathMakeQualityCopyName(WCHAR* out, const WCHAR* file, std::uint32_t capacity, DriverContext* ctx);
// Rewrites `target` as this printer's copy of `source`: its "condition" and "disable"
// sections replaced by the source's, the source's language section converted into the
// target's printer section through the record, and "Readonly" carried over. The
// context's record is left as it was. Nothing happens when the source does not exist.
void SfileRewriteCopy(const WCHAR* target, const WCHAR* source, std::uint32_t flags, DriverContext* ctx);

