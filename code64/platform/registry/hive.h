// Internal: one registry hive in memory (a tree of keys with their values) and its text
// form on disk.
//
// Hive file format (8-bit text, one record a line, LF ended):
//   ZUNT-REGISTRY 1
//   K <last write, FILETIME as decimal> <key path>
//   V <type as decimal> <value name> <data as hex bytes>
// Keys come parent first, the root key with an empty path; the V lines after a K line are
// that key's values in creation order. Names keep printable ASCII except '%' and '\' as they
// are; every other UTF-16 unit is written as %XXXX, so any name survives unchanged. Path
// components are joined with '\'.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::win::registry {

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::string data;  // the bytes as set
};

struct Key {
  std::u16string name;     // case as created
  uint64_t lastWrite = 0;  // FILETIME
  // Subkeys by upper-cased name: the order RegEnumKeyExW gives, names compared as Windows does.
  std::map<std::u16string, std::unique_ptr<Key>> subkeys;
  std::vector<Value> values;  // creation order, as RegEnumValueW gives them

  Key* FindSubkey(std::u16string_view name) const;
  Value* FindValue(std::u16string_view name);
  const Value* FindValue(std::u16string_view name) const;
  // Adds a subkey with the case given (the caller checks it is not there yet).
  Key* AddSubkey(std::u16string_view name, uint64_t now);
  void RemoveSubkey(std::u16string_view name);
  bool RemoveValue(std::u16string_view name);
};

// The key at `path` below `root`, or null.
Key* FindKey(Key& root, const std::vector<std::u16string>& path);

// Current time as a FILETIME value.
uint64_t FileTimeNow();

std::string SerializeHive(const Key& root);
// False when the text is not a hive file (the caller reports ERROR_BADDB and leaves the file
// alone).
bool ParseHive(std::string_view text, Key& root);

}  // namespace zunt::win::registry
