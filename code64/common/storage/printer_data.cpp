#include "storage/printer_data.h"

#include "winspool.h"

#include <cstring>

namespace {

// The spooler's calls take the value name as a mutable pointer and never write it.
LPWSTR ValueName(const WCHAR* name) { return const_cast<LPWSTR>(name); }

WCHAR FoldAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 0x20) : c; }

// A name the spooler compares as ASCII: printable ASCII only (no other character folds to
// an ASCII letter in its comparison, so such a name equals only names of the same kind).
bool IsPlainName(const WCHAR* name, std::size_t& length) {
    for (length = 0; name[length]; ++length)
        if (name[length] < 0x20 || name[length] >= 0x7F) return false;
    return true;
}

std::uint32_t NameHash(const WCHAR* name, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ FoldAscii(name[i])) * 16777619u;
    return hash;
}

bool SameName(const WCHAR* a, const WCHAR* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return b[length] == 0;
}

}  // namespace

bool PrnGetData(HANDLE hPrinter, void* buffer, DWORD size, const WCHAR* name) {
    if (!buffer || !size || !name) return false;
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(hPrinter, ValueName(name), &type, static_cast<LPBYTE>(buffer), size, &needed) ==
           ERROR_SUCCESS;
}

bool PrnSetTypedData(HANDLE hPrinter, const void* data, DWORD size, DWORD type, const WCHAR* name) {
    if (!data || !size || !name) return false;
    return SetPrinterDataW(hPrinter, ValueName(name), type, static_cast<LPBYTE>(const_cast<void*>(data)), size) ==
           ERROR_SUCCESS;
}

bool PrnSetBinaryData(HANDLE hPrinter, const void* data, DWORD size, const WCHAR* name) {
    return PrnSetTypedData(hPrinter, data, size, REG_BINARY, name);
}

bool PrnSetStringData(HANDLE hPrinter, const WCHAR* text, DWORD byteCount, const WCHAR* name) {
    return PrnSetTypedData(hPrinter, text, byteCount, REG_SZ, name);
}

bool PrnDeleteData(HANDLE hPrinter, const WCHAR* name) {
    if (!name) return false;
    return DeletePrinterDataW(hPrinter, ValueName(name)) == ERROR_SUCCESS;
}

void PrinterDataReads::List() {
    state_ = State::OneByOne;
    count_ = 0;
    slots_.clear();
    // The list may grow between the size query and the read: ask again while it does.
    DWORD needed = 0, count = 0;
    DWORD err = EnumPrinterDataExW(printer_, SPLREG_PRINTER_DRIVER_DATA, nullptr, 0, &needed, &count);
    for (int tries = 0; err == ERROR_MORE_DATA && tries < 4; ++tries) {
        block_.assign(needed / sizeof(std::uint64_t) + 1, 0);
        err = EnumPrinterDataExW(printer_, SPLREG_PRINTER_DRIVER_DATA, reinterpret_cast<LPBYTE>(block_.data()),
                                 static_cast<DWORD>(block_.size() * sizeof(std::uint64_t)), &needed, &count);
    }
    if (err == ERROR_FILE_NOT_FOUND) count = 0;  // no value at all: every read misses
    else if (err != ERROR_SUCCESS) return;        // read one by one, as the plain call answers
    state_ = State::Listed;
    count_ = count;
    slots_.assign(count_ ? 2u << (32 - __builtin_clz(count_)) : 1u, 0);
    const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(block_.data());
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::uint32_t i = 0; i < count_; ++i) {
        std::size_t length = 0;
        if (!IsPlainName(values[i].pValueName, length)) continue;  // no plain name equals it
        std::uint32_t at = NameHash(values[i].pValueName, length) & mask;
        bool taken = false;  // the first value of a name answers, as the plain call's does
        for (; slots_[at]; at = (at + 1) & mask)
            taken = taken || SameName(values[i].pValueName, values[slots_[at] - 1].pValueName, length);
        if (!taken) slots_[at] = i + 1;
    }
}

bool PrinterDataReads::Get(void* buffer, DWORD size, const WCHAR* name) {
    if (!buffer || !size || !name) return false;
    // The name's length, whether it is plain and its hash, in one walk.
    std::size_t length = 0;
    std::uint32_t hash = 2166136261u;
    bool plain = true;
    for (; name[length]; ++length) {
        plain = plain && name[length] >= 0x20 && name[length] < 0x7F;
        hash = (hash ^ FoldAscii(name[length])) * 16777619u;
    }
    if (!plain) return PrnGetData(printer_, buffer, size, name);
    if (state_ == State::Unread) List();
    if (state_ == State::OneByOne) return PrnGetData(printer_, buffer, size, name);
    const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(block_.data());
    const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::uint32_t at = hash & mask; slots_[at]; at = (at + 1) & mask) {
        const PRINTER_ENUM_VALUESW& value = values[slots_[at] - 1];
        if (!SameName(name, value.pValueName, length)) continue;
        // A value larger than the buffer is a failed read (more data), the buffer untouched.
        if (value.cbData > size) return false;
        if (value.cbData) std::memcpy(buffer, value.pData, value.cbData);
        return true;
    }
    return false;
}
