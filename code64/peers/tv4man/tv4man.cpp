// Stand-in for the maker's bidirectional library tv4man64.dll: it asks a printer over the
// spooler's bidirectional channel. There is no printer on this machine to ask, so each
// printer's answers are kept in the machine's registry under
// HKLM\SOFTWARE\TAVIK\BidiDevice\<printer name>, where other processes and the tests
// see the same device:
//
//   "ModelName"      REG_SZ     the model name the device reports; without it the device
//                               does not answer (BidiOpen succeeds, answering no)
//   "Class<n>"       REG_BINARY the device's reply to request class n, as it sends it
//                               (32-bit entries, or text); missing: no answer (0 bytes)
//   "Result<n>"      REG_DWORD  what the reading call reports (entries written); by default
//                               the whole entries of the reply (1 for a text class 8)
//   "Class15_<sub>"  REG_BINARY the reply to class 15 with that sub id; missing: refused
//   "StartError"     REG_DWORD  the channel does not start: the call fails with this
//                               system error (102: started already)
//
// The key "SOFTWARE\TAVIK\BidiDevice" itself may hold "Loads" (REG_DWORD), counted up at
// each load, so that a test sees how often the driver loaded the library.
#include "zunt/api/bidi_interface.h"

#include "windows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kRoot[] = u"SOFTWARE\\TAVIK\\BidiDevice";

struct Device {
    std::u16string key;  // the printer's key under kRoot
};

std::u16string Decimal(std::uint32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A value of the device's key; false when it is missing or of another type.
bool ReadValue(const Device* device, const std::u16string& name, DWORD wantedType, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!device) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, device->key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool found = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                 type == wantedType;
    if (found) {
        out.resize(size);
        found = RegQueryValueExW(key, name.c_str(), nullptr, &type, out.data(), &size) == ERROR_SUCCESS;
        out.resize(size);
    }
    RegCloseKey(key);
    return found;
}

bool ReadNumber(const Device* device, const std::u16string& name, std::uint32_t* value) {
    std::vector<std::uint8_t> bytes;
    if (!ReadValue(device, name, REG_DWORD, bytes) || bytes.size() != sizeof *value) return false;
    std::memcpy(value, bytes.data(), sizeof *value);
    return true;
}

void CountLoad() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    DWORD loads = 0, type = 0, size = sizeof loads;
    if (RegQueryValueExW(key, u"Loads", nullptr, &type, reinterpret_cast<LPBYTE>(&loads), &size) == ERROR_SUCCESS &&
        type == REG_DWORD) {
        ++loads;
        RegSetValueExW(key, u"Loads", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loads), sizeof loads);
    }
    RegCloseKey(key);
}

BOOL Open(const WCHAR* printer, void** handle, BOOL* answers) {
    if (!printer || !handle || !answers) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* device = new (std::nothrow) Device{std::u16string(kRoot) + u"\\" + printer};
    if (!device) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::vector<std::uint8_t> name;
    *answers = ReadValue(device, u"ModelName", REG_SZ, name) ? TRUE : FALSE;
    *handle = device;
    return TRUE;
}

void Close(void* handle) { delete static_cast<Device*>(handle); }

BOOL StartChannel(void* handle, void** channel, std::uint32_t, std::uintptr_t* reserved) {
    auto* device = static_cast<Device*>(handle);
    if (!device || !channel) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (reserved) *reserved = 0;
    *channel = device;
    std::uint32_t error = 0;
    if (ReadNumber(device, u"StartError", &error) && error) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL PrepareRequest(void* handle, void** channel, std::uint16_t, std::uint32_t) {
    if (!handle || !channel || !*channel) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetModelName(void* handle, std::uint32_t, WCHAR* buffer, std::uint32_t capacity) {
    std::vector<std::uint8_t> bytes;
    if (!buffer || capacity == 0 || !ReadValue(static_cast<Device*>(handle), u"ModelName", REG_SZ, bytes)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::u16string name(bytes.size() / sizeof(WCHAR), u'\0');
    if (!name.empty()) std::memcpy(name.data(), bytes.data(), name.size() * sizeof(WCHAR));
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    // A longer name is cut to what the buffer holds, as a device's would be.
    const std::size_t n = std::min<std::size_t>(name.size(), capacity - 1);
    std::memcpy(buffer, name.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return TRUE;
}

std::int32_t Query(void* channel, std::uint32_t requestClass, void* buffer, std::uint32_t size,
                   std::uint32_t* needed) {
    const auto* device = static_cast<Device*>(channel);
    std::vector<std::uint8_t> reply;
    ReadValue(device, u"Class" + Decimal(requestClass), REG_BINARY, reply);
    if (needed) *needed = static_cast<std::uint32_t>(reply.size());
    if (reply.empty() || !buffer || size < reply.size()) return 0;
    std::memcpy(buffer, reply.data(), reply.size());
    std::uint32_t result = 0;
    if (ReadNumber(device, u"Result" + Decimal(requestClass), &result)) return static_cast<std::int32_t>(result);
    if (requestClass == kBidiClassSystemVersion) return 1;
    return static_cast<std::int32_t>(reply.size() / 4);
}

BOOL QueryEx(void* channel, std::uint16_t requestClass, std::uint32_t sub, void* buffer, std::uint32_t size,
             std::uint32_t* needed) {
    std::vector<std::uint8_t> reply;
    if (needed) *needed = 0;
    if (!ReadValue(static_cast<Device*>(channel), u"Class" + Decimal(requestClass) + u"_" + Decimal(sub), REG_BINARY,
                   reply)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (needed) *needed = static_cast<std::uint32_t>(reply.size());
    if (!buffer || size < reply.size()) return TRUE;  // the size asked for
    if (!reply.empty()) std::memcpy(buffer, reply.data(), reply.size());
    return TRUE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL TavikInitializeBidiApiV2W(BidiApiTable* table) {
    if (!table) return FALSE;
    std::memset(table, 0, sizeof *table);
    std::memcpy(table->header, "ZBIDI\0\2\0", sizeof table->header);
    table->BidiOpen = Open;
    table->BidiClose = Close;
    table->BidiStartChannel = StartChannel;
    table->BidiPrepareRequest = PrepareRequest;
    table->BidiGetModelName = GetModelName;
    table->BidiQuery = Query;
    table->BidiQueryEx = QueryEx;
    return TRUE;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) CountLoad();
    return TRUE;
}
