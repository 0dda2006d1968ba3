// Compiling a printer description into the builder records. The compile reports
// nothing by itself: a statement it cannot use is skipped. A caller that wants the
// reasons (the description checker) passes a diagnostics sink.
#pragma once
#include "description/builder.h"
#include "zunt/items/item_records.h"

#include "base/wintypes.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace zunt::desc {

struct DescDiagnostic {
    std::uint32_t line = 0;
    std::string keyword;
    std::string reason;
    // A statement the compile passes over by rule (a second option line for a value: the
    // first one holds), not one it refuses.
    bool ignored = false;
};
using DescDiagnosticSink = std::function<void(const DescDiagnostic&)>;

struct DescCompileOptions {
    // The template's page table: page names of Action targets and AlertAction pages,
    // and the controls named in AlertActions. Null: no page names.
    const PageTable* pages = nullptr;
    // The template's message table; null for the shared one.
    const MessageTable* messages = nullptr;
    DescDiagnosticSink diagnostics;
};

// Null when the file cannot be read (missing or empty) or memory runs out.
std::unique_ptr<DescriptionBuilder> DescCompileFile(const WCHAR* path, const DescCompileOptions& options = {});
// The same over text the caller holds; null for empty text.
std::unique_ptr<DescriptionBuilder> DescCompileText(std::string_view text, const DescCompileOptions& options = {});

// The first FileVersion value of the file, converted as the compile converts it (at
// most 14 characters); empty when the file cannot be read or has none.
std::u16string DescReadFileVersion(const WCHAR* path);
// The same, with the file's last-write time taken through the same open; false (nothing
// set) when the file cannot be opened.
bool DescReadFileTimeAndVersion(const WCHAR* path, FILETIME& lastWrite, std::u16string& version);
std::u16string DescReadFileVersionText(std::string_view text);

// The FileVersion conversion: ANSI to UTF-16, at most 14 characters.
std::u16string DescCopyFileVersion(std::string_view raw);

// The description checker: compiles the file with diagnostics on and writes the
// stable dump of what was kept, then each refused statement. False when the file
// could not be compiled at all, or declares nothing a context could use (the reason is
// written too). `pages` and `messages` as in DescCompileOptions.
bool DescCheckFile(const WCHAR* path, std::ostream& out, const PageTable* pages = nullptr,
                   const MessageTable* messages = nullptr);
bool DescCheckText(std::string_view text, std::ostream& out, const PageTable* pages = nullptr,
                   const MessageTable* messages = nullptr);

// The stable text form of a builder, as the checker prints it.
void DescDumpBuilder(const DescriptionBuilder& builder, std::ostream& out);

}  // namespace zunt::desc
