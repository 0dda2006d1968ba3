// Internal: the spooler's records as the machine folder keeps them.
//
// Layout under MachineArea("spooler"):
//   printers/<id>.printer   one file per printer: its PRINTER_INFO_2 fields, stored device
//                           mode, per-user device modes and printer data (all keys)
//   drivers/<id>.driver     one file per installed driver (DRIVER_INFO_3 fields)
//   jobs/<id>.job, <id>.spl one record and one spool file per job
//   next-id                 the last id handed out (printers, drivers and jobs share it)
// Each file is line-based UTF-8 text ("key=value"; binary values and names that are not
// valid UTF-16 are hex). Every change takes the machine-wide spooler lock (flock on
// MachineArea("locks")/spooler.lock), writes a new file and renames it over the old one,
// so readers in any process see either the old or the new record, never a mix.
#pragma once

#include "base/wintypes.h"
#include "host/unique_fd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zunt::win::spool {

struct DataValue {
  std::u16string key;   // "PrinterDriverData" for the plain printer-data calls
  std::u16string name;
  DWORD type = 0;
  std::vector<uint8_t> bytes;
};

// The printer data's lookup table, built on the spooler's shared read-only copies of a
// record: a copy never carries it, since a copy may be changed.
class DataIndex {
 public:
  DataIndex() = default;
  DataIndex(const DataIndex&) {}
  DataIndex(DataIndex&&) noexcept {}
  DataIndex& operator=(const DataIndex&) { return *this; }
  DataIndex& operator=(DataIndex&&) noexcept { return *this; }

  void Build(const std::vector<DataValue>& data);
  bool Built() const { return built_; }
  // The index in `data` (the values it was built on) of the first value of that key and
  // name; -1 when there is none.
  long Find(const std::vector<DataValue>& data, std::u16string_view key, std::u16string_view name) const;
  // The index kept true through one change of the values: the last one appended, or the
  // one at `at` erased (by this call) from them.
  void Append(const std::vector<DataValue>& data);
  void Erase(std::vector<DataValue>& data, size_t at);

 private:
  bool built_ = false;
  // The first value of each key and name, by a hash of both ignoring case; a lookup
  // compares the names themselves, so it builds no string.
  std::unordered_multimap<uint64_t, size_t> positions_;
};

struct PrinterRecord {
  uint64_t id = 0;
  std::u16string serverName;  // empty for local printers, "\\COMPUTER" for connections
  std::u16string printerName;
  std::u16string shareName;
  std::u16string portName;
  std::u16string driverName;
  std::u16string comment;
  std::u16string location;
  std::u16string sepFile;
  std::u16string printProcessor;
  std::u16string datatype;
  std::u16string parameters;
  std::vector<uint8_t> devMode;  // dmSize + dmDriverExtra bytes, or empty
  DWORD attributes = 0;
  DWORD priority = 1;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  DWORD deviceNotSelectedTimeout = 15000;
  DWORD transmissionRetryTimeout = 45000;
  // A remote printer (serverName set) that its server offers and this machine can open by
  // name, but that is not one of its connections until AddPrinterConnectionW.
  bool offeredOnly = false;
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> userDevModes;  // per user name
  std::vector<DataValue> data;
  DataIndex dataIndex;

  DataValue* FindData(std::u16string_view key, std::u16string_view name);
  const DataValue* FindData(std::u16string_view key, std::u16string_view name) const;
};

struct DriverRecord {
  uint64_t id = 0;
  DWORD version = 3;
  std::u16string name;
  std::u16string environment;
  std::u16string driverPath;  // full Windows paths
  std::u16string dataFile;
  std::u16string configFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitorName;
  std::u16string defaultDataType;
};

struct JobRecord {
  uint64_t id = 0;
  uint64_t printerId = 0;
  std::u16string printerName;
  std::u16string machineName;
  std::u16string userName;
  std::u16string document;
  std::u16string datatype;
  std::u16string printProcessor;
  std::u16string parameters;
  std::u16string driverName;
  std::u16string outputFile;
  std::vector<uint8_t> devMode;
  DWORD status = 0;
  std::u16string statusText;  // why the job is held (the driver's DevQueryPrintEx text)
  DWORD priority = 1;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  SYSTEMTIME submitted{};
};

// Host path of the spool file of a job.
std::string JobSpoolPath(uint64_t jobId);

// Each call is one consistent read or one atomic change; the errors are Windows codes.
// Printer and driver reads are served from what the process read before while the
// machine's spooler counter shows no change by any process (host/generations.h).
class Store {
 public:
  // Printers.
  static std::vector<PrinterRecord> Printers();
  static std::optional<PrinterRecord> PrinterById(uint64_t id);
  // The record as this process last read it while no process changed the spooler since
  // (read again otherwise); shared and never changed, so reading it costs no copy.
  static std::shared_ptr<const PrinterRecord> PrinterSnapshot(uint64_t id);
  // Runs `read` on the record as PrinterSnapshot would give it, without handing it out (so
  // a later change of one value may change it in place); false when there is no such
  // printer. `read` must not call the Store.
  static bool ReadPrinter(uint64_t id, const std::function<void(const PrinterRecord&)>& read);
  static std::optional<PrinterRecord> PrinterByName(std::u16string_view name);
  // Adds the record under a new id; ERROR_PRINTER_ALREADY_EXISTS when the name is taken,
  // ERROR_UNKNOWN_PRINTER_DRIVER when no driver of that name is installed.
  static DWORD AddPrinter(PrinterRecord& record);
  // Loads, changes and writes back one printer under the lock. change returns a Windows
  // code; nothing is written unless it returns ERROR_SUCCESS, and UpdatePrinter answers
  // ERROR_SUCCESS with nothing written when it returns kRecordUnchanged. A changed name or
  // driver is checked as AddPrinter checks it. ERROR_PRINTER_DELETED when the printer is gone.
  static constexpr DWORD kRecordUnchanged = 0xFFFFFFFF;
  static DWORD UpdatePrinter(uint64_t id, const std::function<DWORD(PrinterRecord&)>& change);
  static DWORD DeletePrinter(uint64_t id);

  // Printer data, one value: set (kRecordUnchanged folded into ERROR_SUCCESS), or deleted
  // (ERROR_FILE_NOT_FOUND when there is none). Outside a batch of the calling thread each
  // call is one atomic change of the record. Within one, the change is kept in memory,
  // shown at once by this process's reads, and written with the batch's other changes of
  // that printer in one durable write: at the printer's next UpdatePrinter or at the
  // batch's end, applied to the record as it then stands. No lock is held meanwhile.
  static DWORD SetData(uint64_t id, DataValue value);
  static DWORD DeleteData(uint64_t id, std::u16string_view key, std::u16string_view name);
  // A batch of the calling thread (nested batches join the outer one). End writes what
  // the batch kept and gives the first failure; the destructor ends a batch not ended.
  class DataBatch {
   public:
    DataBatch();
    ~DataBatch();
    DataBatch(const DataBatch&) = delete;
    DataBatch& operator=(const DataBatch&) = delete;
    DWORD End();

   private:
    bool open_ = false;
    bool outer_ = false;
  };

  // Drivers (of one environment each).
  static std::vector<DriverRecord> Drivers();
  // The kept record, shared: records never change once kept (a change is a new record).
  static std::shared_ptr<const DriverRecord> DriverByName(std::u16string_view name, std::u16string_view environment);
  // Adds or replaces (same name and environment) the driver.
  static DWORD PutDriver(DriverRecord& record);
  // ERROR_UNKNOWN_PRINTER_DRIVER when missing, ERROR_PRINTER_DRIVER_IN_USE when a printer uses it.
  static DWORD DeleteDriver(std::u16string_view name, std::u16string_view environment);

  // Jobs. A job is written durably twice: when its document starts (spooling, no pages)
  // and when it ends; in between its pages are counted in the spooling process's memory
  // and its bytes appended to the spool file, which that process keeps open and marked
  // (a byte-range lock far past its end). A spooling job whose mark nobody holds lost its
  // process before its end: it is listed as incomplete (JOB_STATUS_ERROR, with a text),
  // and its record never names pages past those of its first write.
  //
  // Adds the record under a new id with its spool file made, marked and handed back in
  // `spoolFile` (open for appending), before the record is written.
  static DWORD AddJob(JobRecord& record, UniqueFd& spoolFile);
  static std::optional<JobRecord> JobById(uint64_t id);
  // Whether the job's record is there (no read of it).
  static bool JobExists(uint64_t id);
  // The pages of a job this process spools, shown by its reads before the job's end.
  static void NoteSpoolingPages(uint64_t id, DWORD pages);
  static void ForgetSpooling(uint64_t id);
  static DWORD UpdateJob(uint64_t id, const std::function<DWORD(JobRecord&)>& change);
  static DWORD DeleteJob(uint64_t id);
  static std::vector<JobRecord> JobsOfPrinter(uint64_t printerId);
};

}  // namespace zunt::win::spool
