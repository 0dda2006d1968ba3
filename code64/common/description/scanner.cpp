/*
 * Pulls bytes from a DescReader one at a time and cuts them into statements, stored in a
 * StatementRecord that is reused from call to call. The shared state is current_, the byte last
 * read: SkipBlanks and ReadClassRun leave it on the first byte they did not take, and the next
 * step judges it before reading on. ReadStatement clears the fields, lets ReadKeyword find a '*',
 * collects up to two words and hands over to ReadValue at the ':'. A result other than
 * kScanStatement goes straight back to the caller, and the next call resumes with the byte after
 * current_.
 */
#include "description/scanner.h"

#include "description/char_class.h"

#include "strings/strings.h"

namespace zunt::desc {

std::unique_ptr<StatementRecord> StatementRecord::Create() {
    auto record = std::make_unique<StatementRecord>();
    // A failed Init stops the chain, and returning null frees the buffers that were already
    // allocated, since the record owns them.
    if (!record->keyword.Init() || !record->option.Init() || !record->third.Init() || !record->value.Init())
        return nullptr;
    return record;
}

namespace {

// The lead bytes of the code page last asked for by this thread (the loader starts a
// scanner for each FileVersion probe).
struct LeadBytes {
    UINT codePage = 0;
    std::array<bool, 256> lead{};
};

// Returns a reference into thread-local storage, which the next call with another code page on the
// same thread overwrites; the scanner therefore copies the table into its own leadByte_. Code page
// 0 doubles as the mark for "nothing cached yet", so a request for 0 refills the table each time.
const std::array<bool, 256>& LeadBytesOf(UINT codePage) {
    thread_local LeadBytes known;
    if (known.codePage != codePage || codePage == 0) {
        // Bytes below 0x80 are never marked as lead bytes, so quotes, brackets and '%' keep their
        // meaning in ReadValue whatever the code page.
        for (int b = 0; b < 0x100; ++b)
            known.lead[b] = b >= 0x80 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)) != FALSE;
        known.codePage = codePage;
    }
    return known.lead;
}

}  // namespace

// The code page cannot change during one compile: its lead bytes are taken once.
StatementScanner::StatementScanner(DescReader& reader) : reader_(reader), leadByte_(LeadBytesOf(GetACP())) {}

// Reads before it tests, so it must not be called with current_ already on a line end: it would
// then swallow the following line too. It stops on the line end itself, and the next read gives
// the first byte of the next line.
int StatementScanner::SkipToLineEnd() {
    do {
        if (Next()) return kScanEnd;
    } while (!IsLineEnd(current_));
    return kScanStatement;
}

// Tests before it reads, so it takes nothing when current_ is not a blank. A line end is left for
// the caller to judge.
int StatementScanner::SkipBlanks() {
    while (IsBlank(current_))
        if (Next()) return kScanEnd;
    return kScanStatement;
}

// kScanSkipped means that current_ was not in the class and nothing was consumed, so the caller
// can still try another meaning for that byte. On kScanStatement at least one byte was stored and
// current_ is the first one outside the class.
int StatementScanner::ReadClassRun(TextBuffer& buffer, std::uint8_t classBits) {
    if (!HasClass(current_, classBits)) return kScanSkipped;
    do {
        if (buffer.Append(static_cast<char>(current_))) return kScanNoMemory;
        if (Next()) return kScanEnd;
    } while (HasClass(current_, classBits));
    return kScanStatement;
}

int StatementScanner::ReadKeyword(StatementRecord& record) {
    for (;;) {
        if (Next()) return kScanEnd;
        // Taken before the byte after '*' is read, so the line number belongs to the '*' even when
        // the reader moves on to another line.
        record.line = reader_.Line();
        if (current_ == '*') {
            if (Next()) return kScanEnd;
            if (current_ != '%') break;
        }
        // Not a statement: a comment, text outside statements, or an empty line.
        if (IsLineEnd(current_)) continue;
        if (SkipToLineEnd()) return kScanEnd;
    }
    int result = ReadClassRun(record.keyword, kClassKeyword);
    if (result == kScanSkipped) record.reason = "'*' is not followed by a keyword";
    return result;
}

int StatementScanner::ReadStatement(StatementRecord& record) {
    // The record still holds the previous statement; an option or third word left over from it
    // would otherwise look like part of a statement that has none.
    record.keyword.Clear();
    record.option.Clear();
    record.third.Clear();
    record.value.Clear();
    record.reason = nullptr;

    int result = ReadKeyword(record);
    if (result != kScanStatement) return result;
    // A bare keyword is a complete statement with empty option, third and value fields.
    if (IsLineEnd(current_)) return kScanStatement;

    if (SkipBlanks()) return kScanEnd;
    // A keyword stands alone only when the line ends right after it: blanks then the
    // line end leave no option word and no colon, so the line is no statement.
    if (current_ != ':') {
        result = ReadClassRun(record.option, kClassWord);
        if (result == kScanSkipped) record.reason = "a word or ':' expected after the keyword";
        if (result != kScanStatement) return result;
        if (SkipBlanks()) return kScanEnd;
        if (current_ != ':') {
            // Tested before the word run, so that a '/' here is refused with its own reason
            // whatever characters kClassWord covers.
            if (current_ == '/') {
                record.reason = "'/' after the option word";
                return kScanSkipped;
            }
            result = ReadClassRun(record.third, kClassWord);
            if (result == kScanSkipped) record.reason = "':' expected after the option word";
            if (result != kScanStatement) return result;
            if (SkipBlanks()) return kScanEnd;
            if (current_ != ':') {
                record.reason = "':' expected after the second word";
                return kScanSkipped;
            }
        }
    }
    return ReadValue(record);
}

// Entered with current_ on the ':', which the first read steps over together with the blanks
// behind it. If a line end follows, the value is empty and the statement still counts. Quotes,
// brackets and '%' are stored as well as interpreted, because the value-field readers need them.
// Parentheses may stand inside braces but not the other way round.
int StatementScanner::ReadValue(StatementRecord& record) {
    do {
        if (Next()) return kScanEnd;
    } while (IsBlank(current_));

    TextBuffer& value = record.value;
    bool inQuotes = false;
    int parens = 0;
    int braces = 0;
    int result = kScanStatement;
    for (;;) {
        // A line end inside an open quote, parenthesis or brace is stored like any other byte.
        // With the value "{1", a line end and "2}", braces is 1 at the first line end, so reading
        // goes on, and 0 at the second, which ends the value.
        if (IsLineEnd(current_) && !inQuotes && parens == 0 && braces == 0) break;
        if (value.Append(static_cast<char>(current_))) return kScanNoMemory;
        // In code page 932 the pair 83 7B is one character whose second byte equals '{'; without
        // this branch it would raise braces and the value would run on past its line end.
        if (leadByte_[current_]) {
            // The trail byte is taken as it is: never a quote, bracket or escape.
            if (Next()) {
                result = kScanEnd;
                break;
            }
            if (value.Append(static_cast<char>(current_))) return kScanNoMemory;
        } else {
            switch (current_) {
            case '"':
                inQuotes = !inQuotes;
                break;
            case '(':
                if (inQuotes) {
                    record.reason = "'(' inside a quoted text (write %()";
                    result = kScanSkipped;
                } else {
                    ++parens;
                }
                break;
            case ')':
                if (inQuotes || parens == 0) {
                    record.reason = inQuotes ? "')' inside a quoted text (write %))" : "unbalanced ')'";
                    result = kScanSkipped;
                } else {
                    --parens;
                }
                break;
            case '{':
                if (inQuotes || parens > 0) {
                    record.reason = inQuotes ? "'{' inside a quoted text (write %{)" : "'{' inside parentheses";
                    result = kScanSkipped;
                } else {
                    ++braces;
                }
                break;
            case '}':
                if (inQuotes || parens > 0 || braces == 0) {
                    record.reason = inQuotes ? "'}' inside a quoted text (write %})" : "unbalanced '}'";
                    result = kScanSkipped;
                } else {
                    --braces;
                }
                break;
            case '%':
                // Outside quotes '%' is an ordinary byte. Inside them the next byte is stored
                // without being judged, so %" does not close the quote and %( is not refused.
                if (inQuotes) {
                    if (Next()) {
                        result = kScanEnd;
                        // Leaves only the switch; the test of result below it ends the loop.
                        break;
                    }
                    if (IsLineEnd(current_)) {
                        record.reason = "'%' at the end of a line";
                        result = kScanSkipped;
                    } else if (value.Append(static_cast<char>(current_))) {
                        return kScanNoMemory;
                    }
                }
                break;
            default:
                break;
            }
        }
        if (result != kScanStatement) break;
        if (Next()) {
            result = kScanEnd;
            break;
        }
    }
    // The reason lets the caller tell a statement that was cut short from a plain end of the data,
    // where ReadKeyword sets none.
    if (result == kScanEnd) record.reason = "cut off by the end of the file";
    return result;
}

}  // namespace zunt::desc
