// Printer drivers: DRIVER_INFO records of the machine and their files in the driver
// directory. A driver's files live in the version folder (...\x64\3); names given without
// a folder are looked for there and then in the environment folder that
// GetPrinterDriverDirectoryW names, from where they are copied in, as the spooler does.
#include "base/machine.h"
#include "base/text.h"
#include "spooler/spool_internal.h"

#include <filesystem>

using namespace zunt::win;
using namespace zunt::win::spool;

namespace {



// Adds, deletes and looks up printer driver records and brings the files they name into the
// version folder. AddPrinterDriverW builds a DriverRecord from the caller's structure, passes each
// file name through ResolveDriverFile and hands the result to Store, which the other record calls
// read or change. Queries fill the caller's buffer through PackInto, whose Packer places fixed
// records by index and the strings they point to. Environment gates these calls: its empty result
// means a platform this machine does not serve. A null or empty server name counts as local.
bool IsLocalServer(const WCHAR* name) { return !name || !*name || EqualsIgnoreCase(WideView(name), LocalServerName()); }

// The environment a caller names; empty when it is not this machine's.
std::u16string Environment(const WCHAR* env) {
  // The constant is returned, not the caller's spelling, so new records hold one form of the name
  // whatever case was passed.
  if (!env || !*env || EqualsIgnoreCase(WideView(env), ZUNT_SPOOLER_ENVIRONMENT)) return ZUNT_SPOOLER_ENVIRONMENT;
  return {};
}

std::u16string EnvironmentDirectory() {
  std::u16string dir = DriverDirectory();  // ...\x64\3
  return dir.substr(0, dir.rfind(u'\\'));
}

// Finds a driver file and makes sure it lies in the version folder; full receives its path there.
DWORD ResolveDriverFile(const std::u16string& given, std::u16string& full) {
  // The leaf is what follows the last separator or drive colon: "C:\drv\ps.dll" gives "ps.dll". A
  // name that ends in a separator leaves nothing and is refused below.
  std::u16string leaf = given.substr(given.find_last_of(u"\\/:") == std::u16string::npos
                                         ? 0
                                         : given.find_last_of(u"\\/:") + 1);
  if (leaf.empty()) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> candidates;
  // Equal lengths mean nothing was cut off, so the name came without a folder. The version folder
  // is tried first, so a file already there is used in place; a name with a folder is tried only
  // as given.
  if (leaf.size() == given.size()) {
    candidates = {DriverDirectory() + u"\\" + leaf, EnvironmentDirectory() + u"\\" + leaf};
  } else {
    candidates = {given};
  }
  MappedPath source;
  bool found = false;
  for (const auto& c : candidates) {
    if (MapWindowsPath(c, source) == ERROR_SUCCESS && source.exists && std::filesystem::is_regular_file(source.host)) {
      found = true;
      break;
    }
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  MappedPath target;
  if (DWORD err = MapWindowsPath(DriverDirectory() + u"\\" + leaf, target); err != ERROR_SUCCESS) return err;
  std::error_code ec;
  // copy_file reports an error when source and target are the same file, so a file found in the
  // version folder must skip the copy. If equivalent itself fails it answers false, and the copy
  // is tried.
  if (!target.exists || !std::filesystem::equivalent(source.host, target.host, ec)) {
    std::filesystem::copy_file(source.host, target.host, std::filesystem::copy_options::overwrite_existing, ec);
    // The cause of a failed copy is not told apart: a full disk gives ERROR_ACCESS_DENIED as well.
    if (ec) return ERROR_ACCESS_DENIED;
    // The first mapping was made before the copy; mapping again makes target describe the file as
    // it now lies there.
    MapWindowsPath(DriverDirectory() + u"\\" + leaf, target);
  }
  full = target.windows;
  return ERROR_SUCCESS;
}

// A template because DRIVER_INFO_2W and DRIVER_INFO_3W are unrelated types that share these member
// names.
template <class Info>
void PackCommon(Packer& p, Info* out, const DriverRecord& d) {
  out->cVersion = d.version;
  out->pName = p.String(d.name);
  out->pEnvironment = p.String(d.environment);
  out->pDriverPath = p.String(d.driverPath);
  out->pDataFile = p.String(d.dataFile);
  out->pConfigFile = p.String(d.configFile);
}

// Any level but 1 and 2 is packed as level 3, so callers must first turn away levels for which
// DriverFixedSize gives 0.
void PackDriver(Packer& p, DWORD level, size_t i, const DriverRecord& d) {
  if (level == 1) {
    p.Fixed<DRIVER_INFO_1W>(i)->pName = p.String(d.name);
  } else if (level == 2) {
    PackCommon(p, p.Fixed<DRIVER_INFO_2W>(i), d);
  } else {
    auto* out = p.Fixed<DRIVER_INFO_3W>(i);
    PackCommon(p, out, d);
    out->pHelpFile = p.String(d.helpFile, true);
    out->pDependentFiles = p.MultiString(d.dependentFiles);
    out->pMonitorName = p.String(d.monitorName, true);
    out->pDefaultDataType = p.String(d.defaultDataType, true);
  }
}

size_t DriverFixedSize(DWORD level) {
  return level == 1 ? sizeof(DRIVER_INFO_1W) : level == 2 ? sizeof(DRIVER_INFO_2W) : level == 3 ? sizeof(DRIVER_INFO_3W) : 0;
}

}  // namespace

BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  // DRIVER_INFO_2W is the start of DRIVER_INFO_3W; only level 3 fields past it are read.
  const auto* in = reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo);
  if (!in->pName || !*in->pName || !in->pDriverPath || !*in->pDriverPath || !in->pDataFile || !*in->pDataFile ||
      !in->pConfigFile || !*in->pConfigFile)
    return Fail(ERROR_INVALID_PARAMETER);
  // The version is only checked; it is not copied into d, whose version stays as DriverRecord sets
  // it.
  if (in->cVersion != 0 && in->cVersion != 3) return Fail(ERROR_INVALID_PARAMETER);
  DriverRecord d;
  d.name = WideString(in->pName);
  d.environment = Environment(in->pEnvironment);
  if (d.environment.empty()) return Fail(ERROR_INVALID_ENVIRONMENT);
  // A driver record replaced: its interface library, loaded before, goes before its files
  // may be replaced, and each printer of the driver is upgraded once the record is in.
  const auto previous = Store::DriverByName(d.name, d.environment);
  if (previous) ReleaseConfigModule(previous->configFile);
  if (DWORD err = ResolveDriverFile(WideString(in->pDriverPath), d.driverPath); err != ERROR_SUCCESS) return Fail(err);
  if (DWORD err = ResolveDriverFile(WideString(in->pDataFile), d.dataFile); err != ERROR_SUCCESS) return Fail(err);
  if (DWORD err = ResolveDriverFile(WideString(in->pConfigFile), d.configFile); err != ERROR_SUCCESS) return Fail(err);
  if (Level == 3) {
    if (in->pHelpFile && *in->pHelpFile)
      if (DWORD err = ResolveDriverFile(WideString(in->pHelpFile), d.helpFile); err != ERROR_SUCCESS) return Fail(err);
    // The list is strings end to end, closed by an empty one. For "a.dll\0b.dll\0\0" f moves on by
    // 5 + 1 characters to offset 6, then to 12, where the empty string ends the loop. A null list
    // adds nothing.
    for (const WCHAR* f = in->pDependentFiles; f && *f; f += WideLength(f) + 1) {
      std::u16string full;
      if (DWORD err = ResolveDriverFile(WideString(f), full); err != ERROR_SUCCESS) return Fail(err);
      d.dependentFiles.push_back(full);
    }
    d.monitorName = WideString(in->pMonitorName);
    d.defaultDataType = WideString(in->pDefaultDataType);
  }
  // The record is stored only after each named file is resolved, so an error return above leaves
  // the stored record as it was. previous had to be read before this, as the same lookup would now
  // find the new record.
  if (DWORD err = Store::PutDriver(d); err != ERROR_SUCCESS) return Fail(err);
  if (previous) {
    // ZUNT-DEPARTURE: the old version's files are not kept aside; the upgrade is told the
    // driver directory, where the new ones now are.
    const std::u16string oldDirectory = DriverDirectory();
    // Printers with a server name are connections to another machine and are left out.
    for (const auto& printer : Store::Printers())
      if (printer.serverName.empty() && EqualsIgnoreCase(printer.driverName, d.name))
        UpgradePrinterDriver(printer.printerName.c_str(), oldDirectory.c_str());
  }
  // The upgrade calls can leave a last error behind, so success is set explicitly.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName) {
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (!pDriverName || !*pDriverName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string env = Environment(pEnvironment);
  if (env.empty()) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (!IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD err = Store::DeleteDriver(WideView(pDriverName), env); err != ERROR_SUCCESS) return Fail(err);
  return TRUE;
}

// Callers such as ConfigFileOf call twice: first with no buffer to learn the size, then with one
// that large. The needed size is zeroed up front, so a failure before PackInto reports 0 bytes.
BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  std::shared_ptr<const PrinterRecord> printer;
  if (!OpenPrinterOf(hPrinter, printer)) return FALSE;
  if (DriverFixedSize(Level) == 0) return Fail(ERROR_INVALID_LEVEL);
  std::u16string env = Environment(pEnvironment);
  // A foreign environment is answered here as an unknown driver, where the other calls give
  // ERROR_INVALID_ENVIRONMENT.
  if (env.empty()) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  auto driver = Store::DriverByName(printer->driverName, env);
  if (!driver) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  return PackInto(pDriverInfo, cbBuf, pcbNeeded, DriverFixedSize(Level),
                  [&](Packer& p) { PackDriver(p, Level, 0, *driver); });
}

BOOL WINAPI EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  *pcReturned = 0;
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (DriverFixedSize(Level) == 0) return Fail(ERROR_INVALID_LEVEL);
  std::u16string env = Environment(pEnvironment);
  if (env.empty()) return Fail(ERROR_INVALID_ENVIRONMENT);
  std::vector<DriverRecord> drivers;
  // Matching records are moved out of the returned list, so Store::Drivers() must not hand out a
  // mutable reference to the store's own.
  for (auto& d : Store::Drivers())
    if (EqualsIgnoreCase(d.environment, env)) drivers.push_back(std::move(d));
  BOOL ok = PackInto(pDriverInfo, cbBuf, pcbNeeded, DriverFixedSize(Level) * drivers.size(), [&](Packer& p) {
    for (size_t i = 0; i < drivers.size(); ++i) PackDriver(p, Level, i, drivers[i]);
  });
  // The count is set only when the records were written; a caller whose buffer was too small sees
  // 0 and the size to allocate.
  if (ok) *pcReturned = static_cast<DWORD>(drivers.size());
  return ok;
}

// Names the folder above the version folder, where ResolveDriverFile looks second for bare names.
// Files a caller puts there are thus found by AddPrinterDriverW. The result is a bare string,
// hence the fixed size of 0.
BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  if (!IsLocalServer(pName)) return Fail(ERROR_INVALID_NAME);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (Environment(pEnvironment).empty()) return Fail(ERROR_INVALID_ENVIRONMENT);
  std::u16string dir = EnvironmentDirectory();
  return PackInto(pDriverDirectory, cbBuf, pcbNeeded, 0, [&](Packer& p) { p.String(dir); });
}
