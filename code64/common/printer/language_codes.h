// The language codes of a context: the two letters of the stored language id, of the
// driver's help file and of the printer's help-file name.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The two-letter code of the stored zdmLanguageID; "us" when the table has no such id.
const WCHAR* ResGetLanguageCode(DriverContext* ctx);
// The language of the driver's help file (two letters before its extension): id 1 and
// "us" when there is no help file or the letters are not a known code.
std::uint16_t ResGetHelpFileLanguageId(DriverContext* ctx);
const WCHAR* ResGetHelpFileLanguageCode(DriverContext* ctx);
// The same from the printer data "HelpFileName".
std::uint16_t ResGetPrinterHelpLanguageId(DriverContext* ctx);
const WCHAR* ResGetPrinterHelpLanguageCode(DriverContext* ctx);
// The language id of a file name's code (1 when unknown), and the code of an id.
std::uint16_t ResLanguageIdOfFileName(const WCHAR* fileName);
const WCHAR* ResLanguageCodeOfId(std::int32_t languageId);
// The Windows primary language (low byte) of a driver language id, and its sublanguage
// into `sub` (0 first, then the row's when it has one). 0 for an unknown id.
std::uint8_t ResGetLangIds(std::uint8_t id, std::uint16_t* sub);
std::uint8_t ResGetPrimaryLangId(std::uint8_t id);
