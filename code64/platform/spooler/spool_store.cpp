#include "spooler/spool_store.h"

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/generations.h"
#include "host/host_file.h"
#include "host/host_lock.h"
#include "host/host_paths.h"
#include "spooler/winspool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

namespace zunt::win::spool {
namespace {

// ---- Text form of record values ------------------------------------------------------

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-8 with escapes, lossless for any UTF-16 text: '\\' doubles, control characters and
// lone surrogates become \uXXXX, so a value never holds a tab or a line end.
std::string Escape(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    } else if (c == u'\\') {
      out += "\\\\";
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string Unescape(std::string_view s) {
  std::u16string out;
  size_t i = 0;
  auto push = [&](char32_t cp) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  };
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == '\\' && i + 1 < s.size()) {
      if (s[i + 1] == 'u' && i + 5 < s.size()) {
        push(static_cast<char32_t>(std::strtoul(std::string(s.substr(i + 2, 4)).c_str(), nullptr, 16)));
        i += 6;
      } else {
        out += char16_t(s[i + 1]);
        i += 2;
      }
      continue;
    }
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
      push(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    push(cp);
    i += 1 + extra;
  }
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<uint8_t> Unhex(std::string_view s) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  std::vector<uint8_t> out(s.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(nibble(s[2 * i]) << 4 | nibble(s[2 * i + 1]));
  return out;
}

std::vector<std::string> SplitTabs(std::string_view s) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t tab = s.find('\t', pos);
    parts.emplace_back(s.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }
  return parts;
}

class RecordText {
 public:
  void Str(const char* key, std::u16string_view v) { Line(key, Escape(v)); }
  void Num(const char* key, uint64_t v) { Line(key, std::to_string(v)); }
  void Bytes(const char* key, const std::vector<uint8_t>& v) { Line(key, Hex(v)); }
  void Line(const char* key, const std::string& v) { text_ += std::string(key) + "=" + v + "\n"; }
  void Comment(const char* text) { text_ += std::string("# ") + text + "\n"; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields ParseFields(const std::string& text) {
  Fields fields;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    fields.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return fields;
}

uint64_t ToNum(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 10); }

// ---- Files ---------------------------------------------------------------------------

// A folder of the spooler's area; made by the first write that needs it, so that reads
// cost no system call for it.
std::string Folder(const char* sub) {
  std::string area = MachineArea("spooler");
  if (area.empty()) return {};
  return area + "/" + sub;
}

std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::optional<std::string> ReadFile(const std::string& path) {
  std::string text;
  if (ReadHostFile(path, text) != ERROR_SUCCESS) return std::nullopt;
  return text;
}

// The record is replaced whole by rename; its temporary file lives in the machine's
// temporary folder, so a writer killed half-way leaves nothing among the records.
bool WriteFileAtomically(const std::string& path, const std::string& text,
                         Durability durability = Durability::Durable) {
  DWORD err = ReplaceHostFile(path, text, nullptr, durability);
  if (err == ERROR_PATH_NOT_FOUND && MakeHostFolders(ParentOf(path))) err = ReplaceHostFile(path, text, nullptr, durability);
  return err == ERROR_SUCCESS;
}

// Files "<id><suffix>" of a folder, in id order.
std::vector<uint64_t> IdsIn(const std::string& folder, const std::string& suffix) {
  std::vector<uint64_t> ids;
  ForEachHostEntry(folder, [&](const char* entry) {
    const std::string name = entry;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        name.find_first_not_of("0123456789") == name.size() - suffix.size())
      ids.push_back(ToNum(name.substr(0, name.size() - suffix.size())));
    return true;
  });
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The machine-wide lock of every spooler change.
// Every change runs under it, and its end tells every process of the machine that the
// records may have changed (before the lock is let go, so the next writer's change is
// counted after this one).
class SpoolerLock {
 public:
  SpoolerLock() {
    const std::string locks = MachineArea("locks");
    if (!locks.empty()) lock_.Acquire(locks + "/spooler.lock", true);
  }
  ~SpoolerLock() {
    if (lock_.Held() && !marked_) BumpGeneration(Generation::Spooler);
  }
  SpoolerLock(const SpoolerLock&) = delete;
  SpoolerLock& operator=(const SpoolerLock&) = delete;
  bool Held() const { return lock_.Held(); }
  // Marks the change at once, the lock still held, and gives the counter it moved to (no
  // other process can move it before the lock goes): the writer may keep what it wrote as
  // the records of that counter. The lock's end then moves it no further.
  std::optional<GenerationStamp> MarkChanged() {
    if (!lock_.Held() || marked_) return std::nullopt;
    BumpGeneration(Generation::Spooler);
    marked_ = true;
    return ReadGeneration(Generation::Spooler);
  }
  // Nothing was changed: the lock's end leaves the counter, and what every process read stands.
  void MarkUnchanged() { marked_ = true; }

 private:
  HostFileLock lock_;
  bool marked_ = false;
};

// Next id for any record; call with the lock held. 0 when the counter cannot be kept:
// handing the id out anyway would give it again to the next record, over this one.
// A job's id is kept without a sync (its record is not synced before its end either): after
// a crash of the host the counter may stand below a job that was kept, so an id a job's
// files still hold is passed over.
std::string JobPath(uint64_t id);
uint64_t NextId(Durability durability = Durability::Durable) {
  std::string area = MachineArea("spooler");
  std::string path = area + "/next-id";
  uint64_t last = 0;
  if (auto text = ReadFile(path)) last = ToNum(*text);
  uint64_t next = last + 1;
  if (durability == Durability::Volatile) {
    HostPathInfo info;
    while (StatHostPath(JobPath(next), info) || StatHostPath(JobSpoolPath(next), info)) ++next;
  }
  if (!WriteFileAtomically(path, std::to_string(next) + "\n", durability)) return 0;
  return next;
}

// ---- Printers --------------------------------------------------------------------------

std::string PrinterPath(uint64_t id) { return Folder("printers") + "/" + std::to_string(id) + ".printer"; }

// One printer-data value's line of a printer's file, its line end included.
std::string DataLineText(const DataValue& v) {
  return "Data=" + Escape(v.key) + "\t" + Escape(v.name) + "\t" + std::to_string(v.type) + "\t" + Hex(v.bytes) + "\n";
}

std::string PrinterText(const PrinterRecord& p) {
  RecordText t;
  t.Comment("printer record of the stand-in spooler");
  t.Str("ServerName", p.serverName);
  t.Str("PrinterName", p.printerName);
  t.Str("ShareName", p.shareName);
  t.Str("PortName", p.portName);
  t.Str("DriverName", p.driverName);
  t.Str("Comment", p.comment);
  t.Str("Location", p.location);
  t.Str("SepFile", p.sepFile);
  t.Str("PrintProcessor", p.printProcessor);
  t.Str("Datatype", p.datatype);
  t.Str("Parameters", p.parameters);
  t.Num("Attributes", p.attributes);
  t.Num("Priority", p.priority);
  t.Num("DefaultPriority", p.defaultPriority);
  t.Num("StartTime", p.startTime);
  t.Num("UntilTime", p.untilTime);
  t.Num("Status", p.status);
  t.Num("DeviceNotSelectedTimeout", p.deviceNotSelectedTimeout);
  t.Num("TransmissionRetryTimeout", p.transmissionRetryTimeout);
  if (p.offeredOnly) t.Num("OfferedOnly", 1);
  t.Bytes("DevMode", p.devMode);
  for (const auto& [user, dm] : p.userDevModes) t.Line("UserDevMode", Escape(user) + "\t" + Hex(dm));
  std::string text = t.Text();
  // The values come last, one line each, in the record's order: a change of one value
  // edits its line alone (ChangeKeptData).
  for (const auto& v : p.data) text += DataLineText(v);
  return text;
}

PrinterRecord ParsePrinter(uint64_t id, const std::string& text) {
  PrinterRecord p;
  p.id = id;
  for (const auto& [k, v] : ParseFields(text)) {
    if (k == "ServerName") p.serverName = Unescape(v);
    else if (k == "PrinterName") p.printerName = Unescape(v);
    else if (k == "ShareName") p.shareName = Unescape(v);
    else if (k == "PortName") p.portName = Unescape(v);
    else if (k == "DriverName") p.driverName = Unescape(v);
    else if (k == "Comment") p.comment = Unescape(v);
    else if (k == "Location") p.location = Unescape(v);
    else if (k == "SepFile") p.sepFile = Unescape(v);
    else if (k == "PrintProcessor") p.printProcessor = Unescape(v);
    else if (k == "Datatype") p.datatype = Unescape(v);
    else if (k == "Parameters") p.parameters = Unescape(v);
    else if (k == "Attributes") p.attributes = static_cast<DWORD>(ToNum(v));
    else if (k == "Priority") p.priority = static_cast<DWORD>(ToNum(v));
    else if (k == "DefaultPriority") p.defaultPriority = static_cast<DWORD>(ToNum(v));
    else if (k == "StartTime") p.startTime = static_cast<DWORD>(ToNum(v));
    else if (k == "UntilTime") p.untilTime = static_cast<DWORD>(ToNum(v));
    else if (k == "Status") p.status = static_cast<DWORD>(ToNum(v));
    else if (k == "DeviceNotSelectedTimeout") p.deviceNotSelectedTimeout = static_cast<DWORD>(ToNum(v));
    else if (k == "TransmissionRetryTimeout") p.transmissionRetryTimeout = static_cast<DWORD>(ToNum(v));
    else if (k == "OfferedOnly") p.offeredOnly = ToNum(v) != 0;
    else if (k == "DevMode") p.devMode = Unhex(v);
    else if (k == "UserDevMode") {
      auto parts = SplitTabs(v);
      if (parts.size() == 2) p.userDevModes.emplace_back(Unescape(parts[0]), Unhex(parts[1]));
    } else if (k == "Data") {
      auto parts = SplitTabs(v);
      if (parts.size() == 4)
        p.data.push_back({Unescape(parts[0]), Unescape(parts[1]), static_cast<DWORD>(ToNum(parts[2])), Unhex(parts[3])});
    }
  }
  return p;
}

std::optional<PrinterRecord> LoadPrinter(uint64_t id) {
  auto text = ReadFile(PrinterPath(id));
  if (!text) return std::nullopt;
  return ParsePrinter(id, *text);
}

std::vector<PrinterRecord> LoadPrinters() {
  std::vector<PrinterRecord> out;
  std::string folder = Folder("printers");
  if (folder.empty()) return out;
  for (uint64_t id : IdsIn(folder, ".printer"))
    if (auto p = LoadPrinter(id)) out.push_back(std::move(*p));
  return out;
}

// ---- Drivers ---------------------------------------------------------------------------

std::string DriverPath(uint64_t id) { return Folder("drivers") + "/" + std::to_string(id) + ".driver"; }

std::string DriverText(const DriverRecord& d) {
  RecordText t;
  t.Comment("driver record of the stand-in spooler");
  t.Num("Version", d.version);
  t.Str("Name", d.name);
  t.Str("Environment", d.environment);
  t.Str("DriverPath", d.driverPath);
  t.Str("DataFile", d.dataFile);
  t.Str("ConfigFile", d.configFile);
  t.Str("HelpFile", d.helpFile);
  for (const auto& f : d.dependentFiles) t.Str("DependentFile", f);
  t.Str("MonitorName", d.monitorName);
  t.Str("DefaultDataType", d.defaultDataType);
  return t.Text();
}

DriverRecord ParseDriver(uint64_t id, const std::string& text) {
  DriverRecord d;
  d.id = id;
  for (const auto& [k, v] : ParseFields(text)) {
    if (k == "Version") d.version = static_cast<DWORD>(ToNum(v));
    else if (k == "Name") d.name = Unescape(v);
    else if (k == "Environment") d.environment = Unescape(v);
    else if (k == "DriverPath") d.driverPath = Unescape(v);
    else if (k == "DataFile") d.dataFile = Unescape(v);
    else if (k == "ConfigFile") d.configFile = Unescape(v);
    else if (k == "HelpFile") d.helpFile = Unescape(v);
    else if (k == "DependentFile") d.dependentFiles.push_back(Unescape(v));
    else if (k == "MonitorName") d.monitorName = Unescape(v);
    else if (k == "DefaultDataType") d.defaultDataType = Unescape(v);
  }
  return d;
}

std::vector<DriverRecord> LoadDrivers() {
  std::vector<DriverRecord> out;
  std::string folder = Folder("drivers");
  if (folder.empty()) return out;
  for (uint64_t id : IdsIn(folder, ".driver"))
    if (auto text = ReadFile(DriverPath(id))) out.push_back(ParseDriver(id, *text));
  return out;
}

// ---- Printer data kept by a batch -------------------------------------------------------

struct DataOp {
  DataValue value;
  bool remove = false;
};

// The values set or deleted within a batch, by printer, not yet written; each printer's
// in the order of the calls. Taken under the cache's lock when both are needed.
struct PendingData {
  std::mutex lock;
  std::thread::id owner;  // the thread whose calls the batch keeps
  int depth = 0;
  std::unordered_map<uint64_t, std::vector<DataOp>> ops;
};

PendingData& Pending() {
  static auto* pending = new PendingData;  // never destroyed: calls may come during exit
  return *pending;
}

bool InBatch() {
  PendingData& d = Pending();
  std::lock_guard<std::mutex> guard(d.lock);
  return d.depth > 0 && d.owner == std::this_thread::get_id();
}

void ApplyOp(PrinterRecord& r, const DataOp& op) {
  DataValue* existing = r.FindData(op.value.key, op.value.name);
  if (op.remove) {
    if (existing) r.data.erase(r.data.begin() + (existing - r.data.data()));
  } else if (existing) {
    existing->type = op.value.type;
    existing->bytes = op.value.bytes;
  } else {
    r.data.push_back(op.value);
  }
}

// The record as this process is to see it: with the kept values of a batch on it.
void ApplyPending(PrinterRecord& r) {
  PendingData& d = Pending();
  std::lock_guard<std::mutex> guard(d.lock);
  if (auto it = d.ops.find(r.id); it != d.ops.end())
    for (const DataOp& op : it->second) ApplyOp(r, op);
}

std::vector<DataOp> TakePending(uint64_t id) {
  PendingData& d = Pending();
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.ops.find(id);
  if (it == d.ops.end()) return {};
  std::vector<DataOp> ops = std::move(it->second);
  d.ops.erase(it);
  return ops;
}

// Gives back values taken for a write that did not happen, before any kept since.
void ReturnPending(uint64_t id, std::vector<DataOp> ops) {
  if (ops.empty()) return;
  PendingData& d = Pending();
  std::lock_guard<std::mutex> guard(d.lock);
  std::vector<DataOp>& kept = d.ops[id];
  ops.insert(ops.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  kept = std::move(ops);
}

// ---- What this process read ------------------------------------------------------------

// The printer, driver and job records as this process last read them, good while the
// machine's spooler counter stays where it was before they were read: a call asks the
// counter (a memory load) instead of listing the folder and parsing every record again.
// Every change of these records runs under the spooler lock, whose end moves the counter.
struct ReadCache {
  std::mutex lock;
  std::optional<GenerationStamp> stamp;
  bool printersRead = false;
  bool driversRead = false;
  bool jobsRead = false;
  std::vector<std::shared_ptr<const PrinterRecord>> printers;  // id order
  std::vector<std::shared_ptr<const DriverRecord>> drivers;
  std::vector<JobRecord> jobs;  // id order
  // Per kept printer: its file's text as this process last wrote it (empty until then, or
  // when the kept record shows what the file does not), and whether the kept record was
  // handed to a reader, who may hold it past the cache's lock. A record never handed out is
  // changed in place by a change of one value; one handed out is copied first.
  struct PrinterState {
    std::string text;
    bool handedOut = false;
  };
  std::unordered_map<uint64_t, PrinterState> states;
};

ReadCache& Cache() {
  static auto* cache = new ReadCache;  // never destroyed: calls may come during exit
  return *cache;
}

enum class Records { Printers, Drivers, Jobs };

std::vector<JobRecord> LoadJobs();

// Runs `use` on the cache brought up to date for `what`, under its lock. Without a
// counter nothing is kept: the records are read for this call alone.
template <class Use>
auto WithCache(Records what, Use&& use) {
  ReadCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  const std::optional<GenerationStamp> stamp = ReadGeneration(Generation::Spooler);
  if (!stamp || c.stamp != stamp) {
    c.stamp = stamp;
    c.printersRead = c.driversRead = c.jobsRead = false;
    c.printers.clear();
    c.states.clear();
    c.drivers.clear();
    c.jobs.clear();
  }
  if (what == Records::Printers && !c.printersRead) {
    for (auto& p : LoadPrinters()) {
      ApplyPending(p);
      auto kept = std::make_shared<PrinterRecord>(std::move(p));
      kept->dataIndex.Build(kept->data);
      c.printers.push_back(std::move(kept));
    }
    c.printersRead = stamp.has_value();
  }
  if (what == Records::Drivers && !c.driversRead) {
    for (auto& d : LoadDrivers()) c.drivers.push_back(std::make_shared<const DriverRecord>(std::move(d)));
    c.driversRead = stamp.has_value();
  }
  if (what == Records::Jobs && !c.jobsRead) {
    c.jobs = LoadJobs();
    c.jobsRead = stamp.has_value();
  }
  return use(c);
}

std::shared_ptr<const PrinterRecord> CachedPrinter(uint64_t id) {
  return WithCache(Records::Printers, [id](ReadCache& c) -> std::shared_ptr<const PrinterRecord> {
    for (const auto& p : c.printers)
      if (p->id == id) {
        c.states[id].handedOut = true;
        return p;
      }
    return nullptr;
  });
}

// A copy of the printer's record as this process keeps it, when the kept records are those
// of the machine's counter `now` (read under the spooler lock, so no change can follow);
// nullopt when they are not, or the printer is not among them.
std::optional<PrinterRecord> KeptPrinterCopy(uint64_t id, const std::optional<GenerationStamp>& now) {
  ReadCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!now || c.stamp != now || !c.printersRead) return std::nullopt;
  for (const auto& p : c.printers)
    if (p->id == id) return *p;
  return std::nullopt;
}

// After this process's own change of one printer record under the spooler lock (the
// counter moved from `before` to `after`, and nothing else changed): the kept records take
// the record as written instead of reading every record again at the next call. The text
// reads back into the same record, so another process that reads the file sees the same.
void KeepWrittenPrinter(PrinterRecord written, std::string text, const std::optional<GenerationStamp>& before,
                        const std::optional<GenerationStamp>& after) {
  ReadCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!before || !after || c.stamp != before || !c.printersRead) return;
  for (auto& p : c.printers)
    if (p->id == written.id) {
      auto kept = std::make_shared<PrinterRecord>(std::move(written));
      kept->dataIndex.Build(kept->data);
      p = std::move(kept);
      c.states[p->id] = {std::move(text), false};
      c.stamp = after;
      return;
    }
}

// Where the n-th value's line of a printer's text begins, and where the next line does;
// nullopt when the text has fewer value lines.
std::optional<std::pair<size_t, size_t>> DataLineAt(const std::string& text, size_t n) {
  size_t start = text.find("\nData=");
  if (start == std::string::npos) return std::nullopt;
  ++start;
  for (; n > 0; --n) {
    start = text.find('\n', start);
    if (start == std::string::npos || text.compare(start + 1, 5, "Data=") != 0) return std::nullopt;
    ++start;
  }
  const size_t end = text.find('\n', start);
  return std::make_pair(start, end == std::string::npos ? text.size() : end + 1);
}

// One value set or deleted in the record this process keeps of the printer and in the
// text of its file, and the file written with that one line changed, with the spooler
// lock held and the machine's counter at `before`: no copy of the record, no writing
// out of every value again. nullopt when the kept records cannot serve the change (they
// are not those of `before`, the printer is not among them, or a batch of this process
// holds changes of it); the caller then changes the record as read from its file.
std::optional<DWORD> ChangeKeptData(uint64_t id, const DataOp& op, const std::optional<GenerationStamp>& before,
                                    SpoolerLock& lock) {
  ReadCache& c = Cache();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!before || c.stamp != before || !c.printersRead) return std::nullopt;
  auto slot = std::find_if(c.printers.begin(), c.printers.end(), [id](const auto& p) { return p->id == id; });
  if (slot == c.printers.end()) return std::nullopt;
  {
    PendingData& d = Pending();
    std::lock_guard<std::mutex> pending(d.lock);
    if (auto it = d.ops.find(id); it != d.ops.end() && !it->second.empty()) return std::nullopt;
  }
  const DataValue* existing = (*slot)->FindData(op.value.key, op.value.name);
  if (op.remove && !existing) {
    lock.MarkUnchanged();
    return ERROR_FILE_NOT_FOUND;
  }
  // A value set to what it holds leaves the record as it is (an install sets each
  // option's value again).
  if (!op.remove && existing && existing->type == op.value.type && existing->bytes == op.value.bytes) {
    lock.MarkUnchanged();
    return ERROR_SUCCESS;
  }
  const size_t at = existing ? static_cast<size_t>(existing - (*slot)->data.data()) : (*slot)->data.size();
  ReadCache::PrinterState& state = c.states[id];
  if (state.text.empty()) state.text = PrinterText(**slot);
  // A record a reader may still hold stays as it is: the change goes to a copy.
  if (state.handedOut) {
    auto copy = std::make_shared<PrinterRecord>(**slot);
    copy->dataIndex.Build(copy->data);
    *slot = std::move(copy);
    state.handedOut = false;
  }
  // Nobody else holds the record: the cache made it, and changes it under its lock.
  auto& record = const_cast<PrinterRecord&>(**slot);
  std::string& text = state.text;
  if (op.remove || existing) {
    const auto line = DataLineAt(text, at);
    if (!line) return std::nullopt;  // cannot happen: the text is the record's
    if (op.remove) text.erase(line->first, line->second - line->first);
    else text.replace(line->first, line->second - line->first, DataLineText(op.value));
  } else {
    text += DataLineText(op.value);
  }
  if (op.remove) {
    record.dataIndex.Erase(record.data, at);
  } else if (existing) {
    DataValue& value = record.data[at];
    value.type = op.value.type;
    value.bytes.assign(op.value.bytes.begin(), op.value.bytes.end());
  } else {
    record.data.push_back(op.value);
    record.dataIndex.Append(record.data);
  }
  std::optional<GenerationStamp> after;
  if (WriteFileAtomically(PrinterPath(id), text)) after = lock.MarkChanged();
  if (!after) {
    // What this process keeps is no longer the file's: everything is read again.
    c.stamp.reset();
    c.printersRead = c.driversRead = c.jobsRead = false;
    c.printers.clear();
    c.states.clear();
    return ERROR_WRITE_FAULT;
  }
  c.stamp = after;
  return ERROR_SUCCESS;
}

bool DriverExists(std::u16string_view name) {
  for (const auto& d : LoadDrivers())
    if (EqualsIgnoreCase(d.name, name) && EqualsIgnoreCase(d.environment, ZUNT_SPOOLER_ENVIRONMENT)) return true;
  return false;
}

// ---- Jobs ------------------------------------------------------------------------------

std::string JobPath(uint64_t id) { return Folder("jobs") + "/" + std::to_string(id) + ".job"; }

std::string JobText(const JobRecord& j) {
  RecordText t;
  t.Comment("job record of the stand-in spooler");
  t.Num("PrinterId", j.printerId);
  t.Str("PrinterName", j.printerName);
  t.Str("MachineName", j.machineName);
  t.Str("UserName", j.userName);
  t.Str("Document", j.document);
  t.Str("Datatype", j.datatype);
  t.Str("PrintProcessor", j.printProcessor);
  t.Str("Parameters", j.parameters);
  t.Str("DriverName", j.driverName);
  t.Str("OutputFile", j.outputFile);
  t.Bytes("DevMode", j.devMode);
  t.Num("Status", j.status);
  t.Str("StatusText", j.statusText);
  t.Num("Priority", j.priority);
  t.Num("TotalPages", j.totalPages);
  t.Num("PagesPrinted", j.pagesPrinted);
  const SYSTEMTIME& s = j.submitted;
  char when[64];
  std::snprintf(when, sizeof when, "%u %u %u %u %u %u %u %u", s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour,
                s.wMinute, s.wSecond, s.wMilliseconds);
  t.Line("Submitted", when);
  return t.Text();
}

JobRecord ParseJob(uint64_t id, const std::string& text) {
  JobRecord j;
  j.id = id;
  for (const auto& [k, v] : ParseFields(text)) {
    if (k == "PrinterId") j.printerId = ToNum(v);
    else if (k == "PrinterName") j.printerName = Unescape(v);
    else if (k == "MachineName") j.machineName = Unescape(v);
    else if (k == "UserName") j.userName = Unescape(v);
    else if (k == "Document") j.document = Unescape(v);
    else if (k == "Datatype") j.datatype = Unescape(v);
    else if (k == "PrintProcessor") j.printProcessor = Unescape(v);
    else if (k == "Parameters") j.parameters = Unescape(v);
    else if (k == "DriverName") j.driverName = Unescape(v);
    else if (k == "OutputFile") j.outputFile = Unescape(v);
    else if (k == "DevMode") j.devMode = Unhex(v);
    else if (k == "Status") j.status = static_cast<DWORD>(ToNum(v));
    else if (k == "StatusText") j.statusText = Unescape(v);
    else if (k == "Priority") j.priority = static_cast<DWORD>(ToNum(v));
    else if (k == "TotalPages") j.totalPages = static_cast<DWORD>(ToNum(v));
    else if (k == "PagesPrinted") j.pagesPrinted = static_cast<DWORD>(ToNum(v));
    else if (k == "Submitted") {
      unsigned f[8] = {};
      std::sscanf(v.c_str(), "%u %u %u %u %u %u %u %u", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
      j.submitted = {WORD(f[0]), WORD(f[1]), WORD(f[2]), WORD(f[3]), WORD(f[4]), WORD(f[5]), WORD(f[6]), WORD(f[7])};
    }
  }
  return j;
}

// The spooling mark: a lock on one byte far past any spool file's end, held by the
// process that spools the job for as long as its document is open.
constexpr int64_t kSpoolingMark = int64_t(1) << 62;

bool SpoolingMarkHeld(uint64_t id) {
  UniqueFd fd = OpenHostFileForReading(JobSpoolPath(id));
  if (!fd.Valid()) return false;
  return RangeLockedElsewhere(fd.Get(), kSpoolingMark, 1).value_or(true);
}

// The pages of the jobs this process spools.
struct SpoolingPages {
  std::mutex lock;
  std::unordered_map<uint64_t, DWORD> pages;
};

SpoolingPages& Spooling() {
  static auto* spooling = new SpoolingPages;  // never destroyed: calls may come during exit
  return *spooling;
}

// The job as a reader is to see it: with the pages this process counted while it spools
// it, or incomplete when it was left spooling by a process that is gone.
void AsListed(JobRecord& job) {
  {
    SpoolingPages& s = Spooling();
    std::lock_guard<std::mutex> guard(s.lock);
    if (auto it = s.pages.find(job.id); it != s.pages.end()) {
      job.totalPages = it->second;
      return;
    }
  }
  if ((job.status & JOB_STATUS_SPOOLING) && !SpoolingMarkHeld(job.id)) {
    job.status = (job.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_ERROR;
    job.statusText = u"Incomplete: the program spooling it ended before its document did";
  }
}

std::vector<JobRecord> LoadJobs() {
  std::vector<JobRecord> out;
  std::string folder = Folder("jobs");
  if (folder.empty()) return out;
  for (uint64_t id : IdsIn(folder, ".job"))
    if (auto text = ReadFile(JobPath(id))) out.push_back(ParseJob(id, *text));
  return out;
}

}  // namespace

namespace {

// Four UTF-16 characters below 0x80 in one word, each lower-case ASCII letter made upper
// case: a lane holds 0x80 after the first sum when its character is 'a' or above, after
// the second when it is above 'z'; no sum carries into the next lane.
uint64_t UpcaseAsciiLanes(uint64_t w) {
  constexpr uint64_t kLanes = 0x0001000100010001ull;
  const uint64_t fromA = w + (0x80 - 'a') * kLanes;
  const uint64_t pastZ = w + (0x80 - 'z' - 1) * kLanes;
  const uint64_t lower = fromA & ~pastZ & (0x80 * kLanes);
  return w ^ (lower >> 2);
}

// FNV-1a over the value name in upper case, four characters a step, seeded with the key's
// length: nearly every value lies under one key, which the lookup compares anyway.
uint64_t DataIndexHash(std::u16string_view key, std::u16string_view name) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = 14695981039346656037ull ^ key.size();
  size_t i = 0;
  for (; i + 4 <= name.size(); i += 4) {
    uint64_t w;
    std::memcpy(&w, name.data() + i, sizeof w);
    if (w & 0xFF80FF80FF80FF80ull) {
      w = 0;
      for (size_t k = 0; k < 4; ++k) w |= static_cast<uint64_t>(UpcaseChar(name[i + k])) << (16 * k);
    } else {
      w = UpcaseAsciiLanes(w);
    }
    hash = (hash ^ w) * kPrime;
  }
  for (; i < name.size(); ++i) hash = (hash ^ UpcaseChar(name[i])) * kPrime;
  return hash ^ (hash >> 29);
}

bool SameValueName(const DataValue& value, std::u16string_view key, std::u16string_view name) {
  return EqualsIgnoreCase(value.key, key) && EqualsIgnoreCase(value.name, name);
}

}  // namespace

void DataIndex::Build(const std::vector<DataValue>& data) {
  positions_.clear();
  for (size_t i = 0; i < data.size(); ++i)
    if (Find(data, data[i].key, data[i].name) < 0) positions_.emplace(DataIndexHash(data[i].key, data[i].name), i);
  built_ = true;
}

void DataIndex::Append(const std::vector<DataValue>& data) {
  const size_t at = data.size() - 1;
  if (built_ && Find(data, data[at].key, data[at].name) < 0)
    positions_.emplace(DataIndexHash(data[at].key, data[at].name), at);
}

void DataIndex::Erase(std::vector<DataValue>& data, size_t at) {
  DataValue gone = std::move(data[at]);
  data.erase(data.begin() + static_cast<std::ptrdiff_t>(at));
  if (!built_) return;
  const uint64_t hash = DataIndexHash(gone.key, gone.name);
  bool wasFirst = false;
  for (auto [it, end] = positions_.equal_range(hash); it != end; ++it)
    if (it->second == at) {
      positions_.erase(it);
      wasFirst = true;
      break;
    }
  for (auto& position : positions_)
    if (position.second > at) --position.second;
  // A later value of the same key and name (a file may hold two) is now the first.
  if (!wasFirst) return;
  for (size_t i = at; i < data.size(); ++i)
    if (SameValueName(data[i], gone.key, gone.name)) {
      positions_.emplace(hash, i);
      return;
    }
}

long DataIndex::Find(const std::vector<DataValue>& data, std::u16string_view key, std::u16string_view name) const {
  auto [it, end] = positions_.equal_range(DataIndexHash(key, name));
  for (; it != end; ++it)
    if (it->second < data.size() && SameValueName(data[it->second], key, name)) return static_cast<long>(it->second);
  return -1;
}

const DataValue* PrinterRecord::FindData(std::u16string_view key, std::u16string_view name) const {
  if (dataIndex.Built()) {
    const long at = dataIndex.Find(data, key, name);
    return at < 0 ? nullptr : &data[static_cast<size_t>(at)];
  }
  return const_cast<PrinterRecord*>(this)->FindData(key, name);
}

DataValue* PrinterRecord::FindData(std::u16string_view key, std::u16string_view name) {
  for (auto& v : data)
    if (EqualsIgnoreCase(v.key, key) && EqualsIgnoreCase(v.name, name)) return &v;
  return nullptr;
}

std::string JobSpoolPath(uint64_t jobId) { return Folder("jobs") + "/" + std::to_string(jobId) + ".spl"; }

std::vector<PrinterRecord> Store::Printers() {
  return WithCache(Records::Printers, [](ReadCache& c) {
    std::vector<PrinterRecord> out;
    out.reserve(c.printers.size());
    for (const auto& p : c.printers) out.push_back(*p);
    return out;
  });
}

std::shared_ptr<const PrinterRecord> Store::PrinterSnapshot(uint64_t id) {
  // Without a machine the cache reads no record (it lists no folder, and keeps nothing).
  return CachedPrinter(id);
}

bool Store::ReadPrinter(uint64_t id, const std::function<void(const PrinterRecord&)>& read) {
  return WithCache(Records::Printers, [&](ReadCache& c) {
    for (const auto& p : c.printers)
      if (p->id == id) {
        read(*p);
        return true;
      }
    return false;
  });
}

std::optional<PrinterRecord> Store::PrinterById(uint64_t id) {
  auto found = PrinterSnapshot(id);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<PrinterRecord> Store::PrinterByName(std::u16string_view name) {
  return WithCache(Records::Printers, [name](ReadCache& c) -> std::optional<PrinterRecord> {
    for (const auto& p : c.printers)
      if (EqualsIgnoreCase(p->printerName, name)) return *p;
    return std::nullopt;
  });
}

DWORD Store::AddPrinter(PrinterRecord& record) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  for (const auto& p : LoadPrinters())
    if (EqualsIgnoreCase(p.printerName, record.printerName)) return ERROR_PRINTER_ALREADY_EXISTS;
  if (!DriverExists(record.driverName)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  record.id = NextId();
  if (record.id == 0) return ERROR_WRITE_FAULT;
  return WriteFileAtomically(PrinterPath(record.id), PrinterText(record)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD Store::UpdatePrinter(uint64_t id, const std::function<DWORD(PrinterRecord&)>& change) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  // A printer's values are often set one after another: the record kept from the last
  // change spares reading and parsing the whole file again for each.
  const std::optional<GenerationStamp> before = ReadGeneration(Generation::Spooler);
  auto record = KeptPrinterCopy(id, before);
  if (!record) record = LoadPrinter(id);
  if (!record) {
    TakePending(id);
    return ERROR_PRINTER_DELETED;
  }
  // What a batch kept of this printer goes with this write (the kept copy may show it
  // already: applying a value again changes nothing).
  std::vector<DataOp> kept = TakePending(id);
  for (const DataOp& op : kept) ApplyOp(*record, op);
  std::u16string oldName = record->printerName;
  std::u16string oldDriver = record->driverName;
  if (DWORD err = change(*record); err != ERROR_SUCCESS) {
    if (err != kRecordUnchanged) {
      ReturnPending(id, std::move(kept));
      return err;
    }
    if (kept.empty()) {
      lock.MarkUnchanged();
      return ERROR_SUCCESS;
    }
  }
  record->id = id;
  auto refuse = [&](DWORD err) {
    ReturnPending(id, std::move(kept));
    return err;
  };
  if (record->printerName != oldName) {
    for (const auto& p : LoadPrinters())
      if (p.id != id && EqualsIgnoreCase(p.printerName, record->printerName)) return refuse(ERROR_PRINTER_ALREADY_EXISTS);
  }
  if (!EqualsIgnoreCase(record->driverName, oldDriver) && !DriverExists(record->driverName))
    return refuse(ERROR_UNKNOWN_PRINTER_DRIVER);
  std::string text = PrinterText(*record);
  if (!WriteFileAtomically(PrinterPath(id), text)) return refuse(ERROR_WRITE_FAULT);
  KeepWrittenPrinter(std::move(*record), std::move(text), before, lock.MarkChanged());
  return ERROR_SUCCESS;
}

namespace {

// A change of one value kept by the calling thread's batch: checked against the record as
// this process sees it, then shown at once in the records this process keeps.
DWORD KeepDataChange(uint64_t id, DataOp op) {
  return WithCache(Records::Printers, [&](ReadCache& c) -> DWORD {
    for (auto& p : c.printers) {
      if (p->id != id) continue;
      const DataValue* existing = p->FindData(op.value.key, op.value.name);
      if (op.remove && !existing) return ERROR_FILE_NOT_FOUND;
      if (!op.remove && existing && existing->type == op.value.type && existing->bytes == op.value.bytes)
        return ERROR_SUCCESS;
      auto shown = std::make_shared<PrinterRecord>(*p);
      ApplyOp(*shown, op);
      shown->dataIndex.Build(shown->data);
      {
        PendingData& d = Pending();
        std::lock_guard<std::mutex> guard(d.lock);
        d.ops[id].push_back(std::move(op));
      }
      p = std::move(shown);
      c.states.erase(id);
      return ERROR_SUCCESS;
    }
    return ERROR_PRINTER_DELETED;
  });
}

}  // namespace

namespace {

// A change of one value outside a batch: in the kept record when it can serve, else in
// the record read from the file; either way one write of the file.
std::optional<DWORD> ChangeOneValue(uint64_t id, const DataOp& op) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  std::optional<DWORD> done = ChangeKeptData(id, op, ReadGeneration(Generation::Spooler), lock);
  if (!done) lock.MarkUnchanged();
  return done;
}

}  // namespace

DWORD Store::SetData(uint64_t id, DataValue given) {
  if (InBatch()) return KeepDataChange(id, {std::move(given), false});
  DataOp op{std::move(given), false};
  if (auto done = ChangeOneValue(id, op)) return *done;
  const DataValue& value = op.value;
  DWORD err = UpdatePrinter(id, [&](PrinterRecord& r) {
    if (DataValue* existing = r.FindData(value.key, value.name)) {
      // A value set to what it holds leaves the record as it is (an install sets each
      // option's value again).
      if (existing->type == value.type && existing->bytes == value.bytes) return kRecordUnchanged;
      existing->type = value.type;
      existing->bytes = value.bytes;
    } else {
      r.data.push_back(value);
    }
    return DWORD(ERROR_SUCCESS);
  });
  return err;
}

DWORD Store::DeleteData(uint64_t id, std::u16string_view key, std::u16string_view name) {
  if (InBatch()) return KeepDataChange(id, {DataValue{std::u16string(key), std::u16string(name), 0, {}}, true});
  if (auto done = ChangeOneValue(id, {DataValue{std::u16string(key), std::u16string(name), 0, {}}, true})) return *done;
  return UpdatePrinter(id, [&](PrinterRecord& r) -> DWORD {
    DataValue* existing = r.FindData(key, name);
    if (!existing) return ERROR_FILE_NOT_FOUND;
    r.data.erase(r.data.begin() + (existing - r.data.data()));
    return ERROR_SUCCESS;
  });
}

Store::DataBatch::DataBatch() {
  PendingData& d = Pending();
  std::lock_guard<std::mutex> guard(d.lock);
  if (d.depth == 0) {
    d.owner = std::this_thread::get_id();
    outer_ = true;
  } else if (d.owner != std::this_thread::get_id()) {
    return;  // another thread's batch: this thread's calls write as they come
  }
  ++d.depth;
  open_ = true;
}

Store::DataBatch::~DataBatch() { End(); }

DWORD Store::DataBatch::End() {
  if (!open_) return ERROR_SUCCESS;
  open_ = false;
  std::vector<uint64_t> ids;
  {
    PendingData& d = Pending();
    std::lock_guard<std::mutex> guard(d.lock);
    if (--d.depth > 0 || !outer_) return ERROR_SUCCESS;
    for (const auto& [id, ops] : d.ops) ids.push_back(id);
  }
  DWORD first = ERROR_SUCCESS;
  for (uint64_t id : ids) {
    const DWORD err = UpdatePrinter(id, [](PrinterRecord&) { return kRecordUnchanged; });
    if (err != ERROR_SUCCESS && err != ERROR_PRINTER_DELETED && first == ERROR_SUCCESS) first = err;
  }
  return first;
}

DWORD Store::DeletePrinter(uint64_t id) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  TakePending(id);
  if (!RemoveHostFile(PrinterPath(id))) return ERROR_PRINTER_DELETED;
  // ZUNT-DEPARTURE: the printer's jobs go with it at once, spooling ones too (Windows
  // lets them finish); their documents' later calls fail with ERROR_PRINTER_DELETED.
  std::string jobs = Folder("jobs");
  for (uint64_t jobId : IdsIn(jobs, ".job")) {
    auto text = ReadFile(JobPath(jobId));
    if (text && ParseJob(jobId, *text).printerId == id) {
      RemoveHostFile(JobPath(jobId));
      RemoveHostFile(JobSpoolPath(jobId));
    }
  }
  return ERROR_SUCCESS;
}

std::vector<DriverRecord> Store::Drivers() {
  return WithCache(Records::Drivers, [](ReadCache& c) {
    std::vector<DriverRecord> out;
    out.reserve(c.drivers.size());
    for (const auto& d : c.drivers) out.push_back(*d);
    return out;
  });
}

std::shared_ptr<const DriverRecord> Store::DriverByName(std::u16string_view name, std::u16string_view environment) {
  return WithCache(Records::Drivers, [&](ReadCache& c) -> std::shared_ptr<const DriverRecord> {
    for (const auto& d : c.drivers)
      if (EqualsIgnoreCase(d->name, name) && EqualsIgnoreCase(d->environment, environment)) return d;
    return nullptr;
  });
}

DWORD Store::PutDriver(DriverRecord& record) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  record.id = 0;
  for (const auto& d : LoadDrivers())
    if (EqualsIgnoreCase(d.name, record.name) && EqualsIgnoreCase(d.environment, record.environment)) record.id = d.id;
  if (record.id == 0) record.id = NextId();
  if (record.id == 0) return ERROR_WRITE_FAULT;
  return WriteFileAtomically(DriverPath(record.id), DriverText(record)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD Store::DeleteDriver(std::u16string_view name, std::u16string_view environment) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  for (const auto& d : LoadDrivers()) {
    if (!EqualsIgnoreCase(d.name, name) || !EqualsIgnoreCase(d.environment, environment)) continue;
    for (const auto& p : LoadPrinters())
      if (EqualsIgnoreCase(p.driverName, name)) return ERROR_PRINTER_DRIVER_IN_USE;
    return RemoveHostFile(DriverPath(d.id)) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  return ERROR_UNKNOWN_PRINTER_DRIVER;
}

DWORD Store::AddJob(JobRecord& record, UniqueFd& spoolFile) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  if (!LoadPrinter(record.printerId)) return ERROR_PRINTER_DELETED;
  record.id = NextId(Durability::Volatile);
  if (record.id == 0) return ERROR_WRITE_FAULT;
  if (record.id > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  // The spool file exists, marked, before the record names it, so WritePrinter only appends
  // and no reader sees the job spooling without its mark.
  const std::string spool = JobSpoolPath(record.id);
  DWORD created = ERROR_SUCCESS;
  UniqueFd fd = CreateHostFileForAppend(spool, created);
  if (!fd.Valid() || TryHoldRange(fd.Get(), kSpoolingMark, 1, true) != FileLockResult::Taken) {
    RemoveHostFile(spool);
    return ERROR_WRITE_FAULT;
  }
  // Not synced: a job the host's crash takes was never printed; its end is the durable write.
  if (!WriteFileAtomically(JobPath(record.id), JobText(record), Durability::Volatile)) {
    RemoveHostFile(spool);
    return ERROR_WRITE_FAULT;
  }
  spoolFile = std::move(fd);
  return ERROR_SUCCESS;
}

std::optional<JobRecord> Store::JobById(uint64_t id) {
  if (MachineRoot().empty()) return std::nullopt;
  auto text = ReadFile(JobPath(id));
  if (!text) return std::nullopt;
  JobRecord job = ParseJob(id, *text);
  AsListed(job);
  return job;
}

bool Store::JobExists(uint64_t id) {
  HostPathInfo info;
  return !MachineRoot().empty() && StatHostPath(JobPath(id), info);
}

void Store::NoteSpoolingPages(uint64_t id, DWORD pages) {
  SpoolingPages& s = Spooling();
  std::lock_guard<std::mutex> guard(s.lock);
  s.pages[id] = pages;
}

void Store::ForgetSpooling(uint64_t id) {
  SpoolingPages& s = Spooling();
  std::lock_guard<std::mutex> guard(s.lock);
  s.pages.erase(id);
}

DWORD Store::UpdateJob(uint64_t id, const std::function<DWORD(JobRecord&)>& change) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  auto text = ReadFile(JobPath(id));
  if (!text) return ERROR_INVALID_PARAMETER;
  JobRecord job = ParseJob(id, *text);
  if (DWORD err = change(job); err != ERROR_SUCCESS) return err;
  return WriteFileAtomically(JobPath(id), JobText(job)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD Store::DeleteJob(uint64_t id) {
  SpoolerLock lock;
  if (!lock.Held()) return ERROR_PATH_NOT_FOUND;
  RemoveHostFile(JobSpoolPath(id));
  return RemoveHostFile(JobPath(id)) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

std::vector<JobRecord> Store::JobsOfPrinter(uint64_t printerId) {
  std::vector<JobRecord> jobs = WithCache(Records::Jobs, [printerId](ReadCache& c) {
    std::vector<JobRecord> out;
    for (const auto& j : c.jobs)
      if (j.printerId == printerId) out.push_back(j);
    return out;
  });
  for (JobRecord& job : jobs) AsListed(job);
  return jobs;
}

}  // namespace zunt::win::spool
