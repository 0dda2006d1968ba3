// Jobs: a document spooled through StartDocPrinterW / WritePrinter / EndDocPrinter, and
// GetJobW for the jobs of a printer.
#include "spooler/jobs.h"

#include "base/machine.h"
#include "base/text.h"
#include "host/generations.h"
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
  const uint64_t jobId = handle.jobId;
  const DWORD pages = handle.pages;
  // The spool file stays open, and marked, until the job's final record is written.
  UniqueFd spoolFile = std::move(handle.spoolFile);
  handle.jobId = 0;
  handle.pageOpen = false;
  handle.pages = 0;
  handle.jobSeen.reset();
  struct Forget {
    uint64_t id;
    ~Forget() { Store::ForgetSpooling(id); }
  } forget{jobId};
  auto job = Store::JobById(jobId);
  if (!job) return GoneJobError(handle);  // deleted meanwhile: nothing was printed
  // The one durable write of a job that stays in the queue: its bytes first, so that the
  // record never names pages the file lacks.
  auto keep = [&](DWORD status, const std::u16string* why) {
    if (spoolFile.Valid() && SyncHostFile(spoolFile.Get()) != ERROR_SUCCESS) return DWORD(ERROR_WRITE_FAULT);
    return Store::UpdateJob(jobId, [&](JobRecord& j) {
      j.status = (j.status & ~JOB_STATUS_SPOOLING) | status;
      if (why) j.statusText = *why;
      j.totalPages = pages;
      return DWORD(ERROR_SUCCESS);
    });
  };
  const auto printer = Store::PrinterById(job->printerId);
  // A printer that holds mismatched documents asks its driver before the job goes to the
  // port; a job the driver refuses stays in the queue, held with the driver's text.
  if (printer && (printer->attributes & PRINTER_ATTRIBUTE_ENABLE_DEVQ)) {
    std::u16string why;
    if (!QueryJobPrintable(printer->printerName.c_str(), job->devMode.empty() ? printer->devMode : job->devMode,
                           why))
      return keep(JOB_STATUS_BLOCKED_DEVQ, &why);
  }
  std::u16string destination = job->outputFile;
  if (destination.empty() && printer && IsFilePath(printer->portName)) destination = printer->portName;
  if (destination.empty()) return keep(JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, nullptr);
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
    keep(JOB_STATUS_ERROR, nullptr);
    return err;
  }
  return Store::DeleteJob(jobId);
}

// Whether the handle's job is still there: asked of the store only when some process
// changed the spooler's records since the job was last seen (a memory load otherwise).
static bool JobStillThere(PrinterHandle& handle) {
  const std::optional<GenerationStamp> now = ReadGeneration(Generation::Spooler);
  if (now && handle.jobSeen == now) return true;
  if (!Store::JobExists(handle.jobId)) return false;
  handle.jobSeen = now;
  return true;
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
  UniqueFd spoolFile;
  if (DWORD err = Store::AddJob(job, spoolFile); err != ERROR_SUCCESS) return NoJob(err);
  handle->jobId = job.id;
  handle->spoolFile = std::move(spoolFile);
  handle->pages = 0;
  handle->jobSeen.reset();
  Store::NoteSpoolingPages(job.id, 0);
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
  if (!JobStillThere(*handle)) return Fail(GoneJobError(*handle));
  // ZUNT-DEPARTURE: counted in memory; the record takes the count once, at the document's
  // end, so other processes see a spooling job's pages then (Windows shows them as they come).
  Store::NoteSpoolingPages(handle->jobId, ++handle->pages);
  return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (!pcWritten) return Fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  auto handle = DocumentOf(hPrinter);
  if (!handle) return FALSE;
  if (cbBuf && !pBuf) return Fail(ERROR_INVALID_PARAMETER);
  if (!JobStillThere(*handle) || !handle->spoolFile.Valid()) return Fail(GoneJobError(*handle));
  DWORD err = AppendToOpenHostFile(handle->spoolFile.Get(), pBuf, cbBuf, *pcWritten);
  // A write that fails says why.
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
  handle->pages = 0;
  handle->jobSeen.reset();
  const DWORD err = Store::DeleteJob(jobId);
  handle->spoolFile.Reset();
  Store::ForgetSpooling(jobId);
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
