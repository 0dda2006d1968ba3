// Internal: the compiler of a module's resource script into its resources, in the byte
// layouts Windows gives them (dialog templates as DLGTEMPLATEEX, bitmaps as packed DIBs,
// icons and cursors as RT_ICON/RT_CURSOR images with their group directories).
#pragma once

#include "resources/winres.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::win::res {

// A type or a name: an id, or (id 0) a name kept in upper case.
struct ResourceId {
  WORD id = 0;
  std::u16string name;
  bool operator<(const ResourceId& o) const { return id != o.id ? id < o.id : name < o.name; }
  bool operator==(const ResourceId& o) const = default;
};

// A type or name argument of a Windows call: MAKEINTRESOURCE, "#123" or a string.
ResourceId IdOf(LPCWSTR text);

struct Resource {
  ResourceId type;
  ResourceId name;
  std::vector<BYTE> data;
};

struct ResourceSet {
  std::map<std::pair<ResourceId, ResourceId>, std::unique_ptr<Resource>> resources;
  // Why parts of the script were refused, one line each (for tests and the host program).
  std::vector<std::string> refused;
  const Resource* Find(const ResourceId& type, const ResourceId& name) const;
};

// The embedded picture files: "ZRF1", u32 total size, u32 count, then per file u32 name
// length, the name (UTF-8, as the script writes it), u32 data length, the data. False when
// anything lies outside `size` or past the stated total.
bool ParseFileArchive(std::span<const BYTE> archive, std::map<std::string, std::span<const BYTE>>& files);

ResourceSet CompileResourceScript(std::string_view script, const std::map<std::string, std::span<const BYTE>>& files);

// The value of a style expression: numbers and style names joined by '|', a name may
// follow "NOT " to clear its bits. False for an unknown name or a malformed number.
bool ParseStyle(std::string_view text, DWORD& style);

}  // namespace zunt::win::res
