// GetVersionExW and VerifyVersionInfoW over the machine's version settings.
#include "base/errors.h"
#include "base/machine.h"
#include "host/generations.h"
#include "system/system.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace zunt::win;

// The machine's Windows as the version functions report it.
OSVERSIONINFOEXW ReadMachineVersion() {
  // Zeroed at the start, so fields not set below stay 0 and szCSDVersion is terminated.
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  unsigned major = 10, minor = 0, build = 19045;
  std::string text = MachineSetting("version", "10.0.19045");
  // sscanf stores only the fields it could read and leaves the others as they were. "6.1" reads
  // two, and the default build 19045 is then reset to 0, giving 6.1.0. A text without a leading
  // number gives the whole default, 10.0.19045.
  int fields = std::sscanf(text.c_str(), "%u.%u.%u", &major, &minor, &build);
  if (fields < 1) major = 10, minor = 0, build = 19045;
  if (fields < 2) minor = 0;
  if (fields < 3) build = 0;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  // A machine may play a 9x system (setting platform_id = 1) for the driver's 9x paths.
  v.dwPlatformId = MachineSettingInt("platform_id", VER_PLATFORM_WIN32_NT) == VER_PLATFORM_WIN32_WINDOWS
                       ? VER_PLATFORM_WIN32_WINDOWS
                       : VER_PLATFORM_WIN32_NT;
  long sp = MachineSettingInt("service_pack", 0);
  // A value outside 1 to 65534 counts as no service pack.
  v.wServicePackMajor = static_cast<WORD>(sp > 0 && sp < 0xFFFF ? sp : 0);
  if (v.wServicePackMajor) {
    std::string csd = "Service Pack " + std::to_string(v.wServicePackMajor);
    // The longest text, "Service Pack 65534", has 18 characters, well within the 128 of the field,
    // so the zeros behind it end the string.
    for (size_t i = 0; i < csd.size(); ++i) v.szCSDVersion[i] = static_cast<WCHAR>(csd[i]);
  }
  long type = MachineSettingInt("product_type", VER_NT_WORKSTATION);
  v.wProductType = static_cast<BYTE>(type >= 1 && type <= 3 ? type : VER_NT_WORKSTATION);
  if (MachineSettingInt("terminal_server", 0) == 1) v.wSuiteMask |= VER_SUITE_TERMINAL;
  // Workstations from 5.1 on allow one remote-desktop session.
  bool from51 = major > 5 || (major == 5 && minor >= 1);
  if (v.wProductType == VER_NT_WORKSTATION && from51) v.wSuiteMask |= VER_SUITE_SINGLEUSERTS;
  return v;
}

// Asked several times by each driver context opened: kept per thread while the machine's
// settings counter stands still (read before the settings, so a change in between is read
// again at the next call).
OSVERSIONINFOEXW MachineVersion() {
  thread_local std::optional<GenerationStamp> stamp;
  thread_local OSVERSIONINFOEXW kept{};
  // The settings are compared by generation, not by content. When no generation can be read, now
  // is empty and the settings are read afresh at every call; on a thread's first call stamp is
  // empty, which has the same effect.
  const std::optional<GenerationStamp> now = ReadGeneration(Generation::MachineSettings);
  if (now && now == stamp) return kept;
  kept = ReadMachineVersion();
  stamp = now;
  return kept;
}

// The mask holds a 3-bit condition for each type bit, at three times the bit's position.
// VER_BUILDNUMBER, 0x4, is bit 2, so its condition lies in bits 6 to 8. Only the lowest bit set in
// typeBit counts, so pass one type at a time.
unsigned ConditionOf(ULONGLONG mask, DWORD typeBit) {
  unsigned index = 0;
  while (index < 8 && !(typeBit & (1u << index))) ++index;
  return static_cast<unsigned>((mask >> (index * 3)) & 7);
}

bool Compare(DWORD actual, DWORD wanted, unsigned condition) {
  switch (condition) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    // Refuses an unset condition, and VER_AND and VER_OR, which have a meaning only for the suite
    // mask.
    default: return false;
  }
}

// Major, minor and service-pack numbers compare as one version: the most significant
// field that differs decides, under its own condition.
bool CompareVersionChain(const OSVERSIONINFOEXW& have, const OSVERSIONINFOEXW& want, DWORD typeMask,
                         ULONGLONG conditions) {
  // The order of the rows is the order of significance that the loop relies on.
  const struct {
    DWORD bit;
    DWORD have, want;
  } chain[] = {
      {VER_MAJORVERSION, have.dwMajorVersion, want.dwMajorVersion},
      {VER_MINORVERSION, have.dwMinorVersion, want.dwMinorVersion},
      {VER_SERVICEPACKMAJOR, have.wServicePackMajor, want.wServicePackMajor},
      {VER_SERVICEPACKMINOR, have.wServicePackMinor, want.wServicePackMinor},
  };
  // Zero until a level has been asked for; a valid condition is never 0.
  unsigned lastCondition = 0;
  for (const auto& level : chain) {
    if (!(typeMask & level.bit)) continue;
    lastCondition = ConditionOf(conditions, level.bit);
    if (lastCondition < VER_EQUAL || lastCondition > VER_LESS_EQUAL) return false;
    // With VER_GREATER_EQUAL, 10.0 against a wanted 6.1 is decided by 10 over 6, and the lower
    // minor number is not looked at. Against 10.1 the major numbers are equal and 0 against 1
    // fails.
    if (level.have != level.want) return Compare(level.have, level.want, lastCondition);
  }
  // All requested levels were equal, so the last condition decides whether equality is enough:
  // comparing 0 with 0 passes for VER_EQUAL, VER_GREATER_EQUAL and VER_LESS_EQUAL and fails for
  // the strict ones.
  return lastCondition == 0 || Compare(0, 0, lastCondition);
}

}  // namespace

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (!lpVersionInformation) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  OSVERSIONINFOEXW v = MachineVersion();
  // The copy overwrites the caller's size field, so the size asked for is put back first. The
  // short record is the beginning of the long one, so 276 bytes end right after szCSDVersion.
  v.dwOSVersionInfoSize = size;
  std::memcpy(lpVersionInformation, &v, size);
  return TRUE;
}

// Builds the mask that ConditionOf reads. VER_MAJORVERSION, bit 1, with VER_GREATER_EQUAL, 3,
// gives 3 shifted by 3, or 0x18. If TypeMask has several bits, each gets the same condition.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  if (Condition == 0) return ConditionMask;
  for (unsigned index = 0; index < 8; ++index) {
    if (!(TypeMask & (1u << index))) continue;
    ULONGLONG field = ULONGLONG{7} << (index * 3);
    // The old field is cleared first, so a second call for a type replaces its condition and does
    // not mix the bits of both.
    ConditionMask = (ConditionMask & ~field) | (ULONGLONG{Condition & 7u} << (index * 3));
  }
  return ConditionMask;
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                               ULONGLONG dwlConditionMask) {
  constexpr DWORD kKnown = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                           VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;
  if (!lpVersionInformation || dwTypeMask == 0 || (dwTypeMask & ~kKnown) || dwlConditionMask == 0) {
    SetCallError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  const OSVERSIONINFOEXW have = MachineVersion();
  const OSVERSIONINFOEXW& want = *lpVersionInformation;
  // The tests run in turn and the first that fails settles the answer. The build number stands
  // apart from the version chain: 10.0.19045 does not meet 6.1 with a build of at least 20000.
  bool met = true;
  if (dwTypeMask & (VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR))
    met = CompareVersionChain(have, want, dwTypeMask, dwlConditionMask);
  if (met && (dwTypeMask & VER_BUILDNUMBER))
    met = Compare(have.dwBuildNumber, want.dwBuildNumber, ConditionOf(dwlConditionMask, VER_BUILDNUMBER));
  if (met && (dwTypeMask & VER_PLATFORMID))
    met = Compare(have.dwPlatformId, want.dwPlatformId, ConditionOf(dwlConditionMask, VER_PLATFORMID));
  if (met && (dwTypeMask & VER_PRODUCT_TYPE))
    met = Compare(have.wProductType, want.wProductType, ConditionOf(dwlConditionMask, VER_PRODUCT_TYPE));
  if (met && (dwTypeMask & VER_SUITENAME)) {
    unsigned condition = ConditionOf(dwlConditionMask, VER_SUITENAME);
    // VER_AND needs all wanted suites and VER_OR at least one. With no suite wanted, VER_AND is
    // met and VER_OR is not.
    if (condition == VER_AND) met = (have.wSuiteMask & want.wSuiteMask) == want.wSuiteMask;
    else if (condition == VER_OR) met = (have.wSuiteMask & want.wSuiteMask) != 0;
    else met = false;
  }
  if (!met) {
    SetCallError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}
