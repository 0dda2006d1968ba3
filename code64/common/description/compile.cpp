// The compile loop and the FileVersion probe.
#include "description/compile.h"

#include "core/handle_owners.h"
#include "description/compile_context.h"
#include "description/image_writer.h"
#include "description/scanner.h"

#include "windows.h"

#include <new>
#include <sstream>

namespace zunt::desc {
namespace {

// A null reason means there is nothing to tell, so the compile loop can call this after a
// statement without first testing how it went. The keyword is copied into the diagnostic, because
// the record it views is reused for the next statement.
void Report(const DescCompileOptions& options, std::uint32_t line, std::string_view keyword, const char* reason,
            bool ignored = false) {
    if (!options.diagnostics || !reason) return;
    options.diagnostics(DescDiagnostic{line, std::string(keyword), reason, ignored});
}

// One statement record serves the whole compile: the scanner fills it, and the handlers read it
// through the context, which only holds references. Both must therefore outlive the loop. On a
// null return the partly filled builder is freed here.
std::unique_ptr<DescriptionBuilder> CompileFrom(DescReader& reader, const DescCompileOptions& options) {
    try {
        auto statement = StatementRecord::Create();
        if (!statement) return nullptr;
        auto builder = std::make_unique<DescriptionBuilder>();
        CompileContext context{*builder, *statement, options, {}, nullptr, false, {}};
        StatementScanner scanner(reader);
        int result;
        do {
            result = scanner.ReadStatement(*statement);
            if (result == kScanStatement) {
                // This inner try keeps the loop going. Left to the outer one, the exception would
                // cost the builder and all that was compiled so far.
                try {
                    DescDispatchStatement(context);
                } catch (const std::bad_alloc&) {
                    // Out of memory in a handler refuses that statement only.
                    context.reason = "out of memory";
                }
                Report(options, statement->line, statement->keyword.View(), context.reason, context.ignored);
            } else if (result == kScanSkipped || result == kScanEnd) {
                // No handler ran for this result, so the reason comes from the record and not from
                // the context. At the end of the text there may be none, and then nothing is
                // reported.
                Report(options, statement->line, statement->keyword.View(), statement->reason);
            }
        } while (result == kScanStatement || result == kScanSkipped);
        // The loop also stops on results it does not know. Only kScanEnd means the text was read
        // to its end, so anything else gives up the builder.
        if (result != kScanEnd) return nullptr;
        return builder;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Scans without running handlers and stops at the first FileVersion, whose keyword must match in
// case too. A FileVersion that converts to nothing looks the same to the caller as none at all.
std::u16string ReadFileVersionFrom(DescReader& reader) {
    auto statement = StatementRecord::Create();
    if (!statement) return {};
    StatementScanner scanner(reader);
    int result;
    do {
        result = scanner.ReadStatement(*statement);
        if (result == kScanStatement && statement->keyword.View() == "FileVersion")
            return DescCopyFileVersion(statement->value.View());
    } while (result == kScanStatement || result == kScanSkipped);
    return {};
}

}  // namespace

// The reader and its mapping end with this call, so nothing in the returned builder may still
// point into the text.
std::unique_ptr<DescriptionBuilder> DescCompileFile(const WCHAR* path, const DescCompileOptions& options) {
    auto reader = DescReader::Open(path);
    if (!reader) return nullptr;
    return CompileFrom(*reader, options);
}

std::unique_ptr<DescriptionBuilder> DescCompileText(std::string_view text, const DescCompileOptions& options) {
    if (text.empty()) return nullptr;
    auto reader = DescReader::FromBytes(text);
    return CompileFrom(*reader, options);
}

bool DescReadFileTimeAndVersion(const WCHAR* path, FILETIME& lastWrite, std::u16string& version) {
    // The version stands in the first lines: a plain read of the file's head finds it
    // without mapping the file (unmapping a touched view is costly). The head is cut after
    // its last line end, so every statement read from it is whole and the first
    // FileVersion found is the one a scan of the whole file finds first; without one
    // there, the whole file is scanned.
    constexpr DWORD kHead = 4096;
    char head[kHead];
    DWORD got = 0;
    {
        // The inner block closes this handle before the path may be opened a second time below.
        const ScopedFile file(
            CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !GetFileTime(file.get(), nullptr, nullptr, &lastWrite)) return false;
        // A failed read counts as zero bytes: the call still returns true, with the time set and
        // the version empty.
        if (!ReadFile(file.get(), head, kHead, &got, nullptr)) got = 0;
    }
    version.clear();
    std::string_view text(head, got);
    // A full head may stop in the middle of a statement. With the last '\n' at offset 4000, 4001
    // bytes are kept. With no '\n' at all, npos + 1 wraps to 0, the text becomes empty and the
    // whole file is scanned.
    if (got == kHead) text = text.substr(0, text.find_last_of('\n') + 1);
    if (!text.empty()) {
        auto reader = DescReader::FromBytes(text);
        version = ReadFileVersionFrom(*reader);
        // Fewer than 4096 bytes means the head was the whole file, so an empty version is already
        // the final answer.
        if (!version.empty() || got < kHead) return true;
    } else if (got < kHead) {
        return true;
    }
    if (auto reader = DescReader::Open(path)) version = ReadFileVersionFrom(*reader);
    return true;
}

std::u16string DescReadFileVersion(const WCHAR* path) {
    FILETIME lastWrite{};
    std::u16string version;
    // The result can be dropped: on failure the version is still the empty string it started as.
    DescReadFileTimeAndVersion(path, lastWrite, version);
    return version;
}

std::u16string DescReadFileVersionText(std::string_view text) {
    if (text.empty()) return {};
    auto reader = DescReader::FromBytes(text);
    return ReadFileVersionFrom(*reader);
}

namespace {

// Takes over the reader; a null one stands for a file or text that could not be read. Refused
// statements are listed but do not make the check fail.
bool CheckWith(std::unique_ptr<DescReader> reader, std::ostream& out, const PageTable* pages,
               const MessageTable* messages) {
    if (!reader) {
        out << "error: the description cannot be read\n";
        return false;
    }
    std::vector<DescDiagnostic> refused;
    DescCompileOptions options;
    options.pages = pages;
    options.messages = messages;
    // Diagnostics arrive during the compile, before there is a builder to dump. They are collected
    // so that the dump can be written first.
    options.diagnostics = [&](const DescDiagnostic& d) { refused.push_back(d); };
    auto builder = CompileFrom(*reader, options);
    if (!builder) {
        out << "error: out of memory\n";
        return false;
    }
    DescDumpBuilder(*builder, out);
    for (const DescDiagnostic& d : refused) {
        if (d.ignored) out << "line " << d.line << " *" << d.keyword << ": ignored, " << d.reason << '\n';
        else out << "refused line " << d.line << " *" << d.keyword << ": " << d.reason << '\n';
    }
    if (DescDeclaresNothing(*builder)) {
        out << "refused description: " << kDescDeclaresNothing << '\n';
        return false;
    }
    return true;
}

}  // namespace

bool DescCheckFile(const WCHAR* path, std::ostream& out, const PageTable* pages, const MessageTable* messages) {
    return CheckWith(DescReader::Open(path), out, pages, messages);
}

bool DescCheckText(std::string_view text, std::ostream& out, const PageTable* pages, const MessageTable* messages) {
    // Empty text goes in as a null reader and so gives the same message as an unreadable file.
    return CheckWith(text.empty() ? nullptr : DescReader::FromBytes(text), out, pages, messages);
}

}  // namespace zunt::desc
