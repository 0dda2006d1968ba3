#include "base/machine.h"

#include "base/errors.h"
#include "base/text.h"
#include "host/change_watch.h"
#include "host/environment_entry.h"
#include "host/generations.h"
#include "host/host_file.h"
#include "host/host_lock.h"
#include "host/host_paths.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace zunt::win {
namespace {

constexpr const char* kSettingsFile = "machine.conf";

const std::map<std::string, std::string, std::less<>>& Defaults() {
  static const std::map<std::string, std::string, std::less<>> defaults = {
      {"user", "User"},         {"administrator", "1"}, {"version", "10.0.19045"}, {"product_type", "1"},
      {"service_pack", "0"},    {"terminal_server", "0"}, {"country", "1"},        {"lcid", "1033"},
      {"acp", "1252"},          {"computer", "ZUNTHOST"}, {"absent_modules", ""},  {"deny_set_dacl", "0"},
      {"cwd", "C:\\Windows\\System32"},
  };
  return defaults;
}

// The settings file is read again when the machine's settings counter moved (every change
// through SetMachineSetting moves it, in any process), so other processes' changes show;
// between changes a lookup costs no system call.
struct SettingsCache {
  std::mutex lock;
  std::string root;
  std::optional<GenerationStamp> stamp;
  std::map<std::string, std::string, std::less<>> values;
};

SettingsCache& Cache() {
  static auto* cache = new SettingsCache;
  return *cache;
}

std::map<std::string, std::string, std::less<>> ParseSettings(const std::string& path) {
  std::map<std::string, std::string, std::less<>> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

std::string SettingsPath(const std::string& root) { return root + "/" + kSettingsFile; }

bool IsInvalidNameChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

}  // namespace

std::string MachineRoot() {
  const std::string_view env = MachineRootVariable();
  if (env.empty()) return {};
  std::string root(env);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string MachineSetting(std::string_view key, std::string_view fallback) {
  std::string_view root = MachineRootVariable();
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  SettingsCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!root.empty()) {
    const std::optional<GenerationStamp> stamp = ReadGeneration(Generation::MachineSettings);
    if (!stamp || stamp != c.stamp || root != c.root) {
      c.root = root;
      c.values = ParseSettings(SettingsPath(c.root));
      c.stamp = stamp;
    }
    auto it = c.values.find(key);
    if (it != c.values.end()) return it->second;
  }
  if (!fallback.empty()) return std::string(fallback);
  auto d = Defaults().find(key);
  return d == Defaults().end() ? std::string() : d->second;
}

std::u16string MachineSettingW(std::string_view key, std::u16string_view fallback) {
  std::string v = MachineSetting(key, ToUtf8(fallback));
  return ToUtf16(v);
}

long MachineSettingInt(std::string_view key, long fallback) {
  std::string v = MachineSetting(key);
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  return (end && *end == 0) ? n : fallback;
}

bool SetMachineSetting(std::string_view key, const char* value) {
  std::string root = MachineRoot();
  if (root.empty() || key.empty() || key.find_first_of("=\r\n") != std::string_view::npos) return false;
  if (value && std::strpbrk(value, "\r\n")) return false;
  HostFileLock lock;
  if (lock.Acquire(root + "/locks/machine.conf.lock", true) != ERROR_SUCCESS) return false;
  std::string path = SettingsPath(root);
  auto values = ParseSettings(path);
  if (value) values[std::string(key)] = value;
  else values.erase(std::string(key));
  std::string text;
  for (auto& [k, v] : values) text += k + '=' + v + '\n';
  // Replaced whole by rename, through the machine's temporary folder.
  const bool written = ReplaceHostFile(path, text) == ERROR_SUCCESS;
  BumpGeneration(Generation::MachineSettings);
  return written;
}

std::string MachineArea(std::string_view area) {
  std::string root = MachineRoot();
  if (root.empty()) return {};
  return root + "/" + std::string(area);
}

std::u16string WindowsDirectory() { return u"C:\\Windows"; }
std::u16string SystemDirectory() { return u"C:\\Windows\\System32"; }
std::u16string DriverDirectory() { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"; }
std::u16string ProfileDirectory(std::u16string_view user) { return u"C:\\Users\\" + std::u16string(user); }

DWORD NormalizeWindowsPath(std::u16string_view in, std::u16string& out) {
  std::u16string p(in);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  if (p.rfind(u"\\\\?\\", 0) == 0) p.erase(0, 4);
  if (p.empty()) return ERROR_INVALID_NAME;
  // ZUNT-DEPARTURE: no network: a UNC path (\\server\share) gives ERROR_BAD_NETPATH.
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return ERROR_BAD_NETPATH;

  // The current folder is a machine setting (a stat of the settings file), so it is read
  // only for the paths that are relative to it.
  std::u16string drive;
  std::u16string rest;
  if (p.size() >= 2 && p[1] == u':' && ((p[0] >= u'a' && p[0] <= u'z') || (p[0] >= u'A' && p[0] <= u'Z'))) {
    drive = std::u16string(1, UpcaseChar(p[0])) + u":";
    rest = p.substr(2);
    // "C:name" is relative to the drive's current folder; only the current drive has one.
    if (rest.empty() || rest[0] != u'\\') {
      std::u16string cwd = MachineSettingW("cwd");
      if (EqualsIgnoreCase(cwd.substr(0, 2), drive)) rest = cwd.substr(2) + u"\\" + rest;
      else rest = u"\\" + rest;
    }
  } else if (p[0] == u'\\') {
    drive = MachineSettingW("cwd").substr(0, 2);
    rest = p;
  } else {
    std::u16string cwd = MachineSettingW("cwd");
    drive = cwd.substr(0, 2);
    rest = cwd.substr(2) + u"\\" + p;
  }

  std::vector<std::u16string> parts;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t next = rest.find(u'\\', pos);
    if (next == std::u16string::npos) next = rest.size();
    std::u16string part = rest.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
    if (part.empty()) continue;
    for (char16_t c : part)
      if (IsInvalidNameChar(c)) return ERROR_INVALID_NAME;
    parts.push_back(std::move(part));
  }
  out = drive + u"\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'\\';
    out += parts[i];
  }
  // Keep a trailing separator of the input (a folder named as "C:\Dir\").
  if (!parts.empty() && !in.empty() && (in.back() == u'\\' || in.back() == u'/')) out += u'\\';
  if (out.size() >= 32767) return ERROR_FILENAME_EXCED_RANGE;
  return ERROR_SUCCESS;
}

namespace {

// What a character below 128 is to the form of a path component.
enum CharClass : unsigned char { kPlain, kOdd, kSeparator, kDotOrBlank };

// kOdd: a character no name holds (as IsInvalidNameChar), and '/', which normalising turns
// into a separator.
struct CharClasses {
  CharClass of[128] = {};
  constexpr CharClasses() {
    for (unsigned c = 0; c < 32; ++c) of[c] = kOdd;
    for (char c : {'<', '>', ':', '"', '|', '?', '*', '/'}) of[static_cast<unsigned char>(c)] = kOdd;
    of[static_cast<unsigned char>('\\')] = kSeparator;
    of[static_cast<unsigned char>('.')] = kDotOrBlank;
    of[static_cast<unsigned char>(' ')] = kDotOrBlank;
  }
};
constexpr CharClasses kCharClasses;

// Eight characters at a time (compiler vector types: plain SIMD where the target has it).
using Chars8 = uint16_t __attribute__((vector_size(16)));
using Mask8 = int16_t __attribute__((vector_size(16)));  // what comparing Chars8 gives
using Bytes8 = uint8_t __attribute__((vector_size(8)));

Chars8 Load8(const char16_t* at) {
  Chars8 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Eight lanes of one character (each operand spelled as a vector: some compilers trip on
// a scalar beside a vector).
constexpr Chars8 Splat(char16_t c) {
  const uint16_t v = c;
  return Chars8{v, v, v, v, v, v, v, v};
}

// Checks and copies the eight characters at `at` (the one before them is read too):
// or-s into `wide` the bits at or above 128, and into `odd` what makes the path not normal.
void CopyEight(const char16_t* at, char* out, Chars8& wide, Mask8& odd) {
  const Chars8 c = Load8(at), before = Load8(at - 1);
  wide |= c & Splat(0xFF80);
  const Mask8 separator = c == Splat(u'\\');
  odd |= (c < Splat(32)) | (c == Splat(u'<')) | (c == Splat(u'>')) | (c == Splat(u':')) | (c == Splat(u'"')) |
         (c == Splat(u'|')) | (c == Splat(u'?')) | (c == Splat(u'*')) | (c == Splat(u'/'));
  odd |= separator & ((before == Splat(u'\\')) | (before == Splat(u'.')) | (before == Splat(u' ')));
  const Chars8 copied = c - (std::bit_cast<Chars8>(separator) & Splat(u'\\' - u'/'));
  const Bytes8 narrow = __builtin_convertvector(copied, Bytes8);
  std::memcpy(out, &narrow, sizeof narrow);
}

// Writes the host path of an absolute path ("X:\\a\\b") already in normal form (no empty,
// "." or ".." component, none ending in a dot or blank, no '/' and no character a name
// cannot hold: normalising would give the same text with the drive letter in upper case)
// under `root`, checking as it copies. False, `host` unspecified, when the path is not in
// that form; `ascii` tells whether the copy is the path (else it is redone with a
// conversion).
bool CopyNormalAbsolute(std::u16string_view p, std::string_view root, std::string& host, bool& ascii) {
  if (p.size() < 4 || p.size() >= 32767 || p[1] != u':' || p[2] != u'\\') return false;
  const char16_t letter = p[0] | 0x20;
  if (letter < u'a' || letter > u'z') return false;
  const char16_t last = p.back();
  if (last == u'\\' || last == u'.' || last == u' ') return false;  // an empty last component too
  constexpr std::string_view kDrives = "/drives/";
  const size_t prefix = root.size() + kDrives.size() + 2;
  host.resize(prefix + p.size() - 3);
  char* out = host.data();
  std::memcpy(out, root.data(), root.size());
  std::memcpy(out + root.size(), kDrives.data(), kDrives.size());
  out[prefix - 2] = static_cast<char>(letter);
  out[prefix - 1] = '/';
  out += prefix - 3;  // so that out[i] takes p[i]
  Chars8 wideBlocks = {};
  Mask8 oddBlocks = {};
  size_t i = 3;
  for (; i + 8 <= p.size(); i += 8) CopyEight(p.data() + i, out + i, wideBlocks, oddBlocks);
  unsigned wide = 0;
  bool odd = false;
  for (unsigned lane = 0; lane < 8; ++lane) {
    wide |= wideBlocks[lane];
    odd |= oddBlocks[lane] != 0;
  }
  // The rest one by one; the character before the first is a separator or one checked.
  bool endsEarly = p[i - 1] == u'\\' || p[i - 1] == u'.' || p[i - 1] == u' ';
  for (; i < p.size(); ++i) {
    const char16_t c = p[i];
    wide |= c & 0xFF80u;
    const CharClass cls = c < 128 ? kCharClasses.of[c] : kPlain;
    odd |= cls == kOdd || (cls == kSeparator && endsEarly);
    endsEarly = cls >= kSeparator;
    out[i] = cls == kSeparator ? '/' : static_cast<char>(c);
  }
  ascii = wide == 0;
  return !odd;
}

}  // namespace

DWORD ExactHostPath(std::u16string_view windowsPath, std::string& host) {
  std::string_view variable = MachineRootVariable();
  while (variable.size() > 1 && variable.back() == '/') variable.remove_suffix(1);
  if (variable.empty()) return ERROR_PATH_NOT_FOUND;
  // Most paths the driver names are absolute and normal: mapped in one pass into one
  // block, the ASCII ones without a conversion.
  if (bool ascii = true; CopyNormalAbsolute(windowsPath, variable, host, ascii)) {
    if (!ascii) {
      std::string exact;
      if (!Utf16ToUtf8(windowsPath.substr(3), exact)) return ERROR_INVALID_NAME;
      for (char& c : exact)
        if (c == '\\') c = '/';
      host.resize(variable.size() + 10);
      host += exact;
    }
    WatchHostPath(host);
    return ERROR_SUCCESS;
  }
  const std::string root(variable);
  std::u16string norm;
  if (DWORD err = NormalizeWindowsPath(windowsPath, norm); err != ERROR_SUCCESS) return err;
  if (norm.size() > 3 && norm.back() == u'\\') norm.pop_back();
  if (norm.size() <= 3) return ERROR_PATH_NOT_FOUND;  // a drive's root names no file
  std::string exact;
  if (!Utf16ToUtf8(std::u16string_view(norm).substr(3), exact)) return ERROR_INVALID_NAME;
  for (char& c : exact)
    if (c == '\\') c = '/';
  host = root + "/drives/" + static_cast<char>(norm[0] - u'A' + 'a') + "/" + exact;
  WatchHostPath(host);
  return ERROR_SUCCESS;
}

DWORD MapWindowsPath(const WCHAR* windowsPath, MappedPath& out) {
  if (!windowsPath) return ERROR_INVALID_PARAMETER;
  return MapWindowsPath(WideView(windowsPath), out);
}

DWORD MapWindowsPath(std::u16string_view windowsPath, MappedPath& out) {
  std::string root = MachineRoot();
  if (root.empty()) return ERROR_PATH_NOT_FOUND;
  std::u16string norm;
  if (DWORD err = NormalizeWindowsPath(windowsPath, norm); err != ERROR_SUCCESS) return err;
  bool trailing = norm.size() > 3 && norm.back() == u'\\';
  if (trailing) norm.pop_back();

  char drive = static_cast<char>(norm[0] - u'A' + 'a');
  std::string host = root + "/drives/" + drive;

  std::u16string windows = norm.substr(0, 3);
  size_t pos = 3;
  bool first = true;
  bool driveSeen = false;
  // Most paths name existing files, or new files in existing folders, in their on-disk
  // case: an lstat of the whole path, or of its folder, then stands for that part of the
  // walk below (which finds each component under the same name, since an exact match is
  // tried before other cases), and shows the drive exists.
  if (norm.size() > 3) {
    std::string exact;
    if (Utf16ToUtf8(std::u16string_view(norm).substr(3), exact)) {
      for (char& c : exact)
        if (c == '\\') c = '/';
      std::string candidate = host + "/" + exact;
      WatchHostPath(candidate);
      if (HostPathInfo found; StatHostPath(candidate, found, false)) {
        out.host = std::move(candidate);
        out.windows = std::move(norm);
        if (trailing) out.windows += u'\\';
        out.exists = true;
        out.plainFile = found.regular;
        return ERROR_SUCCESS;
      }
      size_t leaf = norm.rfind(u'\\');
      size_t hostLeaf = candidate.rfind('/');
      if (leaf > 2 && HostPathExists(candidate.substr(0, hostLeaf), false)) {
        host = candidate.substr(0, hostLeaf);
        windows = norm.substr(0, leaf);
        pos = leaf + 1;
        first = false;
        driveSeen = true;
      }
    }
  }

  if (!driveSeen) {
    WatchHostPath(host, true);
    if (!IsHostFolder(host)) return ERROR_PATH_NOT_FOUND;
  }

  bool exists = true;
  while (pos < norm.size()) {
    size_t next = norm.find(u'\\', pos);
    if (next == std::u16string::npos) next = norm.size();
    std::u16string_view part(norm.data() + pos, next - pos);
    pos = next + 1;
    std::string name;
    if (!Utf16ToUtf8(part, name)) return ERROR_INVALID_NAME;
    std::u16string actual(part);
    if (exists) {
      // Watched before it is looked in: the folder may be one reached in another case.
      WatchHostPath(host, true);
      std::string candidate = host + "/" + name;
      if (!HostPathExists(candidate, false)) {
        exists = false;
        // Look for the same name in another case.
        ForEachHostEntry(host, [&](const char* hostName) {
          std::u16string entry;
          if (!Utf8ToUtf16(hostName, entry) || !EqualsIgnoreCase(entry, part)) return true;
          name = hostName;
          actual = entry;
          exists = true;
          return false;
        });
      }
    }
    host += "/" + name;
    if (!first) windows += u'\\';
    windows += actual;
    first = false;
  }
  out.host = std::move(host);
  out.windows = std::move(windows);
  if (trailing) out.windows += u'\\';
  out.exists = exists;
  out.plainFile = false;  // not known without one more look
  return ERROR_SUCCESS;
}

}  // namespace zunt::win

using namespace zunt::win;

BOOL ZuntMachineCreate(const char* hostDir) {
  if (!hostDir || !*hostDir) return FALSE;
  std::string root(hostDir);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string user = "User";
  // A machine created anew keeps the settings it already has (user name in particular).
  auto existing = ParseSettings(SettingsPath(root));
  if (auto it = existing.find("user"); it != existing.end()) user = it->second;
  const std::vector<std::string> folders = {
      "drives/c/Windows/System32/spool/drivers/x64/3",
      "drives/c/Windows/System32/spool/PRINTERS",
      "drives/c/Windows/Fonts",
      "drives/c/Windows/Temp",
      "drives/c/ProgramData",
      "drives/c/Program Files",
      "drives/c/Users/Public",
      "drives/c/Users/" + user + "/AppData/Roaming",
      "drives/c/Users/" + user + "/AppData/Local/Temp",
      "drives/c/Users/" + user + "/AppData/LocalLow",
      "drives/c/Users/" + user + "/Documents",
      "registry",
      "spooler",
      "locks",
      "tmp",
  };
  for (const auto& f : folders)
    if (!MakeHostFolders(root + "/" + f)) return FALSE;
  // The folder may be one made anew where an earlier machine stood: what this process
  // mapped of that one's change counters must not stand for this one.
  ForgetGenerations();
  // Opening a machine again clears what writers killed half-way left behind.
  RemoveStaleTempFiles(root + "/tmp");
  std::string conf = SettingsPath(root);
  if (!HostPathExists(conf)) {
    std::ofstream out(conf);
    out << "user=" << user << '\n';
    if (!out.flush()) return FALSE;
  }
  if (MachineRoot() == root) BumpGeneration(Generation::MachineSettings);
  return TRUE;
}

BOOL ZuntMachineSetSetting(const char* key, const char* value) {
  return key && SetMachineSetting(key, value) ? TRUE : FALSE;
}

DWORD ZuntMachineGetSetting(const char* key, char* buffer, DWORD size) {
  if (!key) return 0;
  std::string v = MachineSetting(key);
  if (!buffer || size == 0) return static_cast<DWORD>(v.size());
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(buffer, v.data(), n);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}
