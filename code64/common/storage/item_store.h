// The printer-data item store: the items that belong to the printer rather than to a
// document, kept by the item table's storage kind either in the printer's printer data
// (kind 1, value name = storage name) or in the settings INI (kind 2, key = storage
// name, section = storage section or the printer name). Loads and saves run item by
// item under the settings lock, in the form the item's value type gives.
#pragma once
#include "context/feature_modules.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

class FastIniCursor;

// Load modes: plain, member-key mode, and the print server's values instead of the
// local printer's (with a server state).
inline constexpr std::uint32_t kPrnLoadPlain = 0;
inline constexpr std::uint32_t kPrnLoadMemberKeys = 2;
inline constexpr std::uint32_t kPrnLoadFromServer = 0x10;
// Save flags: force (write unchanged values too), then one of the selections.
inline constexpr std::uint32_t kPrnSaveForce = 0x80000000u;
inline constexpr std::uint32_t kPrnSaveListedInternal = 1;
inline constexpr std::uint32_t kPrnSaveMemberKeys = 2;
inline constexpr std::uint32_t kPrnSaveCustomFuncs = 4;


// At context creation: every section and the font lists, then the device-information
// cache (moved into printer data once, where this caller may write it). 1.
int PrnLoadStartupItems(DriverContext* ctx);
// set -1 every section and the font lists; 1 sections 3 then 1; 2 section 2 and the
// font lists; any other value nothing. 1.
int PrnLoadItemSections(HANDLE hPrinter, std::int32_t set, DriverContext* ctx);
int PrnLoadItems(HANDLE hPrinter, DriverContext* ctx, std::int32_t section, std::uint32_t mode);
// section -1 for all; serverState is handed to the print-server copy (mode 0x10). 1.
int PrnLoadItemsEx(HANDLE hPrinter, DriverContext* ctx, std::int32_t section, std::uint32_t mode,
                   void* serverState);
// Writes every item it can; 1 when every write succeeded, 0 when any failed.
int PrnSaveItems(HANDLE hPrinter, DriverContext* ctx, std::int32_t section, std::uint32_t flags);
int PrnSaveSections3And1(HANDLE hPrinter, DriverContext* ctx);
int PrnSaveItemsAndFonts(HANDLE hPrinter, DriverContext* ctx);
int PrnSaveSection2AndFonts(HANDLE hPrinter, DriverContext* ctx);

// Groups of bit items kept as one value: the first item's descriptor takes the group
// name and value type for the one access. Store 2 is printer data, 1 and 3 the settings
// INI. A missing group value is made once from the single values (which stay).
int PrnLoadGroupedItems(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* first, std::uint32_t store,
                        std::uint32_t groupType, const WCHAR* groupName, std::uint16_t firstId,
                        std::uint16_t lastId);
int PrnSaveGroupedItems(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* first, std::uint32_t store,
                        std::uint32_t groupType, const WCHAR* groupName);

// One item. Reads: 1 read (or nothing to read), 0 missing or failed. Writes: 1 written
// (or nothing to write), 0 failed.
int PrnReadItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, std::uint32_t mode, void* serverState);
// From the settings INI file, or from an in-memory section image read through `image`
// (FastIniGetString, resuming at its position). 1 found (or nothing to read), 0 not found.
int IniReadItem(DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath, FastIniCursor* image = nullptr);
int PrnWriteItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath);
int PrnWriteItemData(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item);
// Into the settings INI file, or appended to an in-memory section block of
// kFastIniBlockCapacity bytes (FastIniAppendKey, *blockLength bytes used).
int WriteItemToIni(void* ignored, DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath,
                   char* block = nullptr, std::uint32_t* blockLength = nullptr);
// The same as PrnReadItem (mode 0) / PrnWriteItemData under the item's member key; 0
// without a descriptor or member key.
int PrnReadItemByMemberName(HANDLE hPrinter, DriverContext* ctx, const ItemDescriptor* item);
int PrnWriteItemByMemberName(HANDLE hPrinter, DriverContext* ctx, const ItemDescriptor* item);

// Internal items that settings files also list: 10001-10434 outside exclusion list 5.
bool PrnIsListedInternalItem(std::uint32_t id);
