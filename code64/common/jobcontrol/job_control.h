// The job-control client of a driver context: the maker's job-control library holds the
// values that say who prints and how the device handles a job (user code, user ID,
// owner, document name, passwords, fax number and line, the printer login) outside the
// driver, for a job handle opened by printer name. The client binds the library from
// the printer's driver directory, opens a handle and moves values between the library
// and the items of the context's device mode; it also tells the library the driver's
// identity and display language. Its state is the work area's JobControlState.
//
// Kinds are chosen by mask bits (kJobValueKinds): 0x0700 the driver identity (kinds
// 256-258), 0x389E the job values without the user code, 0x389F with it.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint32_t kJcMaskUserCode = 0x0001;
inline constexpr std::uint32_t kJcMaskIdentity = 0x0700;
inline constexpr std::uint32_t kJcMaskJobValues = 0x389E;

// Binds the library (once bound, the entries are looked up and the version negotiated
// again) and opens a job handle for the printer when none is open. 0; the system error
// when it cannot be bound (nothing stays bound); the library's code when the open fails
// (the library stays bound).
std::int32_t JcOpen(DriverContext* ctx);
// Closes the job handle, gives the interface back and frees the library.
void JcClose(DriverContext* ctx);
// With an open handle, each masked kind in table order: its value from the library into
// its item (a kind the library holds no value of leaves the item as it is; a longer value
// is cut to the item) / the item's value to the library. Each kind by itself.
void JcReadValues(DriverContext* ctx, std::uint32_t kindMask);
void JcWriteValues(DriverContext* ctx, std::uint32_t kindMask);
// Each masked kind's item cleared (zdmTelLine to its description default, texts
// empty), then written.
void JcClearValues(DriverContext* ctx, std::uint32_t kindMask);
// Open, move the masked kinds (only when the open succeeded), close: the open's result.
// A fetch also clears the two provider user-code flags, unless the library could not be
// bound at all.
std::int32_t JcFetchValues(DriverContext* ctx, std::uint32_t kindMask);
std::int32_t JcPushValues(DriverContext* ctx, std::uint32_t kindMask);
// Clears the two provider user-code flags of the environment flags.
void JcResetProviderFlags(DriverContext* ctx);
// Deletes the library's value of one kind: its code, 0 without an open handle.
std::int32_t JcDeleteValue(DriverContext* ctx, std::uint32_t kind);
// With an open handle: the display language (zdmLanguageID) as the library's parameter 1.
void JcSendLanguage(DriverContext* ctx);
// Binds the library, opens a handle and releases both at once: whether both worked.
bool JcProbe(DriverContext* ctx);
// When the library cannot be reached, the printer's log code (when in use and not
// empty) becomes the user code and is pushed; in every case the driver identity is
// pushed.
void JcResyncIdentity(DriverContext* ctx);
