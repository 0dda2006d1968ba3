// Copying a device mode into another one's layout: the public part as far as both sizes
// reach, then the private part behind it, and the conversion between the public versions
// that DrvConvertDevMode asks for.
//
// A device mode handed in from elsewhere is read only after one check (DmIsReadableDevmode):
// its dmSize and dmDriverExtra drive every copy length.
#pragma once
#include "zunt/devmode/devmode_record.h"

#include "winspool.h"

#include <cstddef>
#include <cstdint>

// A caller that does not know how many bytes stand behind a device mode passes this.
inline constexpr std::size_t kDmLengthUnknown = static_cast<std::size_t>(-1);
// dmDeviceName and the four header words: what every device mode must hold.
inline constexpr std::size_t kDmHeaderWordsSize = offsetof(DEVMODEW, dmFields);
static_assert(kDmHeaderWordsSize == 72);

// Conversion modes of DrvConvertDevMode.
inline constexpr std::uint32_t kDmConvert = 1;           // CDM_CONVERT
inline constexpr std::uint32_t kDmConvert351 = 2;        // CDM_CONVERT351
inline constexpr std::uint32_t kDmDriverDefault = 4;     // CDM_DRIVER_DEFAULT
// The public versions by size, and the driver version that a 3.51 device mode names.
inline constexpr std::uint16_t kDmSpecVersion351 = 0x320;
inline constexpr std::uint16_t kDmDriverVersion351 = 0x350;
inline constexpr std::uint16_t kDmPublicSize351 = 188;

// True when the device mode's dmSize covers the header words and not more than the
// public part this driver knows (72-220 bytes), and, with a known length, when dmSize +
// dmDriverExtra stays within it. False for null.
bool DmIsReadableDevmode(const DEVMODEW* devmode, std::size_t length = kDmLengthUnknown);

// Copies `source` into the layout of `target`: the first min(dmSize) bytes (the target
// keeping its dmDriverVersion, dmSize and dmDriverExtra and taking its own public
// version), then min(dmDriverExtra) private bytes; a whole private part gets the section
// starts of its own header rewritten. Only 220-byte and 3.51 (0x320) sources are taken.
// Bytes copied, or -1 when refused (nothing written then).
std::int32_t DmCopyDevmodeCore(const DEVMODEW* source, DEVMODEW* target, std::size_t sourceLength = kDmLengthUnknown);

// The merge's copy: a 3.51 source goes through the core; any other copies its public
// part, then its private part only when that has the driver's private size and the
// target's dmDriverVersion. Bytes copied, or -1 when refused: a refused private part
// leaves the public part copied, an unreadable source or target leaves the target as it
// was.
std::int32_t DmCopyDevmode(const DEVMODEW* source, DEVMODEW* target, std::size_t sourceLength = kDmLengthUnknown);

// The copy after the printer-properties sheet (interface library): into a target laid out
// as the smaller of the source's and the limit's sizes, or, without a limit, the source's
// bytes whole. `capacity` is the number of bytes the target holds; a layout that does not
// fit is refused. 1 copied, 0 the core refused, -1 refused before anything was written.
std::int32_t DmCopyDevmodeLimited(const DEVMODEW* source, const DEVMODEW* limit, DEVMODEW* target,
                                  std::size_t capacity);

// The core of DrvConvertDevMode (interface library). 1 converted; 2 the caller builds the
// driver's default device mode into the output (CDM_DRIVER_DEFAULT), or, for an unknown
// mode, nothing was done and no error is set; 0 failure with the thread's last error:
// ERROR_INVALID_PARAMETER (no size pointer, a failed CDM_CONVERT or CDM_CONVERT351 copy,
// *size then unchanged) or ERROR_INSUFFICIENT_BUFFER with the needed size in *size.
// The printer name is not used here.
std::int32_t DmConvertDevModeCore(const WCHAR* printerName, const DEVMODEW* input, DEVMODEW* output,
                                  std::int32_t* size, std::uint32_t mode);

// The section starts (0, 1236, 6500) into the header of the private part that starts
// `at` bytes into `devmode`: only when that private part of `extra` bytes holds them.
void DmRefreshSectionStartsAt(void* devmode, std::size_t at, std::size_t extra);
