// Raw access to a printer's printer data (GetPrinterDataW / SetPrinterDataW on the
// printer handle). Each call answers whether the spooler call succeeded; a missing
// buffer, size or name fails without calling.
#pragma once
#include "base/wintypes.h"

#include <cstdint>
#include <vector>

bool PrnGetData(HANDLE hPrinter, void* buffer, DWORD size, const WCHAR* name);
bool PrnSetBinaryData(HANDLE hPrinter, const void* data, DWORD size, const WCHAR* name);
bool PrnSetTypedData(HANDLE hPrinter, const void* data, DWORD size, DWORD type, const WCHAR* name);
// REG_SZ of `byteCount` bytes (the caller decides whether the terminator is stored).
bool PrnSetStringData(HANDLE hPrinter, const WCHAR* text, DWORD byteCount, const WCHAR* name);
// DeletePrinterDataW; false when the value was not deleted (missing included).
bool PrnDeleteData(HANDLE hPrinter, const WCHAR* name);

// Many values of one printer read in a row (the stored-item load reads about two hundred):
// the printer's values are listed once, in one call, and each read is looked up in memory.
// Each answer is PrnGetData's for the values as they were when first listed: found when a
// value of that name (ignoring case) exists and fits the buffer, its bytes copied. Names
// that are not plain ASCII, and a printer the list call refuses, are read one by one. A
// caller that writes the printer's data (or lets other code write it) between two reads
// calls Forget in between.
class PrinterDataReads {
 public:
    explicit PrinterDataReads(HANDLE hPrinter) : printer_(hPrinter) {}
    bool Get(void* buffer, DWORD size, const WCHAR* name);
    void Forget() { state_ = State::Unread; }

 private:
    enum class State { Unread, Listed, OneByOne };
    void List();

    HANDLE printer_;
    State state_ = State::Unread;
    std::vector<std::uint64_t> block_;  // the list call's answer, 8-byte aligned
    std::uint32_t count_ = 0;
    std::vector<std::uint32_t> slots_;  // open addressing: value index + 1, 0 empty
};
