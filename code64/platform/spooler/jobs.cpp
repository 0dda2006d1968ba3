// Jobs: a document spooled through StartDocPrinterW / WritePrinter / EndDocPrinter, and
// GetJobW for the jobs of a printer.
#include "spooler/jobs.h"

#include "base/machine.h"
#include "base/text.h"
#include "host/host_file.h"
#include "host/host_paths.h"
#include "spooler/driver_events.h"

#include <ctime>
#include <filesystem>

namespace zunt::win::spool {
namespace {

SYSTEMTIME NowUtc() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  gmtime_r(&ts.tv_sec, &t);
  return {WORD(t.tm_year + 1900), WORD(t.tm_mon + 1), WORD(t.tm_wday), WORD(t.tm_mday), WORD(t.tm_hour),
          WORD(t.tm_min),         WORD(t.tm_sec),     WORD(ts.tv_nsec / 1000000)};
}

bool IsFilePath(std::u16string_view s) { return s.size() >= 3 && s[1] == u':' && (s[2] == u'\\' || s[2] == u'/'); }

// Windows' null device, as an output file names it: what is written to it goes nowhere.
bool IsNullDevice(std::u16string_view s) {
  return EqualsIgnoreCase(s, u"NUL") || EqualsIgnoreCase(s, u"NUL:") || EqualsIgnoreCase(s, u"\\\\.\\NUL");
}

}  // namespace

DWORD GoneJobError(const PrinterHandle& handle) {
  return Store::PrinterById(handle.printerId) ? ERROR_PRINT_CANCELLED : ERROR_PRINTER_DELETED;
}

DWORD FinishDocument(PrinterHandle& handle) {
  uint64_t jobId = handle.jobId;
  handle.jobId = 0;
  handle.pageOpen = false;
  auto job = Store::JobById(jobId);
  if (!job) return GoneJobError(handle);  // deleted meanwhile: nothing was printed
  const auto printer = Store::PrinterById(job->printerId);
  // A printer that holds mismatched documents asks its driver before the job goes to the
  // port; a job the driver refuses stays in the queue, held with the driver's text.
  if (printer && (printer->attributes & PRINTER_ATTRIBUTE_ENABLE_DEVQ)) {
    std::u16string why;
    if (!QueryJobPrintable(printer->printerName.c_str(), job->devMode.empty() ? printer->devMode : job->devMode,
                           why)) {
      return Store::UpdateJob(jobId, [&](JobRecord& j) {
        j.status = (j.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_BLOCKED_DEVQ;
        j.statusText = why;
        return DWORD(ERROR_SUCCESS);
      });
    }
  }
  std::u16string destination = job->outputFile;
  if (destination.empty() && printer && IsFilePath(printer->portName)) destination = printer->portName;
  if (destination.empty()) {
    return Store::UpdateJob(jobId, [](JobRecord& j) {
      j.status = (j.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;
      return DWORD(ERROR_SUCCESS);
    });
  }
  if (IsNullDevice(destination)) return Store::DeleteJob(jobId);  // printed, to nothing
  MappedPath mapped;
  DWORD err = MapWindowsPath(destination, mapped);
  if (err == ERROR_SUCCESS) {
    std::error_code ec;
    std::filesystem::copy_file(JobSpoolPath(jobId), mapped.host, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) err = ec == std::errc::no_such_file_or_directory ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
  }
  if (err != ERROR_SUCCESS) {
    // Keep the spooled bytes: the job stays in the queue marked as failed.
    Store::UpdateJob(jobId, [](JobRecord& j) {
      j.status = (j.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_ERROR;
      return DWORD(ERROR_SUCCESS);
    });
    return err;
  }
  return Store::DeleteJob(jobId);
}

}  // namespace zunt::win::spool

using namespace zunt::win;
using namespace zunt::win::spool;

namespace {



// StartDocPrinterW answers 0 for a failure.
DWORD NoJob(DWORD err) {
  SetCallError(err);
  return 0;
}

// The handle's open document, or null with ERROR_SPL_NO_STARTDOC.
std::shared_ptr<PrinterHandle> DocumentOf(HANDLE h, const char* function = __builtin_FUNCTION()) {
  auto handle = PrinterOf(h);
  if (!handle) return nullptr;
  if (!handle->jobId) {
    SetCallError(ERROR_SPL_NO_STARTDOC, function);
    return nullptr;
  }
  return handle;
}

}  // namespace

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  PrinterRecord printer;
  auto handle = OpenPrinterOf(hPrinter, printer);
  if (!handle) return 0;
  if (Level != 1) return NoJob(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return NoJob(ERROR_INVALID_PARAMETER);
  if (handle->jobId) return NoJob(ERROR_INVALID_PRINTER_STATE);
  const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  JobRecord job;
  job.printerId = printer.id;
  job.printerName = printer.printerName;
  job.machineName = LocalServerName();
  job.userName = MachineSettingW("user");
  job.document = WideString(doc->pDocName);
  job.outputFile = WideString(doc->pOutputFile);
  job.datatype = doc->pDatatype && *doc->pDatatype ? WideString(doc->pDatatype)
                 : !handle->datatype.empty()        ? handle->datatype
                                                    : printer.datatype;
  job.printProcessor = printer.printProcessor;
  job.parameters = printer.parameters;
  job.driverName = printer.driverName;
  job.devMode = handle->devMode.empty() ? printer.devMode : handle->devMode;
  job.status = JOB_STATUS_SPOOLING;
  job.priority = printer.defaultPriority ? printer.defaultPriority : DEF_PRIORITY;
  job.submitted = NowUtc();
  if (DWORD err = Store::AddJob(job); err != ERROR_SUCCESS) return NoJob(err);
  handle->jobId = job.id;
  return static_cast<DWORD>(job.id);
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  auto handle = DocumentOf(hPrinter);
  if (!handle) return FALSE;
  handle->pageOpen = true;
  return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  auto handle = DocumentOf(hPrinter);
  if (!handle) return FALSE;
  if (!handle->pageOpen) return TRUE;
  handle->pageOpen = false;
  DWORD err = Store::UpdateJob(handle->jobId, [](JobRecord& j) {
    ++j.totalPages;
    return DWORD(ERROR_SUCCESS);
  });
  return err == ERROR_SUCCESS ? TRUE : Fail(err);
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (!pcWritten) return Fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  auto handle = DocumentOf(hPrinter);
  if (!handle) return FALSE;
  if (cbBuf && !pBuf) return Fail(ERROR_INVALID_PARAMETER);
  if (!Store::JobById(handle->jobId)) return Fail(GoneJobError(*handle));
  DWORD err = AppendToHostFile(JobSpoolPath(handle->jobId), pBuf, cbBuf, *pcWritten);
  // A spool file that cannot be opened is a job that is gone; a write that fails says why.
  if (err != ERROR_SUCCESS && err != ERROR_DISK_FULL && err != ERROR_WRITE_FAULT) err = GoneJobError(*handle);
  return err == ERROR_SUCCESS ? TRUE : Fail(err);
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  auto handle = DocumentOf(hPrinter);
  if (!handle) return FALSE;
  if (handle->pageOpen) EndPagePrinter(hPrinter);
  DWORD err = FinishDocument(*handle);
  return err == ERROR_SUCCESS ? TRUE : Fail(err);
}

// The document ends without printing: the job and its spooled bytes are deleted.
BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  auto handle = DocumentOf(hPrinter);
  if (!handle) return FALSE;
  const uint64_t jobId = handle->jobId;
  handle->jobId = 0;
  handle->pageOpen = false;
  const DWORD err = Store::DeleteJob(jobId);
  // A job already gone (deleted with its printer, or on its own) is aborted already.
  return err == ERROR_SUCCESS || err == ERROR_INVALID_PARAMETER ? TRUE : Fail(err);
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  PrinterRecord printer;
  if (!OpenPrinterOf(hPrinter, printer)) return FALSE;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  auto jobs = Store::JobsOfPrinter(printer.id);
  size_t index = 0;
  while (index < jobs.size() && jobs[index].id != JobId) ++index;
  if (index == jobs.size()) return Fail(ERROR_INVALID_PARAMETER);
  const JobRecord& j = jobs[index];
  HostPathInfo spool;
  DWORD size = StatHostPath(JobSpoolPath(j.id), spool) ? static_cast<DWORD>(spool.size) : 0;
  size_t fixed = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  return PackInto(pJob, cbBuf, pcbNeeded, fixed, [&](Packer& p) {
    if (Level == 1) {
      auto* out = p.Fixed<JOB_INFO_1W>(0);
      out->JobId = static_cast<DWORD>(j.id);
      out->pPrinterName = p.String(j.printerName);
      out->pMachineName = p.String(j.machineName);
      out->pUserName = p.String(j.userName);
      out->pDocument = p.String(j.document);
      out->pDatatype = p.String(j.datatype);
      out->pStatus = p.String(j.statusText, true);
      out->Status = j.status;
      out->Priority = j.priority;
      out->Position = static_cast<DWORD>(index + 1);
      out->TotalPages = j.totalPages;
      out->PagesPrinted = j.pagesPrinted;
      out->Submitted = j.submitted;
    } else {
      auto* out = p.Fixed<JOB_INFO_2W>(0);
      out->JobId = static_cast<DWORD>(j.id);
      out->pPrinterName = p.String(j.printerName);
      out->pMachineName = p.String(j.machineName);
      out->pUserName = p.String(j.userName);
      out->pDocument = p.String(j.document);
      out->pNotifyName = p.String(j.userName);
      out->pDatatype = p.String(j.datatype);
      out->pPrintProcessor = p.String(j.printProcessor);
      out->pParameters = p.String(j.parameters);
      out->pDriverName = p.String(j.driverName);
      out->pDevMode = p.DevMode(j.devMode);
      out->pStatus = p.String(j.statusText, true);
      out->pSecurityDescriptor = nullptr;
      out->Status = j.status;
      out->Priority = j.priority;
      out->Position = static_cast<DWORD>(index + 1);
      out->StartTime = printer.startTime;
      out->UntilTime = printer.untilTime;
      out->TotalPages = j.totalPages;
      out->Size = size;
      out->Submitted = j.submitted;
      out->Time = 0;
      out->PagesPrinted = j.pagesPrinted;
    }
  });
}
