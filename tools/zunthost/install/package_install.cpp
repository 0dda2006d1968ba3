#include "package_install.h"

#include "core/handle_owners.h"
#include "host_common.h"
#include "lifecycle/desc_loader.h"
#include "storage/data_folders.h"

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/host_paths.h"
#include "ini/ini.h"
#include "sync/sync.h"
#include "winspool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zunthost {
namespace {

struct CopyStep {
  fs::path source;
  std::string windowsName;
  bool link = false;  // a hard link where the file system allows
};

// One install at a time on a machine: the transaction's journal and the spooler's driver
// record are the machine's, not the run's. A run killed while it held the lock leaves it
// to the next (the mutex is abandoned), which finds the killed run's journal.
class InstallLock {
 public:
  InstallLock() : mutex_(CreateMutexW(nullptr, FALSE, u"Global\\ZuntHostInstall")) {
    if (!mutex_) throw HostError("cannot make the install lock: " + ErrorText(GetLastError()));
    const DWORD waited = WaitForSingleObject(mutex_.get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
      throw HostError("cannot take the install lock: " + ErrorText(GetLastError()));
  }
  ~InstallLock() { ReleaseMutex(mutex_.get()); }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  ScopedObject mutex_;
};

// What an install changes on the machine, written ahead of each change into a journal in
// the machine folder, so that a run killed half-way leaves enough for the next install to
// finish (the printer was added) or undo (it was not) what it did.
//
//   printer <name>                     the printer the install adds
//   new-driver <name>                  the driver record did not exist before
//   file <target> <backup> <staged>    a file replaced (backup "-": there was none)
//   added                              the printer was added: the install stands
//
// Fields are separated by tabs; paths are host paths. Each new file is first copied (or
// linked) beside its target under the transaction's own name, the old file linked to its
// backup name, and then the new one renamed over the target: a kill at any moment leaves
// the old file or the new one in place, never none.
class Journal {
 public:
  static std::string Path() {
    const std::string area = zunt::win::MachineArea("zunthost");
    return area.empty() ? std::string() : area + "/install.journal";
  }
  // The journal so far with `line`, replacing the last one whole: written beside it, then
  // renamed over it.
  void Add(const std::string& line) {
    text_ += line + "\n";
    const std::string path = Path();
    if (path.empty() || !zunt::win::MakeHostFolders(fs::path(path).parent_path().string()))
      throw HostError("cannot keep the install's journal in the machine folder");
    const std::string part = path + ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << text_;
      out.flush();
      if (!out) throw HostError("cannot write the install's journal " + part);
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) throw HostError("cannot keep the install's journal " + path + ": " + ec.message());
  }
  static std::string Read() {
    std::ifstream in(Path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Remove() {
    std::error_code ec;
    fs::remove(Path(), ec);
  }

 private:
  std::string text_;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

struct FileEntry {
  std::string target, backup, staged;  // backup empty: the target did not exist before
};

// Puts the files of a transaction back as they were, last first: a staged copy is
// removed, a backup renamed over its target, a target that had none removed. A target
// whose backup was never made was never replaced, and stays; nor was one whose backup is
// still a second link to it (the run stopped between the two), and renaming a link over
// its own file would leave both names: the backup name goes.
void UndoFiles(const std::vector<FileEntry>& entries) {
  std::error_code ec;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->staged.empty()) fs::remove(it->staged, ec);
    if (it->backup.empty()) fs::remove(it->target, ec);
    else if (!fs::exists(it->backup, ec)) continue;
    else if (fs::equivalent(it->backup, it->target, ec)) fs::remove(it->backup, ec);
    else fs::rename(it->backup, it->target, ec);
  }
}

void DropBackups(const std::vector<FileEntry>& entries) {
  std::error_code ec;
  for (const FileEntry& e : entries) {
    if (!e.staged.empty()) fs::remove(e.staged, ec);
    if (!e.backup.empty()) fs::remove(e.backup, ec);
  }
}

// Files put into the machine, with what they replaced, so a failure can undo them.
class FileTransaction {
 public:
  FileTransaction(const std::string& printerName, bool newDriver, const std::string& driverName)
      : id_(std::to_string(getpid())) {
    journal_.Add("printer\t" + printerName);
    if (newDriver) journal_.Add("new-driver\t" + driverName);
  }
  ~FileTransaction() {
    if (committed_) return;
    if (added_) DropBackups(entries_);
    else UndoFiles(entries_);
    Journal::Remove();
  }
  void Copy(const CopyStep& step) {
    zunt::win::MappedPath target;
    std::u16string windowsPath = zunt::win::DriverDirectory() + u"\\" + Wide(step.windowsName);
    if (DWORD err = zunt::win::MapWindowsPath(windowsPath, target); err != ERROR_SUCCESS)
      throw HostError("cannot reach the driver directory: " + ErrorText(err));
    FileEntry& entry = Plan(target);
    std::error_code ec;
    bool linked = false;
    if (step.link) {
      fs::create_hard_link(step.source, entry.staged, ec);
      linked = !ec;
      ec.clear();
    }
    if (!linked) fs::copy_file(step.source, entry.staged, fs::copy_options::overwrite_existing, ec);
    if (ec) throw HostError("cannot copy " + step.source.string() + ": " + ec.message());
    KeepOld(entry, step.windowsName);
    fs::rename(entry.staged, entry.target, ec);
    if (ec) throw HostError("cannot replace " + step.windowsName + ": " + ec.message());
    // A staged link to the file already in place renames to nothing and stays: it goes.
    fs::remove(entry.staged, ec);
    entry.staged.clear();
  }
  // Keeps a copy of a file of the machine before it is changed in place (or notes that it
  // was missing), so a rollback puts it back.
  void Keep(const std::u16string& windowsPath) {
    zunt::win::MappedPath target;
    if (DWORD err = zunt::win::MapWindowsPath(windowsPath, target); err != ERROR_SUCCESS)
      throw HostError("cannot reach " + Narrow(windowsPath.c_str()) + ": " + ErrorText(err));
    FileEntry& entry = Plan(target);
    entry.staged.clear();
    KeepOld(entry, Narrow(windowsPath.c_str()));
  }
  // The printer was added: the install stands whatever happens after. A journal that
  // cannot say so still names the printer, whose existence says it.
  void MarkAdded() {
    added_ = true;
    try {
      journal_.Add("added");
    } catch (const HostError&) {
    }
  }
  void Commit() {
    committed_ = true;
    DropBackups(entries_);
    Journal::Remove();
  }

 private:
  FileEntry& Plan(const zunt::win::MappedPath& target) {
    FileEntry entry{target.host, target.exists ? target.host + ".zunthost-old-" + id_ : std::string(),
                    target.host + ".zunthost-new-" + id_};
    journal_.Add("file\t" + entry.target + "\t" + (entry.backup.empty() ? "-" : entry.backup) + "\t" + entry.staged);
    entries_.push_back(entry);
    return entries_.back();
  }
  // The old file under its backup name, whole or not at all: a second link to it, or a
  // copy renamed into place once written.
  void KeepOld(const FileEntry& entry, const std::string& shown) {
    if (entry.backup.empty()) return;
    std::error_code ec;
    fs::create_hard_link(entry.target, entry.backup, ec);
    if (!ec) return;
    const std::string part = entry.backup + ".part";
    ec.clear();
    fs::copy_file(entry.target, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, entry.backup, ec);
    if (ec) {
      const std::string why = ec.message();
      fs::remove(part, ec);
      throw HostError("cannot keep " + shown + ": " + why);
    }
  }

  std::string id_;
  Journal journal_;
  std::vector<FileEntry> entries_;
  bool added_ = false;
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
    // Keep the record with its strings: the whole buffer, with this entry first and its
    // strings pointing into the kept copy (the enumeration's buffer goes with this call).
    SavedDriver saved;
    saved.buffer = buffer;
    DRIVER_INFO_3W* kept = saved.info();
    std::memcpy(kept, &drivers[i], sizeof(DRIVER_INFO_3W));
    for (LPWSTR* text : {&kept->pName, &kept->pEnvironment, &kept->pDriverPath, &kept->pDataFile, &kept->pConfigFile,
                         &kept->pHelpFile, &kept->pDependentFiles, &kept->pMonitorName, &kept->pDefaultDataType}) {
      const auto* at = reinterpret_cast<const BYTE*>(*text);
      if (at >= buffer.data() && at < buffer.data() + buffer.size())
        *text = reinterpret_cast<LPWSTR>(saved.buffer.data() + (at - buffer.data()));
      else
        *text = nullptr;  // not in the record's buffer: nothing to keep
    }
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

namespace {

// What a killed install left, finished or undone under the install lock before the next
// install starts: an install whose printer was added stands (its backups go); any other
// has its files put back and a driver record it added removed again. Says which on
// standard error.
void RecoverKilledInstall() {
  if (Journal::Path().empty() || !fs::exists(Journal::Path())) return;
  const std::string text = Journal::Read();
  std::string printer, newDriver;
  bool added = false;
  std::vector<FileEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> f = Fields(text.substr(at, end - at));
    at = end + 1;
    if (f[0] == "printer" && f.size() == 2) printer = f[1];
    else if (f[0] == "new-driver" && f.size() == 2) newDriver = f[1];
    else if (f[0] == "added") added = true;
    else if (f[0] == "file" && f.size() == 4) entries.push_back({f[1], f[2] == "-" ? std::string() : f[2], f[3]});
  }
  // The printer is added before the journal says so: a printer of that name now is the
  // killed run's (an install never starts over an existing one).
  added = added || (!printer.empty() && PrinterExists(printer));
  if (added) {
    DropBackups(entries);
  } else {
    UndoFiles(entries);
    if (!newDriver.empty()) {
      std::u16string name = Wide(newDriver);
      DeletePrinterDriverW(nullptr, nullptr, name.data());
    }
  }
  Journal::Remove();
  std::fprintf(stderr, "install: %s the install of \"%s\" that an earlier run left unfinished\n",
               added ? "finished" : "undid", printer.c_str());
}

}  // namespace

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

namespace {

// The help file of a language: the two letters before the extension of the package's
// help file replaced by the language's code, which must be two ASCII letters (it becomes
// part of a file name).
std::string LanguageHelpFile(const std::string& helpFile, const std::string& code) {
  const bool letters = code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
                       std::isalpha(static_cast<unsigned char>(code[1])) && static_cast<unsigned char>(code[0]) < 0x80 &&
                       static_cast<unsigned char>(code[1]) < 0x80;
  if (!letters) throw HostError("install: --language takes a two-letter language code (us, gm, ...), not \"" + code + "\"");
  const std::size_t dot = helpFile.find_last_of('.');
  if (dot == std::string::npos || dot < 2) throw HostError("the manifest's help file \"" + helpFile + "\" names no language");
  std::string name = helpFile;
  name[dot - 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[0])));
  name[dot - 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[1])));
  return name;
}

// The manifest's sections of a model: {driver section, printer section}.
std::pair<std::string, std::string> ModelSections(const Manifest& manifest, const std::string& model) {
  if (model.empty() || model == manifest.Get("Driver", "Model")) return {"Driver", "Printer"};
  const std::string driver = "Driver " + model, printer = "Printer " + model;
  if (manifest.Section(driver).empty() || manifest.Section(printer).empty()) throw HostError("install: the package has no model \"" + model + "\"");
  return {driver, printer};
}

}  // namespace

std::string InstallPrinter(const InstallOptions& options) {
  RequireMachine();
  fs::path package = PackageDirectory(options.packageDir);
  fs::path modules = ModuleDirectory(options.moduleDir);
  Manifest manifest = Manifest::Load((package / "manifest.ini").string());
  const auto [driverSection, printerSection] = ModelSections(manifest, options.model);
  std::string printerName =
      options.printerName.empty() ? manifest.Get(printerSection, "Name") : options.printerName;
  std::string driverName = manifest.Get(driverSection, "Name");
  if (printerName.empty() || driverName.empty()) throw HostError("manifest.ini names no printer or no driver");
  const InstallLock lock;
  RecoverKilledInstall();
  if (PrinterExists(printerName)) throw HostError("printer \"" + printerName + "\" already exists");

  std::string helpName = manifest.Get(driverSection, "HelpFile");
  if (!options.language.empty()) helpName = LanguageHelpFile(helpName, options.language);

  // Every source must be there before anything is copied.
  std::vector<CopyStep> steps;
  for (const auto& [windowsName, file] : manifest.Section("Files")) steps.push_back({package / file, windowsName});
  const auto listed = manifest.Section("Files");
  const bool helpListed = std::any_of(listed.begin(), listed.end(), [&](const auto& f) { return f.first == helpName; });
  if (!options.language.empty() && !helpListed) {
    if (!fs::is_regular_file(package / helpName))
      throw HostError("the package has no help file for language \"" + options.language + "\" (" + helpName + ")");
    steps.push_back({package / helpName, helpName});
  }
  for (const auto& [windowsName, file] : manifest.Section("Modules"))
    steps.push_back({modules / file, windowsName, options.linkModules});
  for (const auto& step : steps)
    if (!fs::is_regular_file(step.source)) throw HostError("missing file " + step.source.string());

  std::u16string name = Wide(driverName);
  std::optional<SavedDriver> previous = FindDriver(name);
  FileTransaction files(printerName, !previous, driverName);
  for (const auto& step : steps) files.Copy(step);
  if (!options.installOptions.empty())
    MergeIni(options.installOptions, MachineDataFolder(), u"zuntopt.ini", files);
  if (!options.batchInstall.empty()) MergeIni(options.batchInstall, SystemFolder(), u"ZUNT.ini", files);

  std::u16string driverPath = Wide(manifest.Get(driverSection, "DriverPath"));
  std::u16string dataFile = Wide(manifest.Get(driverSection, "DataFile"));
  std::u16string configFile = Wide(manifest.Get(driverSection, "ConfigFile"));
  std::u16string helpFile = Wide(helpName);
  std::u16string dependents = MultiString(manifest.Get(driverSection, "DependentFiles"));
  std::u16string datatype = Wide(manifest.Get(driverSection, "DefaultDataType", "RAW"));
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
  std::u16string port = Wide(manifest.Get(printerSection, "Port", "FILE:"));
  std::u16string comment = Wide(manifest.Get(printerSection, "Comment"));
  std::u16string location = Wide(manifest.Get(printerSection, "Location"));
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
  if (manifest.Get(printerSection, "HoldMismatchedDocuments") == "yes") info.Attributes |= PRINTER_ATTRIBUTE_ENABLE_DEVQ;
  info.Priority = 1;
  const ScopedPrinter added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  if (!added) {
    DWORD err = GetLastError();
    if (previous) AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(previous->info()));
    else DeletePrinterDriverW(nullptr, nullptr, name.data());
    throw HostError("cannot add the printer \"" + printerName + "\": " + ErrorText(err));
  }
  files.MarkAdded();
  CompileDescription(added.get());
  files.Commit();
  if (!options.quiet) std::printf("Installed \"%s\" (driver \"%s\")\n", printerName.c_str(), driverName.c_str());
  return printerName;
}

}  // namespace zunthost
