// Printers: open, close, add, delete, enumerate, read and change their records.
#include "base/errors.h"
#include "base/handles.h"
#include "base/machine.h"
#include "base/text.h"
#include "spooler/driver_events.h"
#include "spooler/jobs.h"
#include "spooler/spool_internal.h"
#include "spooler/winddiui.h"
#include "spooler/winspool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace zunt::win::spool {

namespace {

// Printer handles closed in this process and not handed out again, and the calls that
// came with one of them since (a test switch: a driver must never use a handle it closed).
// The last kClosedKept closes are kept in a ring, so a long-lived process does not grow by
// one entry a printer it ever opened, and a close allocates nothing; a handle handed out
// again leaves an empty slot.
constexpr std::size_t kClosedKept = 4096;
// Guards the ring and its next slot. NoteClosed, NoteOpened and PrinterOf each take it before they
// call FindClosed, which does not lock by itself.
std::mutex gClosedMutex;
std::array<HANDLE, kClosedKept> gClosedHandles{};
std::size_t gClosedNext = 0;  // the slot the next close takes: the oldest one
// Atomic because ZuntClosedPrinterHandleCalls reads it without gClosedMutex.
std::atomic<long> gClosedHandleCalls{0};
// Every OpenPrinterW of the process, successful or not (a test count).
std::atomic<long> gOpenPrinterCalls{0};

// Call with gClosedMutex held; h is not null.
HANDLE* FindClosed(HANDLE h) {
  // Scans the whole ring, empty slots included. A null h would match the first empty slot, which
  // is why callers must rule it out first.
  const auto it = std::find(gClosedHandles.begin(), gClosedHandles.end(), h);
  return it == gClosedHandles.end() ? nullptr : &*it;
}

// Remembers a closed handle. A value already in the ring keeps its slot, so each handle value is
// there at most once and NoteOpened has a single slot to clear.
void NoteClosed(HANDLE h) {
  if (!h) return;
  std::lock_guard lock(gClosedMutex);
  if (FindClosed(h)) return;
  gClosedHandles[gClosedNext] = h;
  // Wraps around: after slot 4095 comes (4095 + 1) % 4096 = 0, and the next close overwrites what
  // was stored there.
  gClosedNext = (gClosedNext + 1) % kClosedKept;
}

// Takes a handle value out of the ring once it names an open printer again. gClosedNext does not
// move, so the emptied slot is filled when the ring comes round to it.
void NoteOpened(HANDLE h) {
  if (!h) return;
  std::lock_guard lock(gClosedMutex);
  if (HANDLE* slot = FindClosed(h)) *slot = nullptr;
}

}  // namespace

// Turns a handle into its object, or sets ERROR_INVALID_HANDLE and returns null. The ring is
// searched after a failed lookup, so calls with a good handle do not pay for the lock or the scan.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
  auto handle = LookupHandleAs<PrinterHandle>(h, ObjectKind::Printer);
  if (!handle) {
    SetCallError(ERROR_INVALID_HANDLE);
    std::lock_guard lock(gClosedMutex);
    // The null test comes first because empty slots hold null, and a null handle would otherwise
    // count as a closed one.
    if (h && FindClosed(h)) ++gClosedHandleCalls;
  }
  return handle;
}

// Resolves a handle that must name an existing printer. A server handle has no record and fails
// like a bad handle. A printer deleted while its handle is open gives ERROR_PRINTER_DELETED. The
// caller's function name is passed on, so that SetCallError gets the API call and not this helper.
std::shared_ptr<PrinterHandle> OpenPrinterOf(HANDLE h, std::shared_ptr<const PrinterRecord>& record,
                                              const char* function) {
  auto handle = PrinterOf(h);
  if (!handle) return nullptr;
  if (handle->IsServer()) {
    SetCallError(ERROR_INVALID_HANDLE, function);
    return nullptr;
  }
  record = Store::PrinterSnapshot(handle->printerId);
  if (!record) {
    SetCallError(ERROR_PRINTER_DELETED, function);
    return nullptr;
  }
  return handle;
}

// The same lookup for callers that want a record of their own. It copies the whole record, and on
// failure leaves the caller's record as it was.
std::shared_ptr<PrinterHandle> OpenPrinterOf(HANDLE h, PrinterRecord& record, const char* function) {
  std::shared_ptr<const PrinterRecord> found;
  auto handle = OpenPrinterOf(h, found, function);
  if (handle) record = *found;
  return handle;
}

// Any setting other than 1 means the user is not an administrator.
bool IsAdministrator() { return MachineSettingInt("administrator", 1) == 1; }

// Has no trailing backslash: a computer named PC gives \\PC. Code that builds a printer prefix
// from it must add one.
std::u16string LocalServerName() { return u"\\\\" + MachineSettingW("computer"); }

// Accepts a dmSize from 76 bytes, the offset of dmOrientation just behind dmFields, up to 1024.
// Null is refused, so callers for whom null is allowed test for it themselves.
bool ValidDevMode(const DEVMODEW* dm) {
  // The public part must reach at least dmFields; the spooler keeps whatever the driver
  // puts behind it (dmDriverExtra bytes).
  return dm && dm->dmSize >= offsetof(DEVMODEW, dmOrientation) && dm->dmSize <= 1024;
}

// Copies the public part and the driver's part as one block: dmSize 220 with dmDriverExtra 100
// gives 320 bytes. The caller's memory must really be that long, and dm should have passed
// ValidDevMode first. Null gives an empty vector, which stands for no device mode in the records.
std::vector<uint8_t> DevModeBytes(const DEVMODEW* dm) {
  if (!dm) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(dm);
  return std::vector<uint8_t>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace zunt::win::spool

using namespace zunt::win;
using namespace zunt::win::spool;

namespace {

// An empty name means this machine, as does its own name in any letter case.
bool IsLocalServer(std::u16string_view name) { return name.empty() || EqualsIgnoreCase(name, LocalServerName()); }

DWORD CheckPrinterName(std::u16string_view name) {
  if (name.empty() || name.size() > MAX_PRINTER_NAME) return ERROR_INVALID_PRINTER_NAME;
  for (char16_t c : name)
    if (c == u'\\' || c == u',' || c < 0x20) return ERROR_INVALID_PRINTER_NAME;
  return ERROR_SUCCESS;
}


// Applies the fields of a PRINTER_INFO_2 to a record. adding: a new printer (every field
// taken, defaults filled); otherwise a null string keeps the stored value.
DWORD ApplyInfo2(const PRINTER_INFO_2W& in, PrinterRecord& r, bool adding) {
  // Null keeps the stored text on a change, while an empty string replaces it. Fields are written
  // as they are checked, so an error further down leaves r partly filled and the caller must not
  // keep it.
  auto take = [&](const WCHAR* s, std::u16string& field) {
    if (s || adding) field = WideString(s);
  };
  if (in.pPrinterName || adding) {
    std::u16string name = WideString(in.pPrinterName);
    // A remote printer is stored as \\server\printer, which CheckPrinterName would refuse for its
    // backslashes. On a change its name is therefore left alone without an error.
    if (r.serverName.empty() || adding) {
      if (DWORD err = CheckPrinterName(name); err != ERROR_SUCCESS) return err;
      r.printerName = name;
    }
  }
  take(in.pShareName, r.shareName);
  // Null keeps the port on a change, but an empty port name is an error in both cases. The driver
  // name below follows the same rule.
  if (in.pPortName || adding) {
    if (!in.pPortName || !*in.pPortName) return ERROR_UNKNOWN_PORT;
    r.portName = WideString(in.pPortName);
  }
  if (in.pDriverName || adding) {
    if (!in.pDriverName || !*in.pDriverName) return ERROR_UNKNOWN_PRINTER_DRIVER;
    r.driverName = WideString(in.pDriverName);
  }
  take(in.pComment, r.comment);
  take(in.pLocation, r.location);
  take(in.pSepFile, r.sepFile);
  // Here an empty string counts as null: a change keeps the stored value and a new printer gets
  // the default. The datatype below works the same way.
  if (in.pPrintProcessor && *in.pPrintProcessor) {
    if (!EqualsIgnoreCase(WideView(in.pPrintProcessor), u"winprint")) return ERROR_UNKNOWN_PRINTPROCESSOR;
    r.printProcessor = WideString(in.pPrintProcessor);
  } else if (adding) {
    r.printProcessor = u"winprint";
  }
  if (in.pDatatype && *in.pDatatype) r.datatype = WideString(in.pDatatype);
  else if (adding) r.datatype = u"RAW";
  take(in.pParameters, r.parameters);
  // Null keeps the stored device mode, unlike level 8 of SetPrinterW, where null clears it.
  if (in.pDevMode) {
    if (!ValidDevMode(in.pDevMode)) return ERROR_INVALID_PARAMETER;
    r.devMode = DevModeBytes(in.pDevMode);
  }
  if (in.Priority > MAX_PRIORITY || in.DefaultPriority > MAX_PRIORITY) return ERROR_INVALID_PRIORITY;
  // Where a printer lives is the spooler's business, not the caller's.
  DWORD where = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK;
  // The caller's LOCAL and NETWORK bits are dropped. A new printer starts as LOCAL, and a changed
  // one keeps its own bits: a NETWORK printer sent LOCAL stays NETWORK. AddRemotePrinter swaps the
  // bit afterwards.
  r.attributes = (in.Attributes & ~where) | (adding ? PRINTER_ATTRIBUTE_LOCAL : (r.attributes & where));
  // Priority 0 is stored as 1, but a default priority of 0 is kept as it is. StartDocPrinterW
  // reads that 0 as DEF_PRIORITY.
  r.priority = in.Priority ? in.Priority : 1;
  r.defaultPriority = in.DefaultPriority;
  r.startTime = in.StartTime;
  r.untilTime = in.UntilTime;
  return ERROR_SUCCESS;
}

// Replaces the generic rights by the specific rights of a server or a printer. Specific bits
// already in the mask stay, and the generic bits are removed at the end, so the result can be
// tested bit by bit.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK a, bool server) {
  if (a & GENERIC_READ) a |= server ? SERVER_READ : PRINTER_READ;
  if (a & GENERIC_WRITE) a |= server ? SERVER_WRITE : PRINTER_WRITE;
  if (a & GENERIC_EXECUTE) a |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
  if (a & GENERIC_ALL) a |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  // Asks for as much as the user may have. Someone who is not an administrator gets the read
  // rights, which hold no administer bit, so OpenPrinterW does not turn the request down.
  if (a & MAXIMUM_ALLOWED)
    a |= IsAdministrator() ? (server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS) : (server ? SERVER_READ : PRINTER_READ);
  return a & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
}

bool KnownDatatype(std::u16string_view type) {
  // EMF types match by their first six characters, so "NT EMF 1.008" is accepted whatever its
  // version. substr with a start of 0 also accepts a shorter string and simply returns all of it.
  return EqualsIgnoreCase(type, u"RAW") || EqualsIgnoreCase(type, u"TEXT") ||
         EqualsIgnoreCase(type.substr(0, 6), u"NT EMF") || EqualsIgnoreCase(type, u"RAW [FF appended]") ||
         EqualsIgnoreCase(type, u"RAW [FF auto]");
}


std::u16string CurrentUser() { return MachineSettingW("user"); }

// The pointer leads into r and is good only as long as r lives unchanged. Null means the user has
// set no device mode for this printer.
const std::vector<uint8_t>* UserDevMode(const PrinterRecord& r) {
  for (const auto& [user, dm] : r.userDevModes)
    if (EqualsIgnoreCase(user, CurrentUser())) return &dm;
  return nullptr;
}

// Writes one record of the given level at index i.
void PackPrinter(Packer& p, DWORD level, size_t i, const PrinterRecord& r) {
  // A level without a case writes nothing, so callers must check the level first. The cases have
  // to match FixedSize, which gives the room reserved for each fixed part.
  switch (level) {
    case 1: {
      auto* out = p.Fixed<PRINTER_INFO_1W>(i);
      out->Flags = PRINTER_ENUM_ICON8;
      // The commas stay even when a part is empty: printer Laser with driver Drv and no location
      // gives "Laser,Drv,".
      out->pDescription = p.String(r.printerName + u"," + r.driverName + u"," + r.location);
      out->pName = p.String(r.printerName);
      out->pComment = p.String(r.comment);
      break;
    }
    case 2: {
      auto* out = p.Fixed<PRINTER_INFO_2W>(i);
      out->pServerName = p.String(r.serverName, true);
      out->pPrinterName = p.String(r.printerName);
      out->pShareName = p.String(r.shareName);
      out->pPortName = p.String(r.portName);
      out->pDriverName = p.String(r.driverName);
      out->pComment = p.String(r.comment);
      out->pLocation = p.String(r.location);
      out->pDevMode = p.DevMode(r.devMode);
      out->pSepFile = p.String(r.sepFile);
      out->pPrintProcessor = p.String(r.printProcessor);
      out->pDatatype = p.String(r.datatype);
      out->pParameters = p.String(r.parameters);
      // ZUNT-DEPARTURE: printers have no security descriptor; OpenPrinterW grants
      // administer access to administrators only.
      out->pSecurityDescriptor = nullptr;
      out->Attributes = r.attributes;
      out->Priority = r.priority;
      out->DefaultPriority = r.defaultPriority;
      out->StartTime = r.startTime;
      out->UntilTime = r.untilTime;
      out->Status = r.status;
      // Counted from the store at the time of packing; the number is not part of the record.
      out->cJobs = static_cast<DWORD>(Store::JobsOfPrinter(r.id).size());
      out->AveragePPM = 0;
      break;
    }
    case 4: {
      auto* out = p.Fixed<PRINTER_INFO_4W>(i);
      out->pPrinterName = p.String(r.printerName);
      out->pServerName = p.String(r.serverName, true);
      out->Attributes = r.attributes;
      break;
    }
    case 5: {
      auto* out = p.Fixed<PRINTER_INFO_5W>(i);
      out->pPrinterName = p.String(r.printerName);
      out->pPortName = p.String(r.portName);
      out->Attributes = r.attributes;
      out->DeviceNotSelectedTimeout = r.deviceNotSelectedTimeout;
      out->TransmissionRetryTimeout = r.transmissionRetryTimeout;
      break;
    }
    case 7: {
      auto* out = p.Fixed<PRINTER_INFO_7W>(i);
      out->pszObjectGUID = nullptr;
      out->dwAction = DSPRINT_UNPUBLISH;  // no directory service on this machine
      break;
    }
    case 8:
      p.Fixed<PRINTER_INFO_8W>(i)->pDevMode = p.DevMode(r.devMode);
      break;
    case 9: {
      const auto* dm = UserDevMode(r);
      // Does not fall back to the printer's own device mode, so a caller can tell that the user
      // has none.
      p.Fixed<PRINTER_INFO_9W>(i)->pDevMode = dm ? p.DevMode(*dm) : nullptr;
      break;
    }
  }
}

// Size of one fixed part, with 0 for a level that is not supported; GetPrinterW uses that 0 as its
// level check. A new level needs a case here and in PackPrinter. EnumPrintersW has its own,
// shorter list of levels.
size_t FixedSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// Gives out a handle for a printer already known by id. The rights are taken as given, so the
// caller must have checked them. NoteOpened follows the registration because it needs the new
// handle value.
HANDLE NewHandle(uint64_t printerId, ACCESS_MASK granted) {
  auto handle = std::make_shared<PrinterHandle>();
  handle->printerId = printerId;
  handle->granted = granted;
  HANDLE h = RegisterHandle(handle);
  NoteOpened(h);
  return h;
}

}  // namespace

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  ++gOpenPrinterCalls;
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  std::u16string name = WideString(pPrinterName);
  // A server handle is told apart by printerId 0. It opens without a record, and OpenPrinterOf
  // refuses it later.
  bool server = IsLocalServer(name);
  std::optional<PrinterRecord> record;
  if (!server) {
    // The full name is tried first, since remote printers are stored with their server in the
    // name.
    record = Store::PrinterByName(name);
    // "\\THISCOMPUTER\Printer" names a local printer.
    std::u16string prefix = LocalServerName() + u"\\";
    if (!record && name.size() > prefix.size() && EqualsIgnoreCase(name.substr(0, prefix.size()), prefix))
      record = Store::PrinterByName(name.substr(prefix.size()));
    if (!record) return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  ACCESS_MASK desired = pDefault ? pDefault->DesiredAccess : 0;
  // A caller who names no access gets the least that is useful, which needs no administrator.
  if (desired == 0) desired = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  desired = MapPrinterAccess(desired, server);
  // Tested after the mapping, so that administer rights asked for through GENERIC_ALL are caught
  // as well.
  ACCESS_MASK adminOnly = (server ? SERVER_ACCESS_ADMINISTER : PRINTER_ACCESS_ADMINISTER) | DELETE | WRITE_DAC | WRITE_OWNER;
  if ((desired & adminOnly) && !IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);

  // The object is registered after both defaults have been checked. A refusal below just drops it,
  // and *phPrinter stays null.
  auto handle = std::make_shared<PrinterHandle>();
  handle->printerId = server ? 0 : record->id;
  // A printer handle gets the right to use the printer even when the caller asked for other rights
  // alone.
  handle->granted = desired | (server ? 0 : PRINTER_ACCESS_USE);
  if (pDefault) {
    // Null or empty leaves the handle's datatype empty, and StartDocPrinterW then takes the
    // printer's, unless the document names its own.
    if (pDefault->pDatatype && *pDefault->pDatatype) {
      if (!KnownDatatype(WideView(pDefault->pDatatype))) return Fail(ERROR_INVALID_DATATYPE);
      handle->datatype = WideString(pDefault->pDatatype);
    }
    // Kept on the handle, not in the printer's record: it replaces the printer's device mode for
    // jobs started through this handle.
    if (pDefault->pDevMode) {
      if (!ValidDevMode(pDefault->pDevMode)) return Fail(ERROR_INVALID_PARAMETER);
      handle->devMode = DevModeBytes(pDefault->pDevMode);
    }
  }
  *phPrinter = RegisterHandle(handle);
  NoteOpened(*phPrinter);
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  auto handle = PrinterOf(hPrinter);
  if (!handle) return FALSE;
  // A document still open is finished as at EndDocPrinter, so it may still print. Its result is
  // dropped, because the handle closes either way.
  if (handle->jobId) FinishDocument(*handle);
  UnregisterHandle(hPrinter);
  NoteClosed(hPrinter);
  return TRUE;
}

long ZuntClosedPrinterHandleCalls() { return gClosedHandleCalls.load(); }
long ZuntOpenPrinterCalls() { return gOpenPrinterCalls.load(); }

HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  if (!IsLocalServer(WideString(pName))) {
    SetCallError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (Level != 2) {
    SetCallError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!pPrinter) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsAdministrator()) {
    SetCallError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const auto* in = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
  PrinterRecord record;
  // Checks and fills the record in memory; nothing is stored until this succeeds.
  DWORD err = ApplyInfo2(*in, record, true);
  if (err == ERROR_SUCCESS) err = Store::AddPrinter(record);
  if (err != ERROR_SUCCESS) {
    SetCallError(err);
    return nullptr;
  }
  // The driver initialises its new printer; a printer it refuses does not stay. What it
  // sets, and the default device mode, reach the record in one write.
  Store::DataBatch batch;
  // The printer must already be in the store here, because the driver is given its name and may
  // open it.
  if (!RaisePrinterEvent(record.printerName.c_str(), PRINTER_EVENT_INITIALIZE)) {
    // Read at once, before DeletePrinter can change the last error. A driver that refuses without
    // a code gives ERROR_CAN_NOT_COMPLETE, so a null handle does not come with ERROR_SUCCESS.
    DWORD refused = GetLastError();
    if (refused == ERROR_SUCCESS) refused = ERROR_CAN_NOT_COMPLETE;
    Store::DeletePrinter(record.id);
    SetCallError(refused);
    return nullptr;
  }
  // A device mode from the caller was stored by ApplyInfo2 and wins; the driver is asked for its
  // default when there was none.
  if (!in->pDevMode) {
    std::vector<uint8_t> defaults = DriverDefaultDevmode(record.printerName.c_str());
    const auto* dm = reinterpret_cast<const DEVMODEW*>(defaults.data());
    if (defaults.size() >= sizeof(DEVMODEW) && ValidDevMode(dm) && DevModeBytes(dm).size() <= defaults.size())
      Store::UpdatePrinter(record.id, [&](PrinterRecord& r) -> DWORD {
        r.devMode = DevModeBytes(dm);
        return ERROR_SUCCESS;
      });
  }
  // Ending the batch tells whether the collected changes were kept. If not, the printer is removed
  // again, so that none remains without its driver's settings.
  if (DWORD kept = batch.End(); kept != ERROR_SUCCESS) {
    Store::DeletePrinter(record.id);
    SetCallError(kept);
    return nullptr;
  }
  // Driver code has run in between and may have left an error code behind.
  SetLastError(ERROR_SUCCESS);
  return NewHandle(record.id, PRINTER_ALL_ACCESS);
}

namespace {

// The remote printer record of a server's printer, offered or connected.
DWORD AddRemotePrinter(LPCWSTR serverName, const PRINTER_INFO_2W* info, bool connected) {
  std::u16string server = WideString(serverName);
  if (server.size() < 3 || server.substr(0, 2) != u"\\\\" || server.find(u'\\', 2) != std::u16string::npos || !info)
    return ERROR_INVALID_PARAMETER;
  PrinterRecord record;
  // Runs as for a new printer, on the bare name. The prefix can be added only afterwards, because
  // the name check refuses backslashes.
  if (DWORD err = ApplyInfo2(*info, record, true); err != ERROR_SUCCESS) return err;
  record.serverName = server;
  // Server \\srv and printer Laser are stored as \\srv\Laser, the name under which RemotePrinter
  // finds it.
  record.printerName = server + u"\\" + record.printerName;
  record.attributes = (record.attributes & ~PRINTER_ATTRIBUTE_LOCAL) | PRINTER_ATTRIBUTE_NETWORK;
  // An offered printer is in the store but EnumPrintersW leaves it out until AddPrinterConnectionW
  // connects it.
  record.offeredOnly = !connected;
  return Store::AddPrinter(record);
}

// The remote printer of that name, or none.
std::optional<PrinterRecord> RemotePrinter(LPCWSTR name) {
  if (!name || !*name) return std::nullopt;
  auto record = Store::PrinterByName(WideView(name));
  // A local printer has no server name, so it cannot be connected or disconnected through these
  // calls.
  if (!record || record->serverName.empty()) return std::nullopt;
  return record;
}

// Connecting and disconnecting change just this flag. The record stays in the store, so a
// disconnected printer can be connected again by name.
DWORD MarkConnected(uint64_t id, bool connected) {
  return Store::UpdatePrinter(id, [&](PrinterRecord& r) -> DWORD {
    r.offeredOnly = !connected;
    return ERROR_SUCCESS;
  });
}

}  // namespace

// Stores the printer as connected at once, without the driver event that AddPrinterConnectionW
// raises.
BOOL ZuntAddPrinterConnection(LPCWSTR serverName, const PRINTER_INFO_2W* info) {
  if (DWORD err = AddRemotePrinter(serverName, info, true); err != ERROR_SUCCESS) return Fail(err);
  return TRUE;
}

BOOL ZuntOfferRemotePrinter(LPCWSTR serverName, const PRINTER_INFO_2W* info) {
  if (DWORD err = AddRemotePrinter(serverName, info, false); err != ERROR_SUCCESS) return Fail(err);
  return TRUE;
}

BOOL WINAPI AddPrinterConnectionW(LPWSTR pName) {
  auto record = RemotePrinter(pName);
  if (!record) return Fail(ERROR_INVALID_PRINTER_NAME);
  if (!record->offeredOnly) return TRUE;  // a connection already
  if (DWORD err = MarkConnected(record->id, true); err != ERROR_SUCCESS) return Fail(err);
  // Raised once the printer is connected. The driver's answer is not looked at, so it cannot undo
  // the connection.
  RaisePrinterEvent(record->printerName.c_str(), PRINTER_EVENT_ADD_CONNECTION);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI DeletePrinterConnectionW(LPWSTR pName) {
  auto record = RemotePrinter(pName);
  // A printer that is merely offered has no connection to delete, and fails like an unknown name.
  if (!record || record->offeredOnly) return Fail(ERROR_INVALID_PRINTER_NAME);
  // Raised before the flag changes, so the driver still finds the printer connected.
  RaisePrinterEvent(record->printerName.c_str(), PRINTER_EVENT_DELETE_CONNECTION);
  if (DWORD err = MarkConnected(record->id, false); err != ERROR_SUCCESS) return Fail(err);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  PrinterRecord record;
  auto handle = OpenPrinterOf(hPrinter, record);
  if (!handle) return FALSE;
  // Goes by the rights granted when the handle was opened, not by who the user is now; either of
  // the two is enough.
  if (!(handle->granted & (PRINTER_ACCESS_ADMINISTER | DELETE))) return Fail(ERROR_ACCESS_DENIED);
  // The driver lets go of what it keeps for the printer while it can still open it.
  RaisePrinterEvent(record.printerName.c_str(), PRINTER_EVENT_DELETE);
  // The handle itself stays registered and still has to be closed. Until then, calls that need the
  // record fail with ERROR_PRINTER_DELETED.
  if (DWORD err = Store::DeletePrinter(record.id); err != ERROR_SUCCESS) return Fail(err);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  *pcbNeeded = 0;
  if (Level != 1 && Level != 2 && Level != 4 && Level != 5) return Fail(ERROR_INVALID_LEVEL);
  if (!IsLocalServer(WideString(Name))) return Fail(ERROR_INVALID_NAME);
  // The NAME flag counts as local because the name was just checked to be this machine's.
  bool local = Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME);
  bool connections = Flags & PRINTER_ENUM_CONNECTIONS;
  std::vector<PrinterRecord> chosen;
  // Local printers follow one flag and remote ones the other, and a remote printer must also be
  // connected. With none of these flags set the list stays empty.
  for (auto& r : Store::Printers())
    if (r.serverName.empty() ? local : connections && !r.offeredOnly) chosen.push_back(std::move(r));
  BOOL ok = PackInto(pPrinterEnum, cbBuf, pcbNeeded, FixedSize(Level) * chosen.size(), [&](Packer& p) {
    for (size_t i = 0; i < chosen.size(); ++i) PackPrinter(p, Level, i, chosen[i]);
  });
  // Stays 0 when packing fails, so a caller does not read entries from a buffer that was too
  // small.
  if (ok) *pcReturned = static_cast<DWORD>(chosen.size());
  return ok;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  std::shared_ptr<const PrinterRecord> record;
  if (!OpenPrinterOf(hPrinter, record)) return FALSE;
  // The level is checked after the handle, so a bad handle is reported first when both are wrong.
  if (FixedSize(Level) == 0) return Fail(ERROR_INVALID_LEVEL);
  return PackInto(pPrinter, cbBuf, pcbNeeded, FixedSize(Level), [&](Packer& p) { PackPrinter(p, Level, 0, *record); });
}

BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  PrinterRecord current;
  auto handle = OpenPrinterOf(hPrinter, current);
  if (!handle) return FALSE;
  // The per-user device mode is the user's own; everything else needs administer access.
  if (Level != 9 && !handle->CanAdminister()) return Fail(ERROR_ACCESS_DENIED);
  if (Level != 0 && !pPrinter) return Fail(ERROR_INVALID_PARAMETER);
  // Level 0 carries no data, only a command, so without one there is nothing to do.
  if (Level == 0 && Command == 0) return Fail(ERROR_INVALID_PARAMETER);

  bool purge = false;
  // The change is made on the record the store passes in, not on current, which may be out of date
  // by now; current supplies just the id.
  DWORD err = Store::UpdatePrinter(current.id, [&](PrinterRecord& r) -> DWORD {
    switch (Level) {
      case 0:
        break;
      case 2:
        if (DWORD e = ApplyInfo2(*reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter), r, false); e != ERROR_SUCCESS)
          return e;
        break;
      case 4: {
        const auto* in = reinterpret_cast<const PRINTER_INFO_4W*>(pPrinter);
        DWORD where = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK;
        r.attributes = (in->Attributes & ~where) | (r.attributes & where);
        break;
      }
      case 5: {
        const auto* in = reinterpret_cast<const PRINTER_INFO_5W*>(pPrinter);
        // A remote printer keeps its name here without an error, as in ApplyInfo2.
        if (in->pPrinterName && r.serverName.empty()) {
          if (DWORD e = CheckPrinterName(WideView(in->pPrinterName)); e != ERROR_SUCCESS) return e;
          r.printerName = WideString(in->pPrinterName);
        }
        if (in->pPortName) {
          if (!*in->pPortName) return ERROR_UNKNOWN_PORT;
          r.portName = WideString(in->pPortName);
        }
        DWORD where = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK;
        r.attributes = (in->Attributes & ~where) | (r.attributes & where);
        r.deviceNotSelectedTimeout = in->DeviceNotSelectedTimeout;
        r.transmissionRetryTimeout = in->TransmissionRetryTimeout;
        break;
      }
      case 7:
        // Publishing needs a directory service, which this machine has not: accepted, no effect.
        break;
      case 8: {
        const auto* dm = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode;
        if (dm && !ValidDevMode(dm)) return ERROR_INVALID_PARAMETER;
        // Null gives an empty vector and so clears the printer's device mode.
        r.devMode = DevModeBytes(dm);
        break;
      }
      case 9: {
        const auto* dm = reinterpret_cast<const PRINTER_INFO_9W*>(pPrinter)->pDevMode;
        if (dm && !ValidDevMode(dm)) return ERROR_INVALID_PARAMETER;
        std::u16string user = CurrentUser();
        // The old entry goes first, so a user has at most one; with a null device mode it is
        // simply removed.
        std::erase_if(r.userDevModes, [&](const auto& e) { return EqualsIgnoreCase(e.first, user); });
        if (dm) r.userDevModes.emplace_back(user, DevModeBytes(dm));
        break;
      }
      default:
        return ERROR_INVALID_LEVEL;
    }
    switch (Command) {
      case 0: break;
      case PRINTER_CONTROL_PAUSE: r.status |= PRINTER_STATUS_PAUSED; break;
      case PRINTER_CONTROL_RESUME: r.status &= ~PRINTER_STATUS_PAUSED; break;
      // Only noted here. The jobs are deleted after the update has succeeded, outside its
      // callback.
      case PRINTER_CONTROL_PURGE: purge = true; break;
      default: return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) return Fail(err);
  // A document still being spooled loses its job here; its next WritePrinter fails with
  // ERROR_PRINT_CANCELLED, since the printer still exists.
  if (purge)
    for (const auto& job : Store::JobsOfPrinter(current.id)) Store::DeleteJob(job.id);
  return TRUE;
}
