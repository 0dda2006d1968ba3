// The default keys of a printer's section in the settings INI: the merge and path keys
// seeded from the model INI, the preset-refresh marker and the names of the default and
// batch-install settings files; and the model's package default file.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// One row of the key table: a key of the printer's section and its kind (0 seeded from
// the model INI, 1 the model's default settings file, 2 the preset-refresh marker, 3 and 4
// the batch-install default settings file).
struct DefaultKeyRow {
    const char16_t* key;
    std::int32_t kind;
};
inline constexpr std::size_t kDefaultKeyRows = 22;
// The rows in table order, ended by a row with a null key.
const DefaultKeyRow* InstGetDefaultKeyTable();

// Modes of InstCopyDefaultKeys.
inline constexpr std::int32_t kDefaultKeysSeed = 0;
inline constexpr std::int32_t kDefaultKeysDefaultFile = 1;
inline constexpr std::int32_t kDefaultKeysReload = 2;
inline constexpr std::int32_t kDefaultKeysBatchFile = 3;
inline constexpr std::int32_t kDefaultKeysDeleteBatchFile = 4;

// Writes the default keys into the printer's section of the context's settings INI.
// Seed (0): each kind-0 key takes the model INI's value of the language section ("2k"
// or "nt" appended to the two path keys, by the Windows version), "PresetRefresh" the
// printer data's marker, then the items of device-mode sections 3 and 1 are stored.
// Reload (2): as seed, but only keys whose model value is empty are written (empty), and
// "PresetRefresh" becomes "1". 1: `value` under "DefaultZst". 3: `value` under
// "DefaultZst" and "BatchInstZst"; 4 deletes both. Other modes do nothing. 1, or 0 when
// the settings INI path, the printer name, the language code or (mode 1) the value is
// missing.
int InstCopyDefaultKeys(DriverContext* ctx, std::int32_t mode, const WCHAR* value);
// InstCopyDefaultKeys in reload mode, as the user-list reload runs it.
int UlistCopyDefaultKeys(DriverContext* ctx);

// "DefaultZst" of the model INI's language section into `out` (260 characters): 1 when a
// value was read; 0 (out empty) when the model INI's path is not absolute or names none.
int InstReadModelDefaultZst(WCHAR* out, DriverContext* ctx);
