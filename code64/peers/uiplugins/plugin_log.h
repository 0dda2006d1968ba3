// What the test UI plug-ins share: their settings and call log under
// HKLM\SOFTWARE\TAVIK\PluginTest. "TestRefuseVersion" (not 0): GetInterface refuses every
// version. "TestTakes" (a UIControl plug-in): bit 0 takes the copy guard, bit 1 the
// watermark.
#pragma once
#include "peer_test_log.h"

#include <string>

namespace zunt::plugins {

inline constexpr WCHAR kTestKey[] = u"SOFTWARE\\TAVIK\\PluginTest";

inline DWORD TestSetting(const WCHAR* name) { return peers::TestSetting(kTestKey, name); }
inline void Log(const std::u16string& word) { peers::TestLog(kTestKey, word); }
using peers::Digits;

}  // namespace zunt::plugins
