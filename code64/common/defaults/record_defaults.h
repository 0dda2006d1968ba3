// The device-mode record of a new context: the printer's stored device mode adopted, or
// every item filled with its default; the private header; the environment flags.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// A new record (free with SysFreeMemory), or null without a context or memory. `kind`
// is the creation mode (0 full, 1-3 device mode only; 3 never adopts the stored device
// mode of another version). While it runs the new record is the context's record; the
// previous record pointer is back when it returns.
DevmodeRecord* DmBuildDefaultDevmode(DriverContext* ctx, std::uint16_t kind);
// Default initialisation of the context's current record, all sections.
void DmInitDefaults(DriverContext* ctx);
// Header and every item from its option default.
void ItmItemsFromOptionDefaults(DriverContext* ctx);
// The work-section items from their option defaults, then the driver version text.
void ItmSection3FromOptionDefaults(DriverContext* ctx);
// wdmDriverVersion := the model's driver version text.
void ItmSetDriverVersionText(DriverContext* ctx);
void DmInitEnvironmentFlags(DriverContext* ctx);
// The printer's stored device mode over the stored section when it matches the record
// exactly (sizes, driver version, model and private version).
void DmTakePrinterDefault(DriverContext* ctx);
// Signature, flag word 0, model word, private size and version, then the section starts.
void DmWritePrivateHeader(DevmodeRecord* record, DriverContext* ctx);
// Section starts 0, 1236, 6500.
void DmRefreshHeaderSizes(DevmodeRecord* record);

// The printer's stored device mode (PRINTER_INFO_2 pDevMode) over the start of the
// context's record, when it has the driver's sizes and a known public version. Then
// whether it is this model's (size, model code, variant; the version may differ).
bool PrnTakePrinterDevmode(DriverContext* ctx);
bool PrnCopyPrinterDevmode(DriverContext* ctx);
bool PrnHasPrinterDevmode(HANDLE hPrinter);
