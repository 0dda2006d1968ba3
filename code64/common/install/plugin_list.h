// The plug-in list: plug-ins of one kind from the maker's registry key and from
// ZUNTPLUG.ini in the driver directory. The graphics library asks it for its output
// filters (kind "iZUNTFilter").
#pragma once

#include <cstdint>

struct PluginEntry {
  char* id;
  char* name;
  char* path;  // the full path of the plug-in library
  std::int32_t forceRaw;
  std::int32_t perPrinter;
};

struct PluginList {
  std::uint32_t count;
  PluginEntry** entries;
};

// A list of 8-bit strings, such as the filter file list.
struct IdList {
  std::uint32_t count;
  char** items;
};

// A new list of the plug-ins of `kind`, or null when there are none, a string is null
// or memory runs out.
PluginList* ListPlugins(const char* kind, const char* directory);
void PlugFreePluginList(PluginList* list);
void PlugFreeIdList(IdList* list);
