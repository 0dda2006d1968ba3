// Internal: the end of a document, shared by EndDocPrinter and ClosePrinter.
#pragma once

#include "spooler/spool_internal.h"

namespace zunt::win::spool {

// Ends the document open on the handle: the spooled bytes go to the job's output file (or
// to the port when the port is a file path) and the job leaves the queue; with nowhere to
// go the job stays in the queue as printed. Returns a Windows code: a job that is gone
// (deleted with its printer, or on its own) ends the document with
// ERROR_PRINTER_DELETED or ERROR_PRINT_CANCELLED.
DWORD FinishDocument(PrinterHandle& handle);
// The error of a call on a document whose job is no longer in the queue.
DWORD GoneJobError(const PrinterHandle& handle);

}  // namespace zunt::win::spool
