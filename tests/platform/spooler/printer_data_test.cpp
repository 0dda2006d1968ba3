// Printer data: typed values with the size protocol, access per handle, and changes seen
// by other processes at once without losing concurrent writes or tearing the record when a
// writer dies.
#include "spooler_fixture.h"

#include "base/machine.h"
#include "host/host_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

// Exercises printer data through handles opened on one printer, with every test starting from a
// freshly added driver and printer. The printer data calls return their error code directly
// instead of setting the last error, so the helpers and checks compare return values. The later
// tests fork children that open their own handles and report through exit codes, while the parent
// reads the result back or inspects the record file on disk. Waiting for a child before reading is
// what orders its writes ahead of the parent's checks. The last test uses allocation counters at
// file scope, which are switched on only around the cycles it measures.
class PrinterDataTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    ASSERT_TRUE(AddDriver());
    ASSERT_TRUE(AddPrinter(u"Plotter"));
  }
  // Stores the four bytes of value as they lie in memory. The type defaults to REG_BINARY, so
  // tests that care about the type pass their own.
  static DWORD SetDword(HANDLE h, const char16_t* name, DWORD value, DWORD type = REG_BINARY) {
    return SetPrinterDataW(h, W(name), type, reinterpret_cast<LPBYTE>(&value), sizeof value);
  }
  // Returns the call's error code and drops the type and size, so a caller can tell a missing
  // value from a stored one only by the return value.
  static DWORD GetDword(HANDLE h, const char16_t* name, DWORD& value) {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(h, W(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  }
};

TEST_F(PrinterDataTest, ValuesKeepTypeAndBytesWithTheSizeProtocol) {
  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  // Seven letters and the terminator make 8 characters of 2 bytes, so 16 bytes are stored, the
  // figure that needed must report below.
  char16_t stored[] = u"Plotter";
  ASSERT_EQ(SetPrinterDataW(admin.get(), W(u"ZUNTPrinterName"), REG_SZ, reinterpret_cast<LPBYTE>(stored), sizeof stored),
            static_cast<DWORD>(ERROR_SUCCESS));

  DWORD type = 0, needed = 0;
  // Four bytes are too few for the 16 stored, which forces the size answer. The name is asked for
  // in lower case to show that lookup ignores case here too.
  BYTE small[4];
  EXPECT_EQ(GetPrinterDataW(admin.get(), W(u"zuntprintername"), &type, small, sizeof small, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 16u);
  EXPECT_EQ(GetPrinterDataW(admin.get(), W(u"ZUNTPrinterName"), &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  // Exactly 16 bytes, so a call that demanded more room than the value takes would fail here.
  WCHAR text[8] = {};
  ASSERT_EQ(GetPrinterDataW(admin.get(), W(u"ZUNTPrinterName"), &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(text), u"Plotter");

  // The Ex forms with "PrinterDriverData" are the plain ones; other keys are separate.
  DWORD value = 0;
  EXPECT_EQ(GetPrinterDataExW(admin.get(), u"printerdriverdata", u"ZUNTPrinterName", &type, reinterpret_cast<LPBYTE>(text),
                              sizeof text, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataExW(admin.get(), u"DsSpooler", u"Logging", REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The value was just stored under the key DsSpooler, so finding it through the plain call would
  // mean that the two keys share their names.
  EXPECT_EQ(GetDword(admin.get(), u"Logging", value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  ASSERT_EQ(SetDword(admin.get(), u"Logging", 7, REG_DWORD), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetDword(admin.get(), u"LOGGING", 9, REG_DWORD), static_cast<DWORD>(ERROR_SUCCESS));  // same value
  EXPECT_EQ(GetDword(admin.get(), u"Logging", value), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(DeletePrinterDataW(admin.get(), W(u"logging")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetDword(admin.get(), u"Logging", value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Deleting a second time must report the value missing, not succeed quietly.
  EXPECT_EQ(DeletePrinterDataW(admin.get(), W(u"Logging")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // 99 is no registry value type, so the call is refused although the name, data and size are in
  // order.
  EXPECT_EQ(SetPrinterDataW(admin.get(), W(u"Bad"), 99, reinterpret_cast<LPBYTE>(&value), 4),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Names are found in any case, at every length and with letters outside ASCII anywhere
// in them, and only names equal ignoring case are found.
TEST_F(PrinterDataTest, ValueNamesMatchIgnoringCaseAndNothingElse) {
  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  struct Case {
    const char16_t* stored;
    const char16_t* asked;
    const char16_t* other;  // differs in one character
  };
  const Case cases[] = {
      {u"a", u"A", u"b"},
      {u"zdm", u"ZDM", u"zdn"},
      {u"Lock", u"lOCK", u"Lick"},
      {u"zdmLockInfo", u"ZDMLOCKINFO", u"zdmLockInfp"},
      {u"Caf\u00e9Noir", u"CAF\u00c9NOIR", u"Caf\u00e8Noir"},
      {u"\u00ffzdm", u"\u0178ZDM", u"\u00fezdm"},
      {u"Name With [Brackets]_", u"name with [brackets]_", u"name with [brackets]-"},
      {u"azAZ@`[{azAZ", u"AZaz@`[{AZaz", u"AZaz@`[{AZay"},  // the ends of the alphabet, its neighbours
  };
  // Values are numbered by position, 1 for the first row and 8 for the last, so a lookup that
  // lands on another row's value gives the wrong number.
  DWORD n = 1;
  for (const Case& c : cases) ASSERT_EQ(SetDword(admin.get(), c.stored, n++), static_cast<DWORD>(ERROR_SUCCESS));
  auto reader = Open(u"Plotter");
  n = 1;
  for (const Case& c : cases) {
    DWORD value = 0;
    EXPECT_EQ(GetDword(reader.get(), c.asked, value), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, n++);
    // None of the third-column names was stored in any case, so a hit here means the comparison
    // stopped too early or folded too much.
    EXPECT_EQ(GetDword(reader.get(), c.other, value), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

TEST_F(PrinterDataTest, HandleWithoutAdministerAccessCannotWriteOrDelete) {
  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  ASSERT_EQ(SetDword(admin.get(), u"AdminChange", 1), static_cast<DWORD>(ERROR_SUCCESS));
  auto user = Open(u"Plotter", PRINTER_ACCESS_USE);
  auto plain = Open(u"Plotter");
  // One handle asks for use access and the other states no access at all. Both must be held to the
  // same limit.
  for (HANDLE h : {user.get(), plain.get()}) {
    EXPECT_EQ(SetDword(h, u"AdminChange", 0), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A new name is tried as well as an existing one, since adding and overwriting could be
    // checked separately.
    EXPECT_EQ(SetDword(h, u"NewValue", 0), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterDataW(h, W(u"AdminChange")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD value = 0;
    ASSERT_EQ(GetDword(h, u"AdminChange", value), static_cast<DWORD>(ERROR_SUCCESS));  // reading is allowed
    // Still 1, not the 0 that was offered, so the refused write and the refused deletion changed
    // nothing.
    EXPECT_EQ(value, 1u);
  }
}

TEST_F(PrinterDataTest, EnumPrinterDataListsTheValues) {
  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  ASSERT_EQ(SetDword(admin.get(), u"A", 1), static_cast<DWORD>(ERROR_SUCCESS));
  BYTE blob[40] = {1, 2, 3};
  ASSERT_EQ(SetPrinterDataW(admin.get(), W(u"LongerName"), REG_BINARY, blob, sizeof blob), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD maxName = 0, maxData = 0;
  // With both sizes zero the call reports the largest name and data over all the values, not those
  // of index 0. The value A needs only 4 bytes for each, while the answers must be 22 and 40.
  EXPECT_EQ(EnumPrinterDataW(admin.get(), 0, nullptr, 0, &maxName, nullptr, nullptr, 0, &maxData),
            static_cast<DWORD>(ERROR_MORE_DATA));
  // Name sizes are in bytes and include the terminator: 11 characters of 2 bytes are 22.
  EXPECT_EQ(maxName, sizeof(u"LongerName"));
  EXPECT_EQ(maxData, sizeof blob);
  WCHAR name[16];
  BYTE data[40];
  DWORD nameBytes = 0, dataBytes = 0, type = 0;
  // Index 1 is the value that was set second, so the test relies on values being listed in the
  // order they were added.
  ASSERT_EQ(EnumPrinterDataW(admin.get(), 1, name, sizeof name, &nameBytes, &type, data, sizeof data, &dataBytes),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(name), u"LongerName");
  EXPECT_EQ(dataBytes, sizeof blob);
  // Two values exist, at 0 and 1, so index 2 is the first one past the end.
  EXPECT_EQ(EnumPrinterDataW(admin.get(), 2, name, sizeof name, &nameBytes, &type, data, sizeof data, &dataBytes),
            static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

// Runs body in a child process; the child's exit code is its result.
pid_t Spawn(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit ends the child here, without unwinding into the test runner or running its exit
  // handlers. A body therefore reports failure by its return value and uses no test assertions.
  if (pid == 0) _exit(body());
  return pid;
}

// Blocks until the child has ended. A child killed by a signal gives 100, which none of the bodies
// below returns, so a crash is not taken for one of their own failures.
int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// All values of one key in one buffer, with the size protocol; other keys' values stay out.
TEST_F(PrinterDataTest, EnumPrinterDataExGivesAKeysValuesInOneBuffer) {
  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  // Thirteen bytes is an odd size on purpose: whatever follows this value in the buffer cannot
  // rely on the data ending at an aligned address.
  BYTE blob[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  ASSERT_EQ(SetDword(admin.get(), u"A", 7), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataW(admin.get(), W(u"Odd Sized"), REG_BINARY, blob, sizeof blob), static_cast<DWORD>(ERROR_SUCCESS));
  // A value with no data is legal and must still be listed, with its type and a size of 0.
  ASSERT_EQ(SetPrinterDataW(admin.get(), W(u"Empty"), REG_SZ, nullptr, 0), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataExW(admin.get(), u"DsSpooler", u"Elsewhere", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
            static_cast<DWORD>(ERROR_SUCCESS));

  auto reader = Open(u"Plotter");
  // The count starts at 9 so that the 0 expected after the failed call must have been written by
  // it.
  DWORD needed = 0, count = 9;
  ASSERT_EQ(EnumPrinterDataExW(reader.get(), u"printerdriverdata", nullptr, 0, &needed, &count),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(count, 0u);
  // The buffer starts with structures that hold pointers, so it is made of 8-byte elements to be
  // aligned for them. Dividing and adding one rounds up: 100 bytes needed would give 13 elements,
  // or 104 bytes.
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  auto* bytes = reinterpret_cast<LPBYTE>(buffer.data());
  // One byte short must fail, which shows that the reported size is exact and not a generous
  // estimate.
  EXPECT_EQ(EnumPrinterDataExW(reader.get(), u"PrinterDriverData", bytes, needed - 1, &needed, &count),
            static_cast<DWORD>(ERROR_MORE_DATA));
  ASSERT_EQ(EnumPrinterDataExW(reader.get(), u"PrinterDriverData", bytes, needed, &needed, &count),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(count, 3u);
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(bytes);
  // The values come back in the order they were set: A, Odd Sized, Empty.
  EXPECT_EQ(std::u16string(values[0].pValueName), u"A");
  EXPECT_EQ(values[0].cbValueName, 4u);
  EXPECT_EQ(values[0].dwType, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(values[0].cbData, 4u);
  DWORD seven = 0;
  // Copied out instead of read through a DWORD pointer, because nothing here requires the data to
  // be aligned.
  std::memcpy(&seven, values[0].pData, 4);
  EXPECT_EQ(seven, 7u);
  EXPECT_EQ(std::u16string(values[1].pValueName), u"Odd Sized");
  ASSERT_EQ(values[1].cbData, sizeof blob);
  EXPECT_EQ(std::memcmp(values[1].pData, blob, sizeof blob), 0);
  EXPECT_EQ(std::u16string(values[2].pValueName), u"Empty");
  EXPECT_EQ(values[2].cbData, 0u);
  EXPECT_EQ(values[2].dwType, static_cast<DWORD>(REG_SZ));
  for (DWORD i = 0; i < count; ++i) {  // everything lies inside the buffer
    // The names must start behind the array of three structures, and the line below checks that
    // they end within the bytes the call asked for.
    EXPECT_GE(reinterpret_cast<LPBYTE>(values[i].pValueName), bytes + 3 * sizeof(PRINTER_ENUM_VALUESW));
    EXPECT_LE(reinterpret_cast<LPBYTE>(values[i].pValueName) + values[i].cbValueName, bytes + needed);
  }

  EXPECT_EQ(EnumPrinterDataExW(reader.get(), u"No Such Key", bytes, needed, &needed, &count),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(EnumPrinterDataExW(nullptr, u"PrinterDriverData", bytes, needed, &needed, &count),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(EnumPrinterDataExW(reader.get(), nullptr, bytes, needed, &needed, &count),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PrinterDataTest, WritesOfOneProcessAreReadByAnother) {
  pid_t writer = Spawn([] {
    HANDLE h = nullptr;
    // Without defaults that ask for full access the handle could read but not write, as the access
    // test above shows.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(W(u"Plotter"), &h, &all)) return 1;
    DWORD value = 0x1234;
    DWORD err = SetPrinterDataW(h, W(u"BidiFlag"), REG_BINARY, reinterpret_cast<LPBYTE>(&value), 4);
    ClosePrinter(h);
    return err == ERROR_SUCCESS ? 0 : 2;
  });
  // Waiting for the child puts its write before the read below. The reader is opened only
  // afterwards, while the next test covers a handle that was already open.
  ASSERT_EQ(ExitCode(writer), 0);
  auto reader = Open(u"Plotter");
  DWORD value = 0;
  ASSERT_EQ(GetDword(reader.get(), u"BidiFlag", value), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 0x1234u);
}

// A process keeps the records it read; another process's change must still show at the
// next call: printer data, the printer's own fields, the driver record and the machine
// settings, each read once before the change so that a stale copy would answer.
TEST_F(PrinterDataTest, ChangesOfAnotherProcessShowAtTheNextCall) {
  // This handle stays open through the whole test. Reopening it after a change could hide a stale
  // copy.
  auto reader = Open(u"Plotter");
  DWORD value = 0;
  ASSERT_EQ(SetDword(Open(u"Plotter", PRINTER_ALL_ACCESS).get(), u"BidiFlag", 1), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(GetDword(reader.get(), u"BidiFlag", value), static_cast<DWORD>(ERROR_SUCCESS));
  // A failed call gives "?", which differs from the text expected after the change, so a failure
  // cannot pass as the new comment.
  auto comment = [&] {
    DWORD needed = 0;
    GetPrinterW(reader.get(), 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(reader.get(), 2, info.data(), needed, &needed)) return std::u16string(u"?");
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    return std::u16string(p->pComment ? p->pComment : u"");
  };
  auto monitor = [&] {
    DWORD needed = 0;
    GetPrinterDriverW(reader.get(), nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(reader.get(), nullptr, 3, info.data(), needed, &needed)) return std::u16string(u"?");
    const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    return std::u16string(d->pMonitorName ? d->pMonitorName : u"");
  };
  // These checks read the records once and also confirm that the old contents differ from what the
  // children will write.
  ASSERT_NE(monitor(), u"Plot Monitor");
  ASSERT_NE(comment(), u"Changed elsewhere");
  EXPECT_EQ(win::MachineSettingInt("administrator", 1), 1);

  // The exit codes 1 to 5 name the step that failed, since a child has no other way to tell the
  // parent.
  pid_t writer = Spawn([] {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(W(u"Plotter"), &h, &all)) return 1;
    DWORD two = 2;
    if (SetPrinterDataW(h, W(u"BidiFlag"), REG_BINARY, reinterpret_cast<LPBYTE>(&two), 4) != ERROR_SUCCESS) return 2;
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(h, 2, info.data(), needed, &needed)) return 3;
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    // The whole level 2 structure was fetched first and only the comment is replaced, so
    // SetPrinterW gets the other fields back as they were.
    p->pComment = W(u"Changed elsewhere");
    if (!SetPrinterW(h, 2, info.data(), 0)) return 4;
    ClosePrinter(h);
    return ZuntMachineSetSetting("administrator", "0") ? 0 : 5;
  });
  ASSERT_EQ(ExitCode(writer), 0);
  ASSERT_EQ(GetDword(reader.get(), u"BidiFlag", value), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(comment(), u"Changed elsewhere");
  EXPECT_EQ(win::MachineSettingInt("administrator", 1), 0);

  // The driver record replaced by another process (same name, another monitor).
  ASSERT_TRUE(ZuntMachineSetSetting("administrator", "1"));
  // Reads the installed driver's record, changes only the monitor name and adds it again under the
  // same name, so the existing record is replaced.
  pid_t installer = Spawn([] {
    DWORD needed = 0;
    HANDLE h = nullptr;
    if (!OpenPrinterW(W(u"Plotter"), &h, nullptr)) return 1;
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(h, nullptr, 3, info.data(), needed, &needed)) return 2;
    ClosePrinter(h);
    auto* d = reinterpret_cast<DRIVER_INFO_3W*>(info.data());
    d->pMonitorName = W(u"Plot Monitor");
    return AddPrinterDriverW(nullptr, 3, info.data()) ? 0 : 3;
  });
  ASSERT_EQ(ExitCode(installer), 0);
  EXPECT_EQ(monitor(), u"Plot Monitor");
}

TEST_F(PrinterDataTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
  // Returns a closure that owns its prefix by value, as the parameter is gone by the time the
  // child runs it.
  auto writeMany = [](char16_t prefix) {
    return [prefix] {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterW(W(u"Plotter"), &h, &all)) return 1;
      for (DWORD i = 0; i < 30; ++i) {
        // The second character runs from A (i = 0) to ^ (i = 29) and stops short of the lower-case
        // letters. Going on to a, at i = 32, would produce a name equal to the first one ignoring
        // case.
        std::u16string name = std::u16string(1, prefix) + char16_t(u'A' + i);
        if (SetPrinterDataW(h, name.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&i), 4) != ERROR_SUCCESS) return 2;
      }
      ClosePrinter(h);
      return 0;
    };
  };
  // Both children are started before either is waited for, so that their writes can overlap. All
  // 60 values belong to one printer, and a writer that saved an outdated copy would wipe out the
  // other's additions.
  pid_t first = Spawn(writeMany(u'x'));
  pid_t second = Spawn(writeMany(u'y'));
  ASSERT_EQ(ExitCode(first), 0);
  ASSERT_EQ(ExitCode(second), 0);
  auto reader = Open(u"Plotter");
  for (char16_t prefix : {u'x', u'y'})
    for (DWORD i = 0; i < 30; ++i) {
      std::u16string name = std::u16string(1, prefix) + char16_t(u'A' + i);
      // 99 is outside the 0 to 29 written, so a value left untouched would be noticed.
      DWORD value = 99;
      ASSERT_EQ(GetDword(reader.get(), name.c_str(), value), static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(value, i);
    }
}

// The printer's record is replaced whole: a writer killed at any point leaves the old
// record or the new one, never a torn one, and no file beside the records.
TEST_F(PrinterDataTest, KilledWritersLeaveTheOldOrTheNewRecord) {
  constexpr size_t kSize = 300000;  // long writes, so that kills land inside them
  {
    auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
    std::vector<BYTE> start(kSize, 'a');
    ASSERT_EQ(SetPrinterDataW(admin.get(), W(u"Big"), REG_BINARY, start.data(), kSize),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Dropping only the two directory entries keeps other dot files in the list, so a hidden
  // leftover counts as well. A folder that cannot be opened gives an empty list.
  auto entries = [](const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
      closedir(dir);
    }
    return names;
  };
  const std::string printers = MachineRoot() + "/spooler/printers";
  const std::string temp = MachineRoot() + "/tmp";
  ASSERT_EQ(entries(printers).size(), 1u);
  const std::string record = printers + "/" + entries(printers)[0];
  struct stat whole {};
  ASSERT_EQ(stat(record.c_str(), &whole), 0);  // every value written has this length
  // Opens the printer afresh and requires the full length with one repeated letter. Which letter
  // does not matter, as the old and the new value are equally good, but a mixture of two means a
  // torn record.
  auto recordIsWhole = [&] {
    auto reader = Open(u"Plotter");
    std::vector<BYTE> value(kSize + 1);
    DWORD type = 0, needed = 0;
    if (!reader || GetPrinterDataW(reader.get(), W(u"Big"), &type, value.data(), kSize + 1, &needed) != ERROR_SUCCESS ||
        needed != kSize)
      return false;
    return std::count(value.begin(), value.begin() + kSize, value[0]) == static_cast<long>(kSize);
  };

  // Each round kills the writer in the middle of a write: once its new file shows, or the
  // record itself is no longer whole.
  for (int round = 0; round < 6; ++round) {
    // Forks directly because this child has no result to return: it writes until it is killed.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterW(W(u"Plotter"), &h, &all)) _exit(1);
      std::vector<BYTE> value(kSize);
      for (unsigned n = 0;; ++n) {  // a new value each time, so that every call rewrites the record
        // The letters run from b (n = 0) to u (n = 19) and start over, so two writes in a row
        // differ and none repeats the a of the starting value.
        std::fill(value.begin(), value.end(), static_cast<BYTE>('b' + n % 20));
        SetPrinterDataW(h, W(u"Big"), REG_BINARY, value.data(), kSize);
      }
    }
    bool writing = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // generous: a loaded machine starts the writer slowly
    // Polls without sleeping, since the new file may exist only for a moment.
    while (!writing && std::chrono::steady_clock::now() < deadline) {
      struct stat now {};
      // Either sign will do: a file in the temp folder means a replacement is being prepared, and
      // a changed length means the record itself is being rewritten.
      writing = !entries(temp).empty() || (stat(record.c_str(), &now) == 0 && now.st_size != whole.st_size);
    }
    // SIGKILL cannot be caught, so the writer gets no chance to clean up. The wait that follows
    // makes sure it is gone before the record is judged.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(writing) << "round " << round << ": no write seen";
    ASSERT_TRUE(recordIsWhole()) << "round " << round;
    // The leftover also has to go because the next round would take it for its own writer's file
    // and kill that writer too early.
    zunt::win::RemoveStaleTempFiles(temp);  // what the killed writer left, as the next writer would
  }
  // The substring cuts off the folder and its slash, so the list must hold the one original file
  // name and nothing more.
  EXPECT_EQ(entries(printers), std::vector<std::string>{record.substr(printers.size() + 1)});  // nothing beside it
}

// Blocks taken and given back while a counter is on, through the sanitizer's allocation
// hooks (weak: a build without them has no count).
std::atomic<bool> g_counting{false};
// Blocks taken less blocks given back while counting. It can fall below zero, because a block
// taken before counting began may be freed during it.
std::atomic<long> g_blocks{0};
// Counts every block taken while counting and is not reduced by frees, so it shows copies that are
// made and thrown away again.
std::atomic<long> g_taken{0};
// Being weak, the symbol has a null address when no sanitizer runtime supplies it, and the test
// checks for that before the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*)) __attribute__((weak));
// Runs inside the allocator, so it must not allocate. It only touches atomics, which also lets
// threads call it at the same time.
void CountTaken(const volatile void*, size_t) {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  g_blocks.fetch_add(1, std::memory_order_relaxed);
  g_taken.fetch_add(1, std::memory_order_relaxed);
}
// Freeing null gives back no block and is left out, or the balance would drop without cause.
void CountGiven(const volatile void* p) {
  if (p && g_counting.load(std::memory_order_relaxed)) g_blocks.fetch_sub(1, std::memory_order_relaxed);
}

TEST_F(PrinterDataTest, ValuesSetAndDeletedAgainLeaveTheFileAsItWasAndKeepNothing) {
  auto admin = Open(u"Plotter", PRINTER_ALL_ACCESS);
  // A record of many values, as an installed driver keeps, under two keys.
  for (DWORD i = 0; i < 120; ++i) {
    // The first letter changes fastest: 0 is OptionAa, 1 is OptionBa, 26 is OptionAb, 52 is
    // OptionAc and 119 is OptionPe. All 120 names are distinct.
    const std::u16string name = u"Option" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'a' + i / 26);
    // Lengths go from 4 to 12 bytes, so values do not sit at a fixed spacing. Value 52 has 4 + 52
    // % 9 = 11 bytes, each of them 52.
    std::vector<BYTE> bytes(4 + i % 9, static_cast<BYTE>(i));
    // Multiples of 3 go under ZuntFeatures and the others under PrinterDriverData, so the two keys
    // alternate throughout the record.
    ASSERT_EQ(SetPrinterDataExW(admin.get(), W(i % 3 ? u"PrinterDriverData" : u"ZuntFeatures"), W(name.c_str()),
                                REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  std::string printers = MachineRoot() + "/spooler/printers", record;
  if (DIR* dir = opendir(printers.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') record = printers + "/" + e->d_name;
    closedir(dir);
  }
  std::string before;
  ASSERT_EQ(zunt::win::ReadHostFile(record, before), static_cast<DWORD>(ERROR_SUCCESS));

  // Each cycle adds a value and takes it away, and changes one in the middle and sets it
  // back; every step is a write of the file.
  DWORD got = 0;
  // OptionAc is value 52. As 52 % 3 is 1 it lies under PrinterDriverData, where the plain calls
  // reach it. It changes type and shrinks to 3 bytes, then gets its own 11 back, so both must be
  // restored in place for the file to match.
  auto cycle = [&](DWORD n) {
    EXPECT_EQ(SetDword(admin.get(), u"Passing", n), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(DeletePrinterDataW(admin.get(), W(u"Passing")), static_cast<DWORD>(ERROR_SUCCESS));
    std::vector<BYTE> middle(3, static_cast<BYTE>(n));
    EXPECT_EQ(SetPrinterDataW(admin.get(), W(u"OptionAc"), REG_SZ, middle.data(), 3), static_cast<DWORD>(ERROR_SUCCESS));
    std::vector<BYTE> original(11, 52);  // value 52's own
    EXPECT_EQ(SetPrinterDataW(admin.get(), W(u"OptionAc"), REG_BINARY, original.data(), 11),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetDword(admin.get(), u"Passing", got), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  };
  // These cycles also warm up whatever is allocated once and kept, so that the counted hundred
  // below starts from a steady state.
  for (DWORD n = 0; n < 100; ++n) cycle(n);
  std::string after;
  ASSERT_EQ(zunt::win::ReadHostFile(record, after), static_cast<DWORD>(ERROR_SUCCESS));
  // Compares the bytes of the whole file, so a value that moved to another position would fail
  // even if it still read correctly.
  EXPECT_EQ(after, before);

  // The next hundred keep no block more than they found, and no change copies the record
  // (a copy alone takes three blocks or more per value: over 360 here).
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "no allocation hooks in this build";
  __sanitizer_install_malloc_and_free_hooks(CountTaken, CountGiven);
  g_counting = true;
  for (DWORD n = 100; n < 200; ++n) cycle(n);
  // Counting stops before the checks and the file read below, whose own allocations are no part of
  // the cycles.
  g_counting = false;
  // Zero or less, as giving back blocks held from before is fine and only growth is a failure.
  EXPECT_LE(g_blocks.load(), 0);
  EXPECT_LT(g_taken.load() / 100, 300) << "blocks taken per cycle of four changes and a read";
  ASSERT_EQ(zunt::win::ReadHostFile(record, after), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(after, before);
  // With an early value deleted, every later one still reads as it was set.
  ASSERT_EQ(DeletePrinterDataW(admin.get(), W(u"OptionBa")), static_cast<DWORD>(ERROR_SUCCESS));
  // Sixteen bytes hold any of these values, the longest being 12.
  std::vector<BYTE> value(16);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(admin.get(), W(u"OptionBa"), &type, value.data(), 16, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The deleted OptionBa was value 1. The sample takes the value before it, the next one after it,
  // the one the cycles kept changing, one further on and the last.
  for (DWORD i : {0u, 2u, 52u, 59u, 119u}) {
    const std::u16string name = u"Option" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'a' + i / 26);
    ASSERT_EQ(GetPrinterDataExW(admin.get(), W(i % 3 ? u"PrinterDriverData" : u"ZuntFeatures"), W(name.c_str()), &type,
                                value.data(), 16, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The sizes differ within the sample, 4 for value 0, 11 for 52 and 6 for 119, so a lookup that
    // slipped to a neighbouring value would be likely to show here.
    EXPECT_EQ(needed, 4 + i % 9);
    EXPECT_EQ(value[0], static_cast<BYTE>(i));
  }
}

}  // namespace
}  // namespace zunt::test
