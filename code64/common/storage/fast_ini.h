// Whole-file INI access for the settings-file walk: the file is read into memory once and
// keys are looked up in that buffer, resuming where the last lookup ended; a save builds
// the whole section as one block of ANSI text and rewrites the file once, with the new
// section first and every other section kept byte for byte.
//
// Section names are used as given: callers that address a printer's section escape it
// with IniEscapeSectionName first. Lines end at LF (a CR before it belongs to the line
// end); a key line is the key, compared without regard to case, directly followed by '='.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The size of a fixed section block (FastIniBeginSection, FastIniAppendKey); a settings
// file's walk uses FastIniBlock, which starts at this size and grows.
inline constexpr std::uint32_t kFastIniBlockCapacity = 32768;
// Keys and section names in ANSI, with their terminating zero.
inline constexpr std::uint32_t kFastIniNameBytes = 522;

// The whole file and one zero byte, in global memory. Only an existing file is
// opened: a missing one (or a missing folder on its path) gives a buffer holding the zero
// byte alone, and nothing is created. Null when the path is not absolute or the file
// exists but cannot be opened or read.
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
// The value as a decimal number (leading blanks, a sign, digits), or the default when it
// is missing or empty. A number beyond 32 bits saturates, as the C runtime's conversion
// does.
std::int32_t FastIniGetInt(const WCHAR* key, std::int32_t defaultNumber, const char* section,
                           std::uint32_t* position);

// A section image read key by key (a settings file's walk reads a thousand keys from one
// section): each lookup answers exactly as FastIniGetString from section + position does,
// the position included, but a key the section lacks, or one far from the position, is
// found through an index of the section's key lines rather than a scan of the whole
// section. The index is made at the first such lookup, belongs to the cursor and goes
// with it: the image's bytes must stay as they are while the cursor lives.
class FastIniCursor {
 public:
    // `section` as FastIniFindSection gives it (null: every lookup gives the default).
    explicit FastIniCursor(const char* section);
    ~FastIniCursor();
    FastIniCursor(const FastIniCursor&) = delete;
    FastIniCursor& operator=(const FastIniCursor&) = delete;

    const char* section() const { return section_; }
    // Where the next lookup starts, as FastIniGetString's *position.
    std::uint32_t& position() { return position_; }

    // Whether a lookup has made the index yet.
    bool Indexed() const { return indexed_; }

 private:
    class KeyIndex;
    friend std::uint16_t FastIniGetString(const WCHAR*, const WCHAR*, WCHAR*, std::uint32_t, FastIniCursor&);
    // The index, made on the first call; null when it could not be made.
    const KeyIndex* Index();

    const char* section_;
    std::uint32_t position_ = 0;
    bool indexed_ = false;
    std::unique_ptr<KeyIndex> index_;
};
std::uint16_t FastIniGetString(const WCHAR* key, const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity,
                               FastIniCursor& cursor);
std::int32_t FastIniGetInt(const WCHAR* key, std::int32_t defaultNumber, FastIniCursor& cursor);

// Appends "[name]" CR LF at block + *length (an empty name appends nothing). False, with
// nothing appended, when the line would not fit in `capacity` bytes or the name is too long.
BOOL FastIniBeginSection(std::uint32_t* length, const WCHAR* section, char* block,
                         std::uint32_t capacity = kFastIniBlockCapacity);
// Appends "key=value" CR LF (an empty key appends nothing and succeeds). A CR or LF inside
// the value becomes a blank, so a value can never start a line of its own. False, with
// nothing appended, when the line would not fit.
BOOL FastIniAppendKey(std::uint32_t* length, const WCHAR* key, const WCHAR* value, char* block,
                      std::uint32_t capacity = kFastIniBlockCapacity);

// A section block that grows as lines are added (a plain save passes 32 KB). Lines are
// ANSI text ended by CR LF, as FastIniBeginSection and FastIniAppendKey make them. A block
// holds no memory until its first line: a walk that only reads makes one and never fills it.
class FastIniBlock {
 public:
    // "[name]" CR LF; an empty name adds nothing. False, with nothing added, when the name
    // does not fit its 522-byte buffer. A section's block starts at the fixed block's size.
    BOOL BeginSection(const WCHAR* section);
    // "key=value" CR LF (CR and LF inside the value become blanks); an empty key adds
    // nothing and succeeds. False, with nothing added, for a key too long for its buffer.
    BOOL AppendKey(const WCHAR* key, const WCHAR* value);
    // Lines made elsewhere (whole lines, ended by CR LF).
    void AppendLines(const char* bytes, std::uint32_t size) { text_.append(bytes, size); }
    const char* data() const { return text_.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(text_.size()); }

 private:
    std::string text_;
};

// Rewrites `file` with `block` first, followed by the old content without the section's
// old block (the other sections keep their order and bytes). The file is opened for
// reading and writing without sharing first, so a file the caller may not write, a
// read-only file or one another writer holds fails as a create would; the file then
// becomes the new content in one step, keeping its security and attributes. A failure at
// any step, or a writer killed at any point, leaves the old file whole and no new file
// behind. The stand-in's INI lock of the file is held from the read to the replacement,
// so a profile write in between is not lost. On failure the system error code is the
// context's last error.
//
// ZUNT-DEPARTURE: the INI lock (ZuntLockProfileFile) and the one-step replacement, whose
// new file lies outside the file's folder (ZuntReplaceFileWhole), are the stand-in's own.
BOOL FastIniReplaceSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const char* block,
                           std::uint32_t blockLength);
// The same, with `finish` called under the lock once the old content was read: it gets the
// new block and the text that will follow it (the old content without the section's old
// block) and may change the block before the two are written as one.
using FastIniBlockFinish = std::function<void(std::string& block, std::string_view rest)>;
BOOL FastIniReplaceSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const char* block,
                           std::uint32_t blockLength, const FastIniBlockFinish& finish);

// The section's block in `content` (its header line through the line before the next
// header, or the end): its start, with its byte length in *blockLength; null when no
// header matches. Never reads past `length` bytes.
const char* FastIniFindSectionBlock(const char* section, const char* content, std::uint32_t length,
                                    std::uint32_t* blockLength);

// Whole-file reads (FastIniReadFile) and rewrites (FastIniReplaceSection) that reached
// the file, counted per process: a load reads its file once, a save rewrites it once.
struct FastIniFileCounts {
    std::uint64_t reads;
    std::uint64_t rewrites;
};
FastIniFileCounts FastIniGetFileCounts();

// Test switch: the next rewrite fails its write into the new file (ERROR_WRITE_FAULT),
// after that file was created.
void FastIniFailNextRewriteWrite();
