// Whole-file INI access for the settings-file walk: the file is read into memory once and
// keys are looked up in that buffer, resuming where the last lookup ended; a save builds
// the whole section as one block of ANSI text and rewrites the file once, with the new
// section first and every other section kept byte for byte.
//
// Section names are used as given: callers that address a printer's section escape it
// with IniEscapeSectionName first. Lines end at LF (a CR before it belongs to the line
// end); a key line is the key, compared without regard to case, directly followed by '='.
#pragma once
#include <cstdint>

#include "zunt/context/driver_context.h"

// The size of the caller's section block.
inline constexpr std::uint32_t kFastIniBlockCapacity = 32768;
// Keys and section names in ANSI, with their terminating zero.
inline constexpr std::uint32_t kFastIniNameBytes = 522;

// The whole file and one zero byte, zero-filled global memory; a missing file is created
// empty. Null when the path is not absolute or the file cannot be opened or read.
char* FastIniReadFile(const WCHAR* path);
// Null is ignored.
void FastIniFree(char* buffer);

// The first line after the section's header line (the terminating zero for a header on
// the last line), or null.
const char* FastIniFindSection(const WCHAR* section, const char* buffer);

// Looks the key up from section + *position to the section's end, then from the section
// start back to *position. Found: the value (at most capacity - 1 bytes) as UTF-16 in
// `out`, *position at the start of the line after the key line, the value's byte count
// returned. Not found or empty: the default in `out` (cut to capacity - 1) and 0 returned; *position
// becomes 0 when the lookup ran into the section's end without a section, else stays.
std::uint16_t FastIniGetString(const WCHAR* key, const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity,
                               const char* section, std::uint32_t* position);
// The value as a decimal number, or the default when it is missing or empty.
std::int32_t FastIniGetInt(const WCHAR* key, std::int32_t defaultNumber, const char* section,
                           std::uint32_t* position);

// Appends "[name]" CR LF at block + *length (an empty name appends nothing). False, with
// nothing appended, when the line would not fit in `capacity` bytes or the name is too long.
BOOL FastIniBeginSection(std::uint32_t* length, const WCHAR* section, char* block,
                         std::uint32_t capacity = kFastIniBlockCapacity);
// Appends "key=value" CR LF (an empty key appends nothing and succeeds). A CR or LF inside
// the value becomes a blank, so a value can never start a line of its own. False, with
// nothing appended, when the line would not fit.
BOOL FastIniAppendKey(std::uint32_t* length, const WCHAR* key, const WCHAR* value, char* block,
                      std::uint32_t capacity = kFastIniBlockCapacity);

// Rewrites `file` with `block` first, followed by the old content without the section's
// old block. The old content is read in full before the file is replaced; a file that
// exists but cannot be read is left alone (false). A failed create stores the system
// error code as the context's last error. A failed write puts the old content back.
BOOL FastIniReplaceSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const char* block,
                           std::uint32_t blockLength);

// The section's block in `content` (its header line through the line before the next
// header, or the end): its start, with its byte length in *blockLength; null when no
// header matches. Never reads past `length` bytes.
const char* FastIniFindSectionBlock(const char* section, const char* content, std::uint32_t length,
                                    std::uint32_t* blockLength);
