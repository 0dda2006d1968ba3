// The exported profile calls. Every call maps the file, takes the file's lock (shared to
// read, exclusive to write), reads the whole text and, for a write that changes something,
// replaces the file through a new one renamed over it. A read of a file that has not
// changed since this process last read it takes the text kept then (profile_cache.h).
#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "files/file_metadata.h"
#include "files/files.h"
#include "host/change_watch.h"
#include "host/host_file.h"
#include "host/host_lock.h"
#include "host/host_paths.h"
#include "ini/ini.h"
#include "ini/profile_cache.h"
#include "ini/profile_text.h"
#include "strings/codepage.h"

#include <cstring>
#include <functional>
#include <memory>

namespace zunt::win::profile {
namespace {

struct ProfileFile {
  std::string host;
  std::string lockPath;
  bool exists = false;
};

// A bare file name is in the Windows folder; any other name is a path (relative ones to the
// current folder), as Windows resolves profile names. A null name is WIN.INI.
std::u16string ProfileName(LPCWSTR fileName) {
  std::u16string name(fileName ? WideView(fileName) : u"win.ini");
  if (!name.empty() && name.find_first_of(u"\\/:") == std::u16string::npos) name = WindowsDirectory() + u"\\" + name;
  return name;
}

DWORD ResolveProfileName(const std::u16string& name, ProfileFile& out) {
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  MappedPath mapped;
  if (DWORD err = MapWindowsPath(name, mapped); err != ERROR_SUCCESS) return err;
  out.host = std::move(mapped.host);
  out.exists = mapped.exists;
  out.lockPath = LockPathFor("ini", ToUtf8(Upcase(mapped.windows)));
  return ERROR_SUCCESS;
}

DWORD ResolveProfileFile(LPCWSTR fileName, ProfileFile& out) { return ResolveProfileName(ProfileName(fileName), out); }

// The read-only bit of the file's Windows attributes, as the file area keeps them.
bool IsReadOnlyFile(const std::string& host) {
  const auto attributes = ReadStoredAttributes(host);
  return attributes && (*attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A name from the drive letter on names one file whatever the current folder.
bool IsFullName(std::u16string_view name) {
  return name.size() >= 3 && ((name[0] | 0x20) >= u'a' && (name[0] | 0x20) <= u'z') && name[1] == u':' &&
         (name[2] == u'\\' || name[2] == u'/');
}

KeptProfile MissingProfile() {
  static const auto* missing = new KeptProfile{std::make_shared<ProfileText>(std::string_view()), false};
  return *missing;
}

// Reads the file under a shared lock, or takes the text this process kept from an
// earlier read of the same, unchanged file. A file that does not exist (or cannot be
// read) reads as empty; `found` tells which, for the last-error code.
KeptProfile LoadProfile(LPCWSTR fileName) {
  const std::u16string name = ProfileName(fileName);
  const unsigned codePage = AnsiCodePage();
  const bool keep = IsFullName(name);
  std::u16string key;
  KeptProfile recent;
  if (keep) {
    key = Upcase(name);
    if (KeptProfile kept = FindKeptProfile(key, codePage, &recent); kept.text) return kept;
  }
  ProfileFile file;
  if (ResolveProfileName(name, file) != ERROR_SUCCESS) return MissingProfile();
  // The mapping put the watches on the way in place; the mark is taken before the read
  // (and, for a missing file, before the look at its nearest folder).
  const WatchMark mark = keep ? WatchHostPath(file.host) : WatchMark{};
  std::string bytes;
  HostPathInfo state;
  DWORD err;
  {
    HostFileLock lock;
    if (lock.Acquire(file.lockPath, false) != ERROR_SUCCESS) return MissingProfile();
    err = ReadHostFile(file.host, bytes, state);
  }
  if (err == ERROR_SUCCESS) {
    // A text kept from a read of these very bytes, made while the file was still new,
    // is their parse: only the parse is spared, the file was read as ever.
    // The same for the text this process wrote as these bytes: no parse either.
    KeptProfile read;
    if (recent.text && recent.found && recent.text->IsParseOf(bytes)) {
      read = std::move(recent);
    } else if (auto written = keep ? FindWrittenProfile(key, codePage, bytes) : nullptr) {
      read = KeptProfile{std::move(written), true};
    } else {
      read = KeptProfile{std::make_shared<ProfileText>(bytes), true};
    }
    if (keep) KeepProfile(key, codePage, file.host, state, mark, read);
    return read;
  }
  if (keep && err == ERROR_FILE_NOT_FOUND) {
    // The nearest folder on the way that exists stands for the missing file; the name is
    // looked up once more after its state was taken, so a file made in another case
    // just before is not missed.
    std::string folder = file.host;
    HostPathInfo folderState;
    bool stated = false;
    while (!stated && folder.size() > 1) {
      folder.resize(folder.rfind('/'));
      stated = StatHostPath(folder, folderState);
    }
    ProfileFile again;
    if (stated && folderState.folder && ResolveProfileName(name, again) == ERROR_SUCCESS && !again.exists &&
        again.host == file.host) {
      KeptProfile missing = MissingProfile();
      missing.folderMissing = folder.size() < file.host.rfind('/');
      KeepProfile(key, codePage, std::move(folder), folderState, mark, std::move(missing));
    }
  }
  return MissingProfile();
}

// Runs `edit` on the file's text under the exclusive lock and writes the text back when it
// changed. A missing file is created only when there is something to write.
BOOL EditProfile(LPCWSTR fileName, const std::function<bool(ProfileText&)>& edit,
                 const char* function = __builtin_FUNCTION()) {
  auto fail = [function](DWORD error) {
    SetCallError(error, function);
    return FALSE;
  };
  // A file whose folder is missing can be neither read nor made: the write fails before
  // it takes the lock. A read that found the folder missing and kept that answer (its
  // nearest folder still stands as it was) saves the walk of the path.
  const std::u16string name = ProfileName(fileName);
  if (IsFullName(name))
    if (const KeptProfile kept = FindKeptProfile(Upcase(name), AnsiCodePage()); kept.text && kept.folderMissing)
      return fail(ERROR_PATH_NOT_FOUND);
  ProfileFile file;
  if (DWORD err = ResolveProfileName(name, file); err != ERROR_SUCCESS) return fail(err);
  if (!file.exists && !IsHostFolder(file.host.substr(0, file.host.rfind('/')))) return fail(ERROR_PATH_NOT_FOUND);
  HostFileLock lock;
  if (DWORD err = lock.Acquire(file.lockPath, true); err != ERROR_SUCCESS) return fail(err);
  HostPathInfo st;
  if (StatHostPath(file.host, st) && (st.folder || IsReadOnlyFile(file.host))) return fail(ERROR_ACCESS_DENIED);
  std::string bytes;
  DWORD err = ReadHostFile(file.host, bytes);
  if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return fail(err);
  // The text this process wrote last, when the file still holds its bytes: no parse.
  const bool keep = IsFullName(name);
  const std::u16string key = keep ? Upcase(name) : std::u16string();
  const unsigned codePage = AnsiCodePage();
  std::shared_ptr<ProfileText> text = keep ? TakeWrittenProfile(key, codePage, bytes) : nullptr;
  if (!text) text = std::make_shared<ProfileText>(bytes);
  if (!edit(*text)) {
    if (keep) KeepWrittenProfile(key, codePage, std::move(bytes), std::move(text));
    return TRUE;
  }
  std::string written = text->Bytes();
  if (err = ReplaceHostFile(file.host, written); err != ERROR_SUCCESS) return fail(err);
  if (keep) KeepWrittenProfile(key, codePage, std::move(written), std::move(text));
  return TRUE;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// Names and values that would read back as something else (a line break splits the line, a
// ']' ends a section name early, a key with '=' or starting like a header or a comment turns
// into another line).
// ZUNT-DEPARTURE: Windows writes them and later reads back something else; here the write
// is refused with ERROR_INVALID_PARAMETER and the file is left as it was.
bool IsWritableSection(std::u16string_view s) {
  return !HasLineBreak(s) && s.find(u']') == std::u16string_view::npos;
}
bool IsWritableKey(std::u16string_view s) {
  std::u16string_view t = TrimBlanks(s);
  return !HasLineBreak(s) && t.find(u'=') == std::u16string_view::npos &&
         (t.empty() || (t.front() != u'[' && t.front() != u';'));
}
bool IsWritableSectionLine(std::u16string_view s) {
  std::u16string_view t = TrimBlanks(s);
  return !HasLineBreak(s) && (t.empty() || t.front() != u'[');
}

// One write of WritePrivateProfileStringW: a section, and a key and value it can keep.
bool IsWritableEntry(const ZUNT_PROFILE_WRITE& w) {
  return w.lpAppName && IsWritableSection(WideView(w.lpAppName)) &&
         (!w.lpKeyName || IsWritableKey(WideView(w.lpKeyName))) && (!w.lpString || !HasLineBreak(WideView(w.lpString)));
}

// Applies one checked write; true when the text changed.
bool ApplyEntry(ProfileText& text, const ZUNT_PROFILE_WRITE& w) {
  const std::u16string_view section = WideView(w.lpAppName);
  if (!w.lpKeyName) return text.DeleteSection(section);
  if (!w.lpString) return text.DeleteKey(section, WideView(w.lpKeyName));
  return text.SetValue(section, WideView(w.lpKeyName), WideView(w.lpString));
}

// Copies a string, cut to the buffer: the length copied, nSize - 1 when cut.
DWORD CopyString(std::u16string_view text, LPWSTR buffer, DWORD size, const char* function = __builtin_FUNCTION()) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n) std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  if (n < text.size()) SetCallError(ERROR_MORE_DATA, function);
  return static_cast<DWORD>(n);
}

// Copies strings as "a\0b\0\0". When they do not fit, the last one that starts is cut and
// the buffer still ends with two zeros; the result is then nSize - 2.
template <typename Text>
DWORD CopyList(const std::vector<Text>& items, LPWSTR buffer, DWORD size,
               const char* function = __builtin_FUNCTION()) {
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  size_t pos = 0;
  for (const auto& item : items) {
    if (item.empty()) continue;  // an empty name would end the list early
    if (pos + item.size() + 2 > size) {
      // A whole earlier name can leave the position at the last slot, with no room at all.
      size_t room = pos < size - 2 ? size - 2 - pos : 0;
      if (room) std::memcpy(buffer + pos, item.data(), room * sizeof(WCHAR));
      buffer[size - 2] = 0;
      buffer[size - 1] = 0;
      SetCallError(ERROR_MORE_DATA, function);
      return size - 2;
    }
    std::memcpy(buffer + pos, item.data(), item.size() * sizeof(WCHAR));
    pos += item.size();
    buffer[pos++] = 0;
  }
  buffer[pos] = 0;
  if (pos == 0) buffer[1] = 0;
  return static_cast<DWORD>(pos);
}

// Windows' string-to-integer conversion with base 0: leading blanks, a sign, then "0x" hex,
// "0o" octal, "0b" binary or decimal digits up to the first character that is not one;
// no digits give 0, and the value wraps at 32 bits.
UINT ParseProfileInt(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  UINT base = 10;
  if (i + 1 < s.size() && s[i] == u'0') {
    if (s[i + 1] == u'x') base = 16;
    else if (s[i + 1] == u'o') base = 8;
    else if (s[i + 1] == u'b') base = 2;
    if (base != 10) i += 2;
  }
  UINT value = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    UINT digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

}  // namespace
}  // namespace zunt::win::profile

using namespace zunt::win;
using namespace zunt::win::profile;

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  const auto loaded = LoadProfile(lpFileName);
  const ProfileText& text = *loaded.text;
  const bool found = loaded.found;
  SetCallError(found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  if (!lpAppName) return CopyList(text.SectionNames(), lpReturnedString, nSize);
  if (!lpKeyName) {
    std::vector<std::u16string_view> names;  // into the text, which `loaded` holds
    text.KeyNames(WideView(lpAppName), names);
    return CopyList(names, lpReturnedString, nSize);
  }
  std::u16string value;
  if (text.FindValueOnce(WideView(lpAppName), WideView(lpKeyName), value))
    return CopyString(value, lpReturnedString, nSize);
  if (found) SetCallError(ERROR_FILE_NOT_FOUND);
  // The default loses its trailing blanks.
  std::u16string_view fallback = WideView(lpDefault);
  while (!fallback.empty() && fallback.back() == u' ') fallback.remove_suffix(1);
  return CopyString(fallback, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  const auto loaded = LoadProfile(lpFileName);
  const ProfileText& text = *loaded.text;
  std::u16string value;
  // A missing key and an empty value both give the default.
  if (!text.FindValueOnce(WideView(lpAppName), WideView(lpKeyName), value) || value.empty())
    return static_cast<UINT>(nDefault);
  return ParseProfileInt(value);
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                       LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  if (!lpAppName) {
    lpReturnedString[0] = 0;
    SetCallError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto loaded = LoadProfile(lpFileName);
  const ProfileText& text = *loaded.text;
  const bool found = loaded.found;
  SetCallError(found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  std::vector<std::u16string_view> lines;
  std::u16string pool;  // the lines of a straight read stand here, not in the text
  text.SectionLinesOnce(WideView(lpAppName), lines, pool);
  return CopyList(lines, lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpszReturnBuffer || nSize == 0) return 0;
  const auto loaded = LoadProfile(lpFileName);
  const ProfileText& text = *loaded.text;
  const bool found = loaded.found;
  SetCallError(found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return CopyList(text.SectionNames(), lpszReturnBuffer, nSize);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                       LPCWSTR lpFileName) {
  // All three null asks to flush the cached copy of the file; writes here go to the file
  // at once (kept texts are only ever read), and Windows reports the flush as FALSE.
  if (!lpAppName && !lpKeyName && !lpString) return FALSE;
  const ZUNT_PROFILE_WRITE write{lpAppName, lpKeyName, lpString};
  if (!IsWritableEntry(write)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EditProfile(lpFileName, [&](ProfileText& text) { return ApplyEntry(text, write); });
}

// ZUNT-DEPARTURE: Windows has no call that makes several profile writes as one; the
// driver's passes that store a score of keys use it so a large file is rewritten once.
BOOL WINAPI ZuntWritePrivateProfileStrings(const ZUNT_PROFILE_WRITE* writes, DWORD count, LPCWSTR lpFileName) {
  if (count == 0) return TRUE;
  if (!writes) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i)
    if (!IsWritableEntry(writes[i])) {
      SetCallError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  return EditProfile(lpFileName, [&](ProfileText& text) {
    bool changed = false;
    for (DWORD i = 0; i < count; ++i) changed = ApplyEntry(text, writes[i]) || changed;
    return changed;
  });
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName && !lpString) return FALSE;  // a flush, as above
  std::u16string_view section = WideView(lpAppName);
  std::vector<std::u16string_view> lines;
  bool valid = lpAppName && IsWritableSection(section);
  for (LPCWSTR p = lpString; valid && p && *p; p += lines.back().size() + 1) {
    lines.push_back(WideView(p));
    valid = IsWritableSectionLine(lines.back());
  }
  if (!valid) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EditProfile(lpFileName, [&](ProfileText& text) {
    if (!lpString) return text.DeleteSection(section);
    return text.ReplaceSection(section, lines);
  });
}

// ZUNT-DEPARTURE: Windows has no call that exposes the profile calls' file lock; the
// stand-in's own INI lock is handed to writers that replace an INI file whole.
void* WINAPI ZuntLockProfileFile(LPCWSTR lpFileName) {
  using namespace zunt::win;
  using namespace zunt::win::profile;
  if (!lpFileName) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ProfileFile file;
  if (DWORD err = ResolveProfileFile(lpFileName, file); err != ERROR_SUCCESS) {
    SetCallError(err);
    return nullptr;
  }
  auto lock = std::make_unique<HostFileLock>();
  if (DWORD err = lock->Acquire(file.lockPath, true); err != ERROR_SUCCESS) {
    SetCallError(err);
    return nullptr;
  }
  return lock.release();
}

void WINAPI ZuntUnlockProfileFile(void* lock) { delete static_cast<zunt::win::HostFileLock*>(lock); }
