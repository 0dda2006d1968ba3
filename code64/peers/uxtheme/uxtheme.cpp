// A stand-in for the optional visual-styles library, for the tests: built under a name of
// its own, it is a "UxTheme.DLL" only where a test copies it into a machine's System32.
// Every call is appended to "uxtheme_calls.log" in the machine folder, one line each, so
// a test sees them after the library was freed. Themes are active unless the machine
// setting "theme_active" is "0"; the tab pane it draws has a colour of its own
// (RGB(0xE8, 0xF0, 0xF8)), so a picture that lets the pane show through is recognised.
#include "base/machine.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"
#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Record(const std::string& line) {
  const char* machine = std::getenv("ZUNT_MACHINE");
  if (!machine) return;
  if (FILE* log = std::fopen((std::string(machine) + "/uxtheme_calls.log").c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

int g_theme = 0;  // what OpenThemeData hands out

}  // namespace

extern "C" {

WINAPI_EXPORT HRESULT WINAPI SetWindowTheme(HWND window, LPCWSTR subAppName, LPCWSTR subIdList) {
  Record("SetWindowTheme " + Hex(window) + " \"" + Narrow(subAppName) + "\" \"" + Narrow(subIdList) + "\"");
  return 0;
}

WINAPI_EXPORT BOOL WINAPI IsThemeActive(void) {
  Record("IsThemeActive");
  char value[8] = "";
  ZuntMachineGetSetting("theme_active", value, sizeof value);
  return value[0] == '0' ? FALSE : TRUE;
}

WINAPI_EXPORT void* WINAPI OpenThemeData(HWND window, LPCWSTR classList) {
  Record("OpenThemeData " + Hex(window) + " \"" + Narrow(classList) + "\"");
  return &g_theme;
}

// The pane of a themed tab control: a plain fill of the pane's colour.
WINAPI_EXPORT HRESULT WINAPI DrawThemeBackground(void* theme, HDC dc, int part, int state, const RECT* rect,
                                                 const RECT* clip) {
  Record("DrawThemeBackground " + std::to_string(part) + " " + std::to_string(state));
  if (theme != &g_theme || !dc || !rect) return static_cast<HRESULT>(0x80070057);  // E_INVALIDARG
  RECT area = *rect;
  if (clip) IntersectRect(&area, &area, clip);
  HBRUSH brush = CreateSolidBrush(RGB(0xE8, 0xF0, 0xF8));
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  return 0;
}

WINAPI_EXPORT HRESULT WINAPI CloseThemeData(void* theme) {
  Record("CloseThemeData");
  return theme == &g_theme ? 0 : static_cast<HRESULT>(0x80070057);
}

}  // extern "C"
