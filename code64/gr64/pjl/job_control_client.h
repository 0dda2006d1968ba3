// The job-control client at print time: at the start of a document the job's values
// (user code, owner, passwords, the authentication identity) are fetched from the
// maker's job-control library into the job's items, from which the job header puts them
// into PJL; the authentication password goes through the library's transforms first.
// The same step decides the job's device-information flag.
#pragma once

#include "zunt/api/job_control_interface.h"
#include "zunt/context/driver_context.h"

#include "windows.h"

#include <cstdint>

// The job's device-information flag: from printer data "BidiFlag" when the printer is a
// connection or the device cache holds no entry for it, else whether the cache is filled.
void BidiSetJobDeviceInfoFlag(DriverContext* ctx);

// Fetches the job values of the mask 0x389F; always 1.
int JcPrintOnStartDoc(DriverContext* ctx, HANDLE printer, DWORD jobId);
// Loads QARJC64.DLL from the printer's driver directory, takes both interfaces, checks
// that the job has a user, opens the printer and reads each masked kind into its item;
// everything is released before it returns. 1 when the values were read, else 0 (no
// item changed).
int JcPrintFetchJobValues(DriverContext* ctx, HANDLE printer, DWORD jobId, std::uint32_t kindMask);

// One value as text in the system code page: the two-step Get into a UTF-16 buffer of
// `size` bytes, converted into size / 2 bytes (always ending in a zero). 1 when the
// library has the value, else 0 (out unchanged).
int JcPrintReadValue(const JobControlInterface* table, void* handle, std::uint32_t kind, std::uint32_t size,
                     char* out);
// One value as UTF-16 into `out` (`size` bytes, its last character always 0): 0 on
// success, the library's code, or -1 when the value does not exist.
int JcPrintReadWideValue(const JobControlInterface* table, std::uint32_t kind, std::uint32_t size, WCHAR* out,
                         void* handle);
// The authentication password through the two transforms into `out` (257 bytes): 0 on
// success, else not 0 and `out` as it was.
int JcPrintTransformPassword(HANDLE printer, char* out, const JobControlTransformInterface* transform,
                             const JobControlInterface* table, void* handle);
// Printer data "AuthenticationSecureMode" could be read and has bit 0 set.
int JcIsSecureMode(HANDLE printer);
// Mode 2 only: hands the transform the user name and network key (selector 256). 0 or
// the failing code.
int JcPrintPrepareTransform(const JobControlTransformInterface* transform, void* transformHandle,
                            const JobControlInterface* table, void* handle);
// The two-call Transform: its output (at most `limit` bytes) into `out` followed by a
// zero byte, its length into *length. 0, or not 0 on any failure or an empty or longer
// output.
int JcPrintRunTransform(const JobControlTransformInterface* transform, void* transformHandle, const char* input,
                        std::uint32_t inputLength, char* out, std::uint32_t limit, std::uint32_t* length);
// The Get operation (slot three) with the text format.
std::uint32_t JcPrintCallGet(const JobControlInterface* table, void* handle, std::uint32_t kind, void* buffer,
                             std::uint32_t size, std::uint32_t* needed);
