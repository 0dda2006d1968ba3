/*
 * Gives the host program's commands their common ground: it settles the machine and module
 * folders, reads whole files and device modes, loads the service library and parses the package
 * manifest. Folder choices go through environment variables, which SelectMachine and
 * FindBuiltModulesByName also write, so they must run before code that reads them. Most failures
 * are thrown as HostError with a message ready to print, while lookups in a loaded Manifest answer
 * with a fallback or an empty result.
 */
#include "host_common.h"

#include "base/text.h"
#include "winspool.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace zunthost {
namespace {

// Only the ends are cut: " a b \r" gives "a b". A text of nothing but white space gives an empty
// string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool SameIgnoreCase(const std::string& a, const std::string& b) {
  return zunt::win::EqualsIgnoreCase(zunt::win::ToUtf16(a), zunt::win::ToUtf16(b));
}

}  // namespace

std::string SelectMachine() {
  std::string root;
  // A variable that is set but empty counts as unset, here and for the two below, so an empty HOME
  // cannot yield a path starting at the root folder.
  if (const char* env = std::getenv("ZUNT_MACHINE"); env && *env) {
    root = env;
  } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    root = std::string(data) + "/zunt/machine";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    root = std::string(home) + "/.local/share/zunt/machine";
  } else {
    throw HostError("no machine folder: set ZUNT_MACHINE or HOME");
  }
  setenv("ZUNT_MACHINE", root.c_str(), 1);
  return root;
}

void RequireMachine() {
  std::string root = SelectMachine();
  struct stat st {};
  // The presence of machine.conf is what marks a machine as created; its contents are not looked
  // at here.
  if (stat((root + "/machine.conf").c_str(), &st) != 0)
    throw HostError("no machine at " + root + " (run `zunthost create` first)");
}

std::vector<std::uint8_t> ReadHostFile(const std::string& path, const std::string& command) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw HostError(command + ": cannot read " + path);
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  // The size is only a hint to save reallocations. The loop reads until the stream ends, so a file
  // that reports no size, or grows meanwhile, is still read through.
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  bool failed = false;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + kBlock);
    const std::size_t n = std::fread(bytes.data() + at, 1, kBlock, f);
    bytes.resize(at + n);
    // A short block means the end or an error, and only ferror tells which; it must be asked
    // before fclose. A file of exactly one block takes a second read that returns 0.
    if (n < kBlock) {
      failed = std::ferror(f) != 0;
      break;
    }
  }
  std::fclose(f);
  if (failed) throw HostError(command + ": cannot read " + path);
  return bytes;
}

std::vector<std::uint8_t> ReadDevmodeFile(const std::string& path, const std::string& command) {
  std::vector<std::uint8_t> record = ReadHostFile(path, command);
  DEVMODEW head{};
  // Only the bytes up to and including dmDriverExtra are needed to learn both sizes. Copying them
  // into head avoids reading a structure out of a byte buffer that may be shorter than a full
  // DEVMODEW.
  constexpr std::size_t kSizes = offsetof(DEVMODEW, dmDriverExtra) + sizeof head.dmDriverExtra;
  if (record.size() >= kSizes) std::memcpy(&head, record.data(), kSizes);
  // The file must be exactly the public part plus the driver's part: dmSize 220 with dmDriverExtra
  // 100 needs 320 bytes. The length test stands first because head is still all zero for a shorter
  // file.
  if (record.size() < kSizes || head.dmSize < kSizes || record.size() != std::size_t{head.dmSize} + head.dmDriverExtra)
    throw HostError(command + ": " + path + " is not a device mode (its sizes do not match the file)");
  return record;
}

std::string ModuleDirectory(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("ZUNT_MODULE_PATH"); env && *env) {
    std::string first(env);
    // "/a:/b" gives "/a"; without a colon the whole value is taken.
    return first.substr(0, first.find(':'));
  }
  return ZUNT_DEFAULT_MODULE_DIR;
}

void FindBuiltModulesByName() {
  // A variable that is set but empty is left alone. ModuleDirectory finds no variable at this
  // point, so it answers with the build's folder.
  if (!std::getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ModuleDirectory({}).c_str(), 1);
}

ServiceLibrary::ServiceLibrary(const std::string& command) : command_(command) {
  // Must come before the load, which looks the bare name up through ZUNT_MODULE_PATH.
  FindBuiltModulesByName();
  module_.reset(LoadLibraryW(u"zuntexc.dll"));
  if (!module_) throw HostError(command_ + ": cannot load zuntexc.dll from System32 or ZUNT_MODULE_PATH");
}

// Null for an unknown name; Get turns that into a HostError.
FARPROC ServiceLibrary::Export(const char* name) const { return GetProcAddress(module_.get(), name); }

std::string PackageDirectory(const std::string& given) { return given.empty() ? ZUNT_DEFAULT_PACKAGE_DIR : given; }

Manifest Manifest::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw HostError("cannot read " + path);
  Manifest m;
  std::string line;
  while (std::getline(in, line)) {
    // Trimming also removes the CR of a file with CR LF line ends, which would otherwise hide the
    // closing "]".
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') throw HostError(path + ": bad section line: " + line);
      // A repeated section name is stored as a second entry, not merged, and lookups by name see
      // the first one only.
      m.sections_.push_back({Trim(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (m.sections_.empty()) throw HostError(path + ": value outside a section: " + line);
    // Split at the first "=", so "Comment = a=b" keeps "a=b" as its value.
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw HostError(path + ": line without '=': " + line);
    m.sections_.back().second.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return m;
}

// The fallback serves only a missing key or section: "Port =" answers an empty string. Of repeated
// keys the first wins.
std::string Manifest::Get(const std::string& section, const std::string& key, const std::string& fallback) const {
  for (const auto& [k, v] : Section(section))
    if (SameIgnoreCase(k, key)) return v;
  return fallback;
}

// A missing section and one without values both answer an empty list, so callers cannot tell them
// apart.
std::vector<std::pair<std::string, std::string>> Manifest::Section(const std::string& section) const {
  for (const auto& [name, values] : sections_)
    if (SameIgnoreCase(name, section)) return values;
  return {};
}

std::vector<std::string> Manifest::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& section : sections_) names.push_back(section.first);
  return names;
}

std::u16string Wide(const std::string& utf8) { return zunt::win::ToUtf16(utf8); }

std::string Narrow(const WCHAR* text) { return text ? zunt::win::ToUtf8(zunt::win::WideView(text)) : std::string(); }

// Short phrases meant to follow a colon in a HostError message. A code not listed keeps its
// number, so 1722 reads "error 1722".
std::string ErrorText(DWORD code) {
  switch (code) {
    case 0: return "no reason given";
    case 2: return "file not found";
    case 5: return "access denied";
    case 8: return "not enough memory";
    case 29: return "write fault";
    case 63: return "the job was deleted";
    case 87: return "invalid parameter";
    case 1797: return "unknown printer driver";
    case 1801: return "invalid printer name";
    case 1802: return "printer already exists";
    case 1805: return "invalid environment";
    case 1905: return "printer deleted";
    case 3001: return "printer driver in use";
    default: return "error " + std::to_string(code);
  }
}

}  // namespace zunthost
