#include "package_install.h"

#include "core/handle_owners.h"
#include "host_common.h"
#include "lifecycle/desc_loader.h"
#include "storage/data_folders.h"

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "ini/ini.h"
#include "winspool.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace zunthost {
namespace {

struct CopyStep {
  fs::path source;
  std::string windowsName;
  bool link = false;  // a hard link where the file system allows
};

// Files put into the driver directory, with what they replaced, so a failure can undo them.
class FileTransaction {
 public:
  ~FileTransaction() {
    if (!committed_) Rollback();
  }
  void Copy(const CopyStep& step) {
    zunt::win::MappedPath target;
    std::u16string windowsPath = zunt::win::DriverDirectory() + u"\\" + Wide(step.windowsName);
    if (DWORD err = zunt::win::MapWindowsPath(windowsPath, target); err != ERROR_SUCCESS)
      throw HostError("cannot reach the driver directory: " + ErrorText(err));
    Entry entry{target.host, {}};
    std::error_code ec;
    if (target.exists) {
      entry.backup = target.host + ".zunthost-backup";
      fs::rename(target.host, entry.backup, ec);
      if (ec) throw HostError("cannot replace " + step.windowsName + ": " + ec.message());
    }
    entries_.push_back(entry);
    if (step.link) {
      fs::create_hard_link(step.source, target.host, ec);
      if (!ec) return;
      ec.clear();
    }
    fs::copy_file(step.source, target.host, fs::copy_options::overwrite_existing, ec);
    if (ec) throw HostError("cannot copy " + step.source.string() + ": " + ec.message());
  }
  // Keeps a copy of a file of the machine before it is changed in place (or notes that it
  // was missing), so a rollback puts it back.
  void Keep(const std::u16string& windowsPath) {
    zunt::win::MappedPath target;
    if (DWORD err = zunt::win::MapWindowsPath(windowsPath, target); err != ERROR_SUCCESS)
      throw HostError("cannot reach " + Narrow(windowsPath.c_str()) + ": " + ErrorText(err));
    Entry entry{target.host, {}};
    std::error_code ec;
    if (target.exists) {
      entry.backup = target.host + ".zunthost-backup";
      fs::copy_file(target.host, entry.backup, fs::copy_options::overwrite_existing, ec);
      if (ec) throw HostError("cannot keep " + Narrow(windowsPath.c_str()) + ": " + ec.message());
    }
    entries_.push_back(entry);
  }
  void Commit() {
    committed_ = true;
    std::error_code ec;
    for (const auto& e : entries_)
      if (!e.backup.empty()) fs::remove(e.backup, ec);
  }

 private:
  struct Entry {
    std::string target;
    std::string backup;
  };
  void Rollback() {
    std::error_code ec;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      fs::remove(it->target, ec);
      if (!it->backup.empty()) fs::rename(it->backup, it->target, ec);
    }
  }
  std::vector<Entry> entries_;
  bool committed_ = false;
};

// A driver record as read back, to restore it when a reinstall fails.
struct SavedDriver {
  std::vector<BYTE> buffer;
  DRIVER_INFO_3W* info() { return reinterpret_cast<DRIVER_INFO_3W*>(buffer.data()); }
};

std::optional<SavedDriver> FindDriver(const std::u16string& name) {
  DWORD count = 0, size = 0;
  std::vector<BYTE> buffer;
  const DWORD status = WinQuerySized(buffer, size, [&](BYTE* b, DWORD cb, DWORD* needed) {
    return WinStatusOf(EnumPrinterDriversW(nullptr, nullptr, 3, b, cb, needed, &count));
  });
  if (status != ERROR_SUCCESS || size == 0) return std::nullopt;
  auto* drivers = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!zunt::win::EqualsIgnoreCase(zunt::win::WideView(drivers[i].pName), name)) continue;
    // Keep the record with its strings: the whole buffer, with this entry first.
    SavedDriver saved;
    saved.buffer = buffer;
    std::memcpy(saved.buffer.data(), &drivers[i], sizeof(DRIVER_INFO_3W));
    return saved;
  }
  return std::nullopt;
}

// DRIVER_INFO_3W's dependent files as a multi-string from a comma list.
std::u16string MultiString(const std::string& commaList) {
  std::u16string out;
  size_t pos = 0;
  while (pos <= commaList.size()) {
    size_t comma = commaList.find(',', pos);
    std::string item = commaList.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
    if (b != std::string::npos) out += Wide(item.substr(b, e - b + 1)) + u'\0';
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  out += u'\0';
  return out;
}

// The machine data folder as the driver finds it for a local printer.
std::u16string MachineDataFolder() {
  WCHAR folder[MAX_PATH] = {};
  if (!PathGetMachineDataDirOfHandle(folder, MAX_PATH, nullptr) || !folder[0])
    throw HostError("the machine has no data folder for the driver");
  return folder;
}

std::u16string SystemFolder() {
  WCHAR folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) throw HostError("the machine has no system directory");
  return folder;
}

// The sections of a host INI file merged into a machine's INI file, key by key: what an
// installer (zuntopt.ini) or an administrator (ZUNT.ini) leaves for the driver.
void MergeIni(const std::string& hostFile, const std::u16string& folder, const std::u16string& leaf,
              FileTransaction& files) {
  const Manifest given = Manifest::Load(hostFile);
  const std::vector<std::string> sections = given.SectionNames();
  if (sections.empty()) throw HostError(hostFile + ": no section");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::u16string target = folder + u"\\" + leaf;
  files.Keep(target);
  for (const std::string& section : sections) {
    const std::u16string name = Wide(section);
    for (const auto& [key, value] : given.Section(section)) {
      const std::u16string k = Wide(key), v = Wide(value);
      if (!WritePrivateProfileStringW(name.c_str(), k.c_str(), v.c_str(), target.c_str()))
        throw HostError("cannot write " + key + " of [" + section + "] into " + Narrow(target.c_str()) + ": " +
                        ErrorText(GetLastError()));
    }
  }
}

}  // namespace

bool PrinterExists(const std::string& name) {
  std::u16string wide = Wide(name);
  ScopedPrinter printer;
  return OpenPrinterW(wide.data(), printer.receive(), nullptr) != FALSE;
}

std::string DefaultPrinterName(const std::string& packageDir) {
  Manifest manifest = Manifest::Load(PackageDirectory(packageDir) + "/manifest.ini");
  return manifest.Get("Printer", "Name", "ZUNT Sample");
}

namespace {

// The printer's description compiled once at its install and kept as its .BCS file, as the
// driver's own compile keeps it, so that no user's first open of the printer compiles it.
// A description that does not compile is left to the first open, which says why.
void CompileDescription(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (driver->pDataFile) zunt::desc::DescBuildImage(nullptr, driver->pDataFile, true);
}

}  // namespace

std::string InstallPrinter(const InstallOptions& options) {
  RequireMachine();
  fs::path package = PackageDirectory(options.packageDir);
  fs::path modules = ModuleDirectory(options.moduleDir);
  Manifest manifest = Manifest::Load((package / "manifest.ini").string());
  std::string printerName = options.printerName.empty() ? manifest.Get("Printer", "Name") : options.printerName;
  std::string driverName = manifest.Get("Driver", "Name");
  if (printerName.empty() || driverName.empty()) throw HostError("manifest.ini names no printer or no driver");
  if (PrinterExists(printerName)) throw HostError("printer \"" + printerName + "\" already exists");

  // Every source must be there before anything is copied.
  std::vector<CopyStep> steps;
  for (const auto& [windowsName, file] : manifest.Section("Files")) steps.push_back({package / file, windowsName});
  for (const auto& [windowsName, file] : manifest.Section("Modules"))
    steps.push_back({modules / file, windowsName, options.linkModules});
  for (const auto& step : steps)
    if (!fs::is_regular_file(step.source)) throw HostError("missing file " + step.source.string());

  FileTransaction files;
  for (const auto& step : steps) files.Copy(step);
  if (!options.installOptions.empty())
    MergeIni(options.installOptions, MachineDataFolder(), u"zuntopt.ini", files);
  if (!options.batchInstall.empty()) MergeIni(options.batchInstall, SystemFolder(), u"ZUNT.ini", files);

  std::u16string name = Wide(driverName);
  std::optional<SavedDriver> previous = FindDriver(name);
  std::u16string driverPath = Wide(manifest.Get("Driver", "DriverPath"));
  std::u16string dataFile = Wide(manifest.Get("Driver", "DataFile"));
  std::u16string configFile = Wide(manifest.Get("Driver", "ConfigFile"));
  std::u16string helpFile = Wide(manifest.Get("Driver", "HelpFile"));
  std::u16string dependents = MultiString(manifest.Get("Driver", "DependentFiles"));
  std::u16string datatype = Wide(manifest.Get("Driver", "DefaultDataType", "RAW"));
  std::u16string environment = ZUNT_SPOOLER_ENVIRONMENT;
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = name.data();
  driver.pEnvironment = environment.data();
  driver.pDriverPath = driverPath.data();
  driver.pDataFile = dataFile.data();
  driver.pConfigFile = configFile.data();
  driver.pHelpFile = helpFile.empty() ? nullptr : helpFile.data();
  driver.pDependentFiles = dependents.data();
  driver.pDefaultDataType = datatype.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)))
    throw HostError("cannot add the driver \"" + driverName + "\": " + ErrorText(GetLastError()));

  std::u16string printer = Wide(printerName);
  std::u16string port = Wide(manifest.Get("Printer", "Port", "FILE:"));
  std::u16string comment = Wide(manifest.Get("Printer", "Comment"));
  std::u16string location = Wide(manifest.Get("Printer", "Location"));
  std::u16string processor = u"winprint";
  std::u16string raw = u"RAW";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pPortName = port.data();
  info.pDriverName = name.data();
  info.pComment = comment.data();
  info.pLocation = location.data();
  info.pPrintProcessor = processor.data();
  info.pDatatype = raw.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  // "Hold mismatched documents": the spooler asks the driver (DevQueryPrintEx) before a
  // job goes to the port.
  if (manifest.Get("Printer", "HoldMismatchedDocuments") == "yes") info.Attributes |= PRINTER_ATTRIBUTE_ENABLE_DEVQ;
  info.Priority = 1;
  const ScopedPrinter added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  if (!added) {
    DWORD err = GetLastError();
    if (previous) AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(previous->info()));
    else DeletePrinterDriverW(nullptr, nullptr, name.data());
    throw HostError("cannot add the printer \"" + printerName + "\": " + ErrorText(err));
  }
  CompileDescription(added.get());
  files.Commit();
  if (!options.quiet) std::printf("Installed \"%s\" (driver \"%s\")\n", printerName.c_str(), driverName.c_str());
  return printerName;
}

}  // namespace zunthost
