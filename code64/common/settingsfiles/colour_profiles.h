// Colour-matching profiles: the user's list of ICC profiles under display names, kept in
// the language section of the settings INI ("CmmCount", "CmmDefault", "CmmMax") with one
// section "ColorMatching<k><language>" per entry, shared by every printer on the same
// settings INI and language. An item that chooses a profile stores 200 + k for entry k;
// the option value of entry k is 565 + k. The entry dialogs' name and file fields are
// the working copy every list operation goes through.
//
// This is the part of the colour module that works on settings alone, shared by the
// interface library's hooks and the table of the libraries without pages.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kUcfProfileStoredBase = 200, kUcfProfileOptionBase = 565,
                               kUcfProfileOptionLast = 580;
inline constexpr std::uint16_t kUcfProfilePage = 4010, kUcfProfileEntryPage = 4011, kUcfProfileBox = 2256,
                               kUcfProfileNameField = 2823, kUcfProfileFileField = 2825;

std::int32_t UcfGetProfileCount(DriverContext* ctx);
void UcfSetProfileCount(DriverContext* ctx, std::int32_t n);
std::int32_t UcfGetProfileDefaultCount(DriverContext* ctx);
std::int32_t UcfGetProfileMax(DriverContext* ctx);

// The name field of the entry dialogs (found through page 4011), null without it; the
// file field's item (wdmColorProfilePath when the page has none).
const ControlRecord* UcfGetProfileNameControl(DriverContext* ctx);
ItemDescriptor* UcfGetProfileFileItem(DriverContext* ctx);

// k past the list loads entry 0; k below 0 empties both fields.
void UcfLoadProfileEntry(DriverContext* ctx, std::int32_t k);
// Only for 0 <= k < "CmmCount".
void UcfStoreProfileEntry(DriverContext* ctx, std::int32_t k);
// The later entries move down one place and "CmmCount" drops by one; the former last
// entry's section stays in the file.
void UcfDeleteProfileEntry(DriverContext* ctx, std::int32_t k);

// The entry the item's stored value selects, or -1.
std::int32_t UcfProfileIndexOfItem(DriverContext* ctx, std::uint16_t item);
// The same for the profile box of page 4010 (-1 without it).
std::int32_t UcfSelectedProfileIndex(DriverContext* ctx);

// 1 when the file's header is that of an RGB output-device profile for the maker's own
// colour management module: signatures at offsets 4, 12, 16, 36 and 48.
int UcfIsColourProfile(const WCHAR* path);

// Notes the colour-matching choice the adjustment object edits (zdmAdjustMode 0: item
// 133; else the object's 961, 962 or 963) in the work area, so a cancelled sub-dialog can
// put it back.
void UcfNoteColourMatching(DriverContext* ctx);

// What the list numbers do on pages; the libraries without pages pass none.
struct UcfProfilePageCalls {
    void (*listFull)(DriverContext* ctx);                   // warning 10079
    void (*selectEntry)(DriverContext* ctx, std::int32_t k);  // the box's entry k, or its first
    void (*refreshPage)(DriverContext* ctx);                // the current page
};
// Built-in functions 111-124 of the profile list; 1 for those, else 0.
std::int32_t UcfProfileListNotify(DriverContext* ctx, std::uint16_t code, const UcfProfilePageCalls* pages);

// Events 15 (the list's limits copied at installation), 16 (a profile value's label) and
// 36 (choices of profiles gone since a user quality was stored go back to its copy).
std::int32_t UcfColourSettingsEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);
// The module's judge-hook items 1292-1294 (profile box on a default entry, list full,
// file item a profile); 1295-1307 read 0.
std::int32_t UcfColourJudge(DriverContext* ctx, std::uint16_t item);
// The notify hook of the libraries without pages: 111-124 without warnings, selections or
// refreshes.
std::int32_t UcfColourUiLessNotify(DriverContext* ctx, std::uint16_t code, void* state);
