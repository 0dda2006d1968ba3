// A printer's defaults beside its stored device mode: the default section of the settings
// INI ("<printer>.DefaultSection", mirroring the locked defaults "LockDefaultData"), the
// default-settings text zuntdef.txt in the data folder ("ZUNTZsdSection": the preset items
// of the last saved settings file; "ZUNTPrnSection": the internal items), and the
// language section of the model's package default file.
//
// The internal items (10001-10434: device and option data, log codes, font tables, lock
// bits; 1453-1543: tray and media names) lie past the rows the item walk covers, so they
// move one id range at a time under their member keys. None of these functions takes the
// settings lock: they run under their callers'.
#pragma once
#include "storage/fast_ini.h"
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char16_t kSfileDefaultSectionSuffix[] = u".DefaultSection";
inline constexpr char16_t kSfileDefaultsTextName[] = u"zuntdef.txt";
inline constexpr char16_t kSfileDefaultsTextItemsSection[] = u"ZUNTPrnSection";

// The two id ranges of the internal items.
inline constexpr std::uint16_t kSfileInternalFirst = 10001;
inline constexpr std::uint16_t kSfileInternalLast = 10434;
inline constexpr std::uint16_t kSfileTrayNamesFirst = 1453;
inline constexpr std::uint16_t kSfileTrayNamesLast = 1543;

// "<printer name>.DefaultSection" into `out` (261 characters), escaped as the INI wrappers
// escape section names. FALSE, with `out` empty, when there is no printer name or the
// name would not fit (a cut name could reach another printer's section).
BOOL SfileDefaultSectionName(DriverContext* ctx, WCHAR* out);

// Moves items first..last between the record and `section` of `file` under their member
// keys. SFILE_READ reads (from one read of the file), SFILE_WRITE writes (merged into the
// section with one write: keys already there get their new value, the others are
// appended, other keys stay; comment lines of that section are not kept); SFILE_INSTALL
// leaves out the log codes 10001-10003. The six font-table items 10004-10009 are written
// as 0 and never taken from a file; zdmLockInfoLockInfo (10386) is written as 1 exactly
// when some lock bit is set. The record's font-table items and 10386 are as they were
// afterwards. Items without descriptor or member key are passed over. FALSE only when
// the section name is refused, a write fails or memory runs out.
BOOL SfileTransferItemRange(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section,
                            std::uint16_t first, std::uint16_t last);

// "key=value" lines merged into `section` of `file` with one write: a key already there
// takes its new value in its place, the others follow, other lines stay. Nothing is
// written when the section already reads so. A section too large to read whole is
// written key by key instead, so none of its lines is lost.
bool SfileMergeIntoSection(const WCHAR* file, const WCHAR* section, const std::vector<std::u16string>& lines);
// The lines of a block made by the item store's writer, as UTF-16 "key=value" lines.
std::vector<std::u16string> SfileBlockLines(const FastIniBlock& block);

// Each item first..last that has a descriptor is checked against the rules with its
// current value and reset when they refuse it.
void SfileValidateItemRange(DriverContext* ctx, std::uint16_t first, std::uint16_t last);

// Writes the default section: a plain save of the record (header and items) as the first
// section of the settings INI, then the internal items. FALSE when the printer name is
// too long for the section name or a write fails.
BOOL SfileWriteDefaultSection(DriverContext* ctx);
// Loads the default section into the record (a plain-load walk with its header and lock
// checks, then the internal items). FALSE when the section has no zdmMachineID (absent).
BOOL SfileReadDefaultSection(DriverContext* ctx);
// Rebuilds the locked defaults: from "LockDefaultData" when it can be read (an older
// minor version upgraded; an older major counts as missing), else from the default
// section, else from the work area's reference record; the result is checked item by
// item, becomes the reference record, "LockDefaultData" and the default section. The
// context's record is as it was afterwards. FALSE only when memory runs out.
//
// The default section lies in the settings INI, which ordinary users may write: it is
// read only when "LockDefaultData" is missing, so editing it cannot change the defaults
// an administrator locked.
BOOL SfileRefreshDefaultData(DriverContext* ctx);

// The internal items to or from "ZUNTPrnSection" of `file` (with SFILE_INSTALL and
// SFILE_READ: the language-code section). FALSE only when memory runs out.
BOOL SfileTransferDefaultsText(const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
// The internal items into "ZUNTPrnSection" of `file`; with SFILE_INSTALL the file is
// zuntdef.txt in the data folder and `file` is not used (FALSE when it cannot be named).
BOOL SfileWriteDefaultsText(const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
// The header and the internal items into the language-code section of the package
// default file that the model INI names ("DefaultZst"). TRUE also when it names none.
BOOL SfileWriteModelDefaultFile(DriverContext* ctx);
// The header and the preset items into "ZUNTZsdSection" of zuntdef.txt, as its first
// section. `file` is not used. The walk's result; FALSE when the data folder cannot be
// named.
BOOL SfileWritePresetSection(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
BOOL SfileWritePresetSectionWorker(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
