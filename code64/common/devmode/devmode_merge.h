// Bringing a context's device-mode record up to date with the device mode a caller hands
// in: what the caller's device mode says is taken, what belongs to the driver's own
// situation (environment flags, notice bits, locks) is kept, the public fields are
// reconciled with the options, and everything derived from the result is rebuilt.
#pragma once
#include "devmode/devmode_copy.h"
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// MergeFlags: the low bits are the DocumentProperties mode bits, the high bits name the
// caller. The merge leaves the whole word in the work area's mergeFlags.
inline constexpr std::uint32_t kMergeInPrompt = 0x4;               // DM_IN_PROMPT
inline constexpr std::uint32_t kMergeInBuffer = 0x8;               // DM_IN_BUFFER
inline constexpr std::uint32_t kMergePdevCreation = 0x10000;       // the lock print method is not kept
inline constexpr std::uint32_t kMergeStartDoc = 0x20000;           // the image-form job reset
inline constexpr std::uint32_t kMergeSettingsLockModule = 0x80000;
inline constexpr std::uint32_t kMergeServiceApi = 0x200000;
inline constexpr std::uint32_t kMergeKeepNotices = 0x400000;       // the notice bits survive
inline constexpr std::uint32_t kMergeCapabilities = 0x1000000;
inline constexpr std::uint32_t kMergeDocumentProperties = 0x2000000;
inline constexpr std::uint32_t kMergeDeviceSheet = 0x4000000;
inline constexpr std::uint32_t kMergeQueryPrint = 0x8000000;
inline constexpr std::uint32_t kMergeSettingsFile = 0x10000000;
inline constexpr std::uint32_t kMergeWithoutSheet = 0x20000000;
inline constexpr std::uint32_t kMergeCommonBlockApplied = 0x40000000;
// The callers whose merge applies the lock data of a connection, reloads the stored
// section-1 items, and runs every item's actions.
inline constexpr std::uint32_t kMergeConnectionLockCallers = 0x0C220004;
inline constexpr std::uint32_t kMergeStoredItemCallers = 0x0C220004;
inline constexpr std::uint32_t kMergeItemActionCallers = 0x1D220004;

// The flag words the entry points pass.
inline constexpr std::uint32_t kMergeFlagsPdevCreation = kMergePdevCreation | kMergeInBuffer;  // 0x10008
inline constexpr std::uint32_t kMergeFlagsStartDoc = kMergeStartDoc | kMergeInBuffer;          // 0x20008

// Module event 52: the merge is about to finish (data: a 64-bit copy of the flags).
inline constexpr std::uint32_t kEventMergeFinishing = 52;
// The job-control kinds the document property sheets fetch.
inline constexpr std::uint32_t kMergeJobValueKinds = 14495;

// Merges `incoming` (or, when null, the context's own record) into the context's record.
// Nothing happens, not even to mergeFlags, when `flags` has neither 0x8 nor 0x2000000.
// `length` is the number of bytes behind `incoming` when the caller knows it; a device
// mode that cannot be read (see DmIsReadableDevmode) contributes nothing, and the merge
// works on the context's own record. 1, or 0 without a context and record or when memory
// runs out (nothing but mergeFlags and wdmCtrlWorkPrompt changed then).
int DmMergeDevmode(DriverContext* ctx, const DEVMODEW* incoming, std::uint32_t flags,
                   std::size_t length = kDmLengthUnknown);


// The header words the driver owns in a context's record: the signature, dmSize,
// dmDriverExtra, the private size and the section starts. Whatever was copied into the
// record, these are the driver's own afterwards.
void DmRestoreOwnHeaderWords(DevmodeRecord* record);
