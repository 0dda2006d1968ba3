/*
 * Writes settings and values into the machine's registry and reads the call log back from it. Each
 * call opens its own key and closes it again, so no handle is kept between calls.
 */
#include "job_control_registry.h"

#include <gtest/gtest.h>

namespace zunt::test {

std::u16string JobControlKindName(std::uint32_t kind) {
  const std::string digits = std::to_string(kind);
  // Decimal digits are ASCII, so widening each char gives the right UTF-16 unit: kind 12 becomes
  // "Kind12".
  return u"Kind" + std::u16string(digits.begin(), digits.end());
}

void SetJobControlText(const char16_t* keyName, const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  // A failed ASSERT returns from this helper only; the calling test runs on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The registry counts bytes and the terminating null belongs to the text: "ab" is stored as (2 +
  // 1) * 2 = 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

void SetJobControlNumber(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kJobControlKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

std::string JobControlLog() {
  HKEY key = nullptr;
  char16_t text[2048] = {};
  // Holds back one unit of the zeroed buffer (4096 - 2 = 4094 bytes), so the loop below finds a
  // null even when the stored text has none.
  DWORD type = 0, size = sizeof text - 2;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJobControlKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  RegQueryValueExW(key, u"TestLog", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  std::string log;
  for (const char16_t* c = text; *c; ++c) log += static_cast<char>(*c);
  return log;
}

}  // namespace zunt::test
