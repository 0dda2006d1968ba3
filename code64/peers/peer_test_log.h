// What the test peers share: settings the tests steer them with and a call log, both
// values of a registry key of the peer's own under HKLM, so every process sees them.
// While the text value "TestLog" exists, each logged call appends a word to it.
#pragma once
#include "windows.h"

#include <string>

namespace zunt::peers {

// The DWORD value `name` of HKLM\`keyName`; 0 when it is missing or of another type.
inline DWORD TestSetting(const WCHAR* keyName, const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : 0;
}

inline void TestLog(const WCHAR* keyName, const std::u16string& word) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    WCHAR text[2048] = {};
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    if (RegQueryValueExW(key, u"TestLog", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::u16string log(text);
        if (!log.empty()) log += u" ";
        log += word;
        RegSetValueExW(key, u"TestLog", 0, REG_SZ, reinterpret_cast<const BYTE*>(log.c_str()),
                       static_cast<DWORD>((log.size() + 1) * sizeof(WCHAR)));
    }
    RegCloseKey(key);
}

inline std::u16string Digits(unsigned long n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace zunt::peers
