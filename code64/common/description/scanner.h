// Cuts the description text into statements:
//   *Keyword[ option[ third]]: value
// A value ends at the first line end outside quotes, parentheses and braces.
#pragma once
#include "description/desc_source.h"
#include "description/text_buffer.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zunt::desc {

// The four fields of one statement. One record serves a whole compile; each
// statement clears the fields first.
struct StatementRecord {
    TextBuffer keyword;
    TextBuffer option;
    TextBuffer third;
    TextBuffer value;
    std::uint32_t line = 0;      // line of the statement's '*'
    const char* reason = nullptr;  // why the text was skipped (kScanSkipped / kScanEnd)

    // Null when a buffer cannot be had.
    static std::unique_ptr<StatementRecord> Create();
};

class StatementScanner {
public:
    explicit StatementScanner(DescReader& reader);

    // kScanStatement with the four fields filled, kScanEnd, kScanSkipped or
    // kScanNoMemory. A statement cut off by the end of the data gives kScanEnd with
    // a reason set.
    int ReadStatement(StatementRecord& record);

private:
    int Next() { return reader_.ReadByte(current_); }
    int ReadKeyword(StatementRecord& record);
    int ReadClassRun(TextBuffer& buffer, std::uint8_t classBits);
    int SkipBlanks();
    int SkipToLineEnd();
    int ReadValue(StatementRecord& record);

    DescReader& reader_;
    unsigned char current_ = 0;
    std::array<bool, 256> leadByte_{};
};

}  // namespace zunt::desc
