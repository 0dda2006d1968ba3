// The model's numbers and file names (ModelConstants), the list of driver names the
// model is sold under, and the language table. Each context holds its own copy of the
// constants; the lists are shared and read-only.
#pragma once
#include "base/wintypes.h"

#include <cstdint>

// One driver name of the model family, with its feature mask (0 for every model here).
struct ModelListEntry {
    const WCHAR* driverName;
    std::int16_t word0;
    std::int16_t word1;
    std::int16_t word2;
    std::uint32_t featureMask;
};
static_assert(sizeof(ModelListEntry) == 24);

struct ModelList {
    std::int64_t count;
    const ModelListEntry* rows;
};

// 65 slots of 64 bits: numbers, or pointers to UTF-16 texts, or (slot 64) the model list.
struct ModelConstants {
    std::uint64_t slot[65];
};
static_assert(sizeof(ModelConstants) == 65 * 8);

enum ModelSlot : int {
    kModelSettingsIniName = 2,
    kModelDefaultDriverName = 49,
    kModelIniName = 51,
    kModelInstallIniName = 63,
    kModelListSlot = 64,
};

inline constexpr int kModelListCount = 11;

// One language: the value of zdmLanguageID, the LANGID parts and the two-letter code
// that names language sections and resource files. The table ends with id -1.
struct LanguageRow {
    std::int16_t languageId;
    std::uint16_t primaryLangId;
    std::uint16_t subLanguage;
    std::uint16_t pad;
    const WCHAR* code;
};
static_assert(sizeof(LanguageRow) == 16);

const ModelConstants& CtxGetModelConstants();
const ModelList& CtxGetModelList();
const LanguageRow* ItmGetLanguageTable();

// A text slot of a constants record (null for a number slot read as text is the
// caller's mistake: only the slots named above hold texts).
inline const WCHAR* ModelText(const ModelConstants& model, int slot) {
    return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(model.slot[slot]));
}
