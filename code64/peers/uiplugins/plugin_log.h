// What the test UI plug-ins share: their settings and call log under
// HKLM\SOFTWARE\TAVIK\PluginTest, so the tests steer them and see every call from any
// process. "TestRefuseVersion" (not 0): GetInterface refuses every version. "TestTakes"
// (a UIControl plug-in): bit 0 takes the copy guard, bit 1 the watermark. While the text
// value "TestLog" exists, each call appends a word to it.
#pragma once
#include "windows.h"

#include <string>

namespace zunt::plugins {

inline constexpr WCHAR kTestKey[] = u"SOFTWARE\\TAVIK\\PluginTest";

inline DWORD TestSetting(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : 0;
}

inline void Log(const std::u16string& word) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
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

}  // namespace zunt::plugins
