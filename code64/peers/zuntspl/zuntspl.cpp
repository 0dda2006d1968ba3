// zuntspl.dll: the driver's spool library. The graphics library starts a document on it
// with the printer handle and the spooler's job id, and hands it the job's bytes; they go
// to the spooler's document on that printer handle (WritePrinter), so they land in the
// job's spool file and, at the end of the document, in the job's output file.
//
// The same source builds the variants the tests need, which differ only in the entries
// they export (the build's export lists): no "DrvSplStartDocEx", no start entry at all,
// no write entry; and, with ZUNTSPL_SHORT_WRITES, a library whose writes come up short.
#include "zuntspl_control.h"

#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <string>

#define SPL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ZuntSplState g_state{};
std::string g_held;

struct SplJob {
  HANDLE printer;
  DWORD jobId;
  bool ownDocument;  // started here because no spooler job was named
};

SplJob* JobOf(HANDLE job) { return static_cast<SplJob*>(job); }

HANDLE StartDocument(HANDLE printer, DWORD jobId) {
  g_state.lastJobId = jobId;
  if (!printer) return nullptr;
  auto* job = new SplJob{printer, jobId, false};
  // Without a job id no application opened a spooler document: open one here.
  if (jobId == 0) {
    WCHAR name[] = u"ZUNT job";
    DOC_INFO_1W doc{name, nullptr, nullptr};
    job->jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job->jobId) {
      delete job;
      return nullptr;
    }
    job->ownDocument = true;
  }
  return job;
}

}  // namespace

SPL_EXPORT ZuntSplState* ZuntSplTestState() {
  g_state.held = g_held.data();
  g_state.heldSize = g_held.size();
  return &g_state;
}

SPL_EXPORT HANDLE WINAPI DrvSplStartDocEx(HANDLE printer, DWORD jobId) {
  ++g_state.startDocEx;
  return StartDocument(printer, jobId);
}

SPL_EXPORT HANDLE WINAPI DrvSplStartDoc(HANDLE printer, DWORD jobId) {
  ++g_state.startDoc;
  return StartDocument(printer, jobId);
}

SPL_EXPORT BOOL WINAPI DrvSplWritePrinter(HANDLE job, const void* bytes, DWORD count, DWORD* written) {
  ++g_state.writes;
  if (!written || (count && !bytes)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *written = 0;
#ifdef ZUNTSPL_SHORT_WRITES
  if (count && g_state.bytes + count > g_state.shortAfter) count -= 1;
#endif
  // A library never started has no printer to write to: it keeps the bytes.
  if (!job) {
    g_held.append(static_cast<const char*>(bytes), count);
    *written = count;
    g_state.bytes += count;
    return TRUE;
  }
  BOOL ok = WritePrinter(JobOf(job)->printer, const_cast<void*>(bytes), count, written);
  if (ok) g_state.bytes += *written;
  return ok;
}

SPL_EXPORT BOOL WINAPI DrvSplStartPage(HANDLE job) {
  ++g_state.startPage;
  return job ? StartPagePrinter(JobOf(job)->printer) : TRUE;
}

SPL_EXPORT BOOL WINAPI DrvSplEndPage(HANDLE job) {
  ++g_state.endPage;
  return job ? EndPagePrinter(JobOf(job)->printer) : TRUE;
}

SPL_EXPORT BOOL WINAPI DrvSplEndDoc(HANDLE job) {
  ++g_state.endDoc;
  if (job && JobOf(job)->ownDocument) {
    JobOf(job)->ownDocument = false;
    return EndDocPrinter(JobOf(job)->printer);
  }
  return TRUE;
}

SPL_EXPORT BOOL WINAPI DrvSplClose(HANDLE job) {
  ++g_state.close;
  delete JobOf(job);
  return TRUE;
}
