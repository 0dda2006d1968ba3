// The spooler's calls into a printer's interface library beyond its queries: the printer
// events of adding and deleting printers and connections, the upgrade of a replaced
// driver, the job check before the port, and GDI's document events. The test library
// logs each call with whether its printer opened at that moment.
#include "spooler_fixture.h"

#include "base/machine.h"
#include "host/generations.h"
#include "modules/modules.h"
#include "spooler/driver_events.h"
#include "spooler/winddiui.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kEventsDriver[] = u"Events Driver";
using LogFn = void (*)(char*, DWORD);

// Installs the test library as a printer driver's interface library and also loads it into the
// test itself, to read the log of calls it received. Log() returns only what was added since its
// last call, so tests call it once to drop the entries of their preparation and again to compare
// those of the step under test.
class DriverEventsTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(PlaceTestUiLibrary());
    ASSERT_TRUE(AddTestUiDriver(kEventsDriver));
    // The library must be placed and the driver added before this load, which takes the file from
    // the driver directory. The test's own reference keeps library_ usable for GetProcAddress
    // until TearDown.
    library_ = LoadLibraryW((win::DriverDirectory() + u"\\zunttestui.dll").c_str());
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // Null when SetUp stopped before the load.
    if (library_) FreeLibrary(library_);
    SpoolerTest::TearDown();
  }
  // The library's log since the last call.
  std::string Log() {
    auto read = reinterpret_cast<LogFn>(reinterpret_cast<void*>(GetProcAddress(library_, "ZuntTestUiLog")));
    if (!read) return "(no log)";
    // The export hands over the whole log each time, so the buffer is generous and is then cut at
    // the terminating zero.
    std::string all(1 << 16, '\0');
    read(all.data(), static_cast<DWORD>(all.size()));
    all.resize(std::strlen(all.c_str()));
    // The minimum guards against a log shorter than before, as after a reload: substr throws when
    // its start lies past the end. With seen_ at 60 and a log of 20 characters the result is empty
    // and seen_ becomes 20.
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }
  // Copies the printer's device mode with the driver's private bytes, which follow the public
  // part: dmSize plus dmDriverExtra bytes. The copy is needed because pDevMode points into info,
  // which ends with this method. A printer without a device mode gives an empty vector.
  std::vector<BYTE> StoredDevmode(HANDLE printer) {
    std::vector<BYTE> info = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(printer, 2, b, cb, n); });
    const auto* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
  }
  std::vector<std::u16string> Connections() {
    std::vector<std::u16string> names;
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
    // The extra byte keeps data() from being null when there are no connections and needed is 0.
    std::vector<BYTE> buffer(needed + 1);
    // A failed listing looks the same to the caller as no connections. The names are copied out
    // because the records point into buffer.
    if (!EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed, &needed, &count)) return names;
    for (DWORD i = 0; i < count; ++i) names.push_back(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())[i].pPrinterName);
    return names;
  }

  HMODULE library_ = nullptr;
  // Length of the log already returned by Log(). It has to go back to 0 when the library is loaded
  // anew, since the log then starts over.
  std::size_t seen_ = 0;
};

TEST_F(DriverEventsTest, AddPrinterInitialisesThenStoresTheDriversDefault) {
  auto printer = AddPrinter(u"Plotter", kEventsDriver);
  ASSERT_TRUE(printer);
  // The event comes first, with the printer already open to the driver. The default device mode is
  // then fetched in two calls, one for its size and one to fill it.
  EXPECT_EQ(Log(), "event 3 Plotter open\nconvert 4 Plotter size\nconvert 4 Plotter out\n");
  const std::vector<BYTE> stored = StoredDevmode(printer.get());
  // The 8 bytes are the driver's private part. The check of the last byte shows that they were
  // stored too and not cut off at dmSize.
  ASSERT_EQ(stored.size(), sizeof(DEVMODEW) + 8);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(stored.data())->dmPaperSize, DMPAPER_A2);
  EXPECT_EQ(stored.back(), 0x5A);

  // A device mode the installer gives stays the printer's: no default is asked for.
  DEVMODEW given{};
  given.dmSize = sizeof given;
  given.dmPaperSize = DMPAPER_A4;
  auto second = AddPrinter(u"Second", kEventsDriver, &given);
  ASSERT_TRUE(second);
  EXPECT_EQ(Log(), "event 3 Second open\n");
  ASSERT_EQ(StoredDevmode(second.get()).size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(StoredDevmode(second.get()).data())->dmPaperSize, DMPAPER_A4);
}

// An installing driver sets its printer's values one by one: each reads back at once, and
// the printer's record takes them all (and the default device mode) in one write, which
// another process then reads whole.
TEST_F(DriverEventsTest, ValuesTheDriverSetsAtInstallReachTheRecordInOneWrite) {
  // The generation is a counter that moves with writes to the spooler's records, so its difference
  // across AddPrinter bounds the number of writes.
  const auto before = win::ReadGeneration(win::Generation::Spooler);
  auto printer = AddPrinter(u"Stocked Plotter", kEventsDriver);
  const auto after = win::ReadGeneration(win::Generation::Spooler);
  ASSERT_TRUE(printer);
  EXPECT_EQ(Log(), "event 3 Stocked Plotter open\nread back 100\nconvert 4 Stocked Plotter size\n"
                   "convert 4 Stocked Plotter out\n");
  ASSERT_TRUE(before && after);
  // The printer's id and its first record, then the one write of the values: not one a value.
  EXPECT_LE(after->value - before->value, 3u);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto h = Open(u"Stocked Plotter");
    int found = 0;
    for (DWORD i = 0; i < 100; ++i) {
      // Builds the name without a leading zero: 7 gives "Option7" and 42 gives "Option42".
      const std::u16string name = u"Option" + std::u16string(i < 10 ? u"" : std::u16string(1, u'0' + i / 10)) +
                                  std::u16string(1, u'0' + i % 10);
      DWORD type = 0, got = 0, needed = 0;
      // A value counts only when it can be read and equals its own index, so mixed-up values are
      // not taken for stored ones.
      if (GetPrinterDataExW(h.get(), u"Options", name.c_str(), &type, reinterpret_cast<LPBYTE>(&got), sizeof got,
                            &needed) == ERROR_SUCCESS &&
          got == i)
        ++found;
    }
    // Of the 100 names tried exactly 99 must match; 100 would fail as well. The device mode must
    // be there too, and the exit code is the child's only way to report.
    _exit(found == 99 && !StoredDevmode(h.get()).empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(DriverEventsTest, APrinterTheDriverRefusesDoesNotStay) {
  SetLastError(0);
  EXPECT_FALSE(AddPrinter(u"Refused Plotter", kEventsDriver));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(Open(u"Refused Plotter"));
  // "open" shows that the printer existed while the driver was asked, so the refusal has to remove
  // it again.
  EXPECT_EQ(Log(), "event 3 Refused Plotter open\n");
  // A library that cannot be loaded raises nothing and refuses nothing.
  ASSERT_TRUE(AddDriver());
  EXPECT_TRUE(AddPrinter(u"Refused Too"));
}

TEST_F(DriverEventsTest, DeletePrinterRaisesItsEventWhileThePrinterIsThere) {
  auto printer = AddPrinter(u"Plotter", kEventsDriver);
  ASSERT_TRUE(printer);
  // Drops the entries of the installation so that the comparison below sees the deletion alone.
  Log();
  ASSERT_TRUE(DeletePrinter(printer.get()));
  EXPECT_EQ(Log(), "event 4 Plotter open\n");
  EXPECT_FALSE(Open(u"Plotter"));
}

TEST_F(DriverEventsTest, ConnectionsRaiseTheirEventsAndComeAndGo) {
  PRINTER_INFO_2W info = Info2(u"Plotter", kEventsDriver);
  ASSERT_TRUE(ZuntOfferRemotePrinter(u"\\\\PRINTSRV", &info));
  // Offered: it opens by its name, but is no connection of this machine.
  EXPECT_TRUE(Open(u"\\\\PRINTSRV\\Plotter"));
  EXPECT_TRUE(Connections().empty());
  EXPECT_EQ(Log(), "");

  ASSERT_TRUE(AddPrinterConnectionW(W(u"\\\\PRINTSRV\\Plotter")));
  EXPECT_EQ(Log(), "event 1 \\\\PRINTSRV\\Plotter open\n");
  EXPECT_EQ(Connections(), std::vector<std::u16string>{u"\\\\PRINTSRV\\Plotter"});
  EXPECT_TRUE(AddPrinterConnectionW(W(u"\\\\PRINTSRV\\Plotter")));  // there already: no event
  EXPECT_EQ(Log(), "");

  ASSERT_TRUE(DeletePrinterConnectionW(W(u"\\\\PRINTSRV\\Plotter")));
  EXPECT_EQ(Log(), "event 2 \\\\PRINTSRV\\Plotter open\n");
  EXPECT_TRUE(Connections().empty());

  SetLastError(0);
  EXPECT_FALSE(DeletePrinterConnectionW(W(u"\\\\PRINTSRV\\Plotter")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(AddPrinterConnectionW(W(u"\\\\PRINTSRV\\Nothing")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(AddPrinterConnectionW(nullptr));
  // None of the three failed calls above reached the library.
  EXPECT_EQ(Log(), "");
}

TEST_F(DriverEventsTest, AReplacedDriverUpgradesEachOfItsPrinters) {
  // The returned handle closes at the end of the statement, but the printer stays installed.
  ASSERT_TRUE(AddPrinter(u"Plotter", kEventsDriver));
  ASSERT_TRUE(AddPrinter(u"Second", kEventsDriver));
  ASSERT_TRUE(AddDriver());
  ASSERT_TRUE(AddPrinter(u"Other"));
  // The replaced record's library was let go; the log is the reloaded library's.
  ASSERT_TRUE(AddTestUiDriver(kEventsDriver));
  // The reloaded library starts an empty log; with the old count Log() would skip its first lines.
  seen_ = 0;
  const std::string log = Log();
  // Searched for rather than compared whole, so the order in which the printers are upgraded is
  // left open.
  EXPECT_NE(log.find("upgrade 1 Plotter\n"), std::string::npos) << log;
  EXPECT_NE(log.find("upgrade 1 Second\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Other"), std::string::npos) << log;
}

TEST_F(DriverEventsTest, AJobTheDriverRefusesIsHeldWithItsText) {
  DEVMODEW a3{};
  a3.dmSize = sizeof a3;
  a3.dmPaperSize = DMPAPER_A3;
  PRINTER_INFO_2W info = Info2(u"Plotter", kEventsDriver);
  // This attribute makes the spooler ask the driver about a job before printing it. The second
  // printer gets a fresh record without it.
  info.Attributes |= PRINTER_ATTRIBUTE_ENABLE_DEVQ;
  info.pDevMode = &a3;
  PrinterHandle added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  ASSERT_TRUE(added);
  info = Info2(u"Unchecked", kEventsDriver);
  info.pDevMode = &a3;
  PrinterHandle unchecked(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  ASSERT_TRUE(unchecked);
  Log();

  struct Case {
    const char16_t* printer;
    short paper;  // the job's device mode
    bool held;
    const char* log;
  };
  // The number in the log is the job's paper size: DMPAPER_A3 is 8 and DMPAPER_A4 is 9.
  const Case cases[] = {
      {u"Plotter", DMPAPER_A3, true, "query 8\n"},
      {u"Plotter", DMPAPER_A4, false, "query 9\n"},
      {u"Unchecked", DMPAPER_A3, false, ""},  // no hold of mismatched documents: no query
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.paper));
    DEVMODEW job = a3;
    job.dmPaperSize = c.paper;
    HANDLE h = nullptr;
    // The job takes its device mode from these defaults, not from the printer, whose own is A3 in
    // each case.
    PRINTER_DEFAULTSW defaults{nullptr, &job, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(W(c.printer), &h, &defaults));
    PrinterHandle printer(h);
    std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\plot.prn";
    win::MappedPath mapped;
    ASSERT_EQ(win::MapWindowsPath(output, mapped), static_cast<DWORD>(ERROR_SUCCESS));
    // A file left by an earlier case would be taken for this job's output in the check below.
    std::filesystem::remove(mapped.host);
    DOC_INFO_1W doc{W(u"Site plan"), output.data(), nullptr};
    const DWORD jobId = StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL\r\n"), 6, &written));
    ASSERT_TRUE(EndDocPrinter(printer.get()));
    EXPECT_EQ(Log(), c.log);
    DWORD needed = 0;
    // Without a buffer GetJobW fails even for a job that exists, but then it reports the size
    // needed. A job that has left the queue leaves needed at 0.
    const BOOL inQueue = GetJobW(printer.get(), jobId, 2, nullptr, 0, &needed) || needed > 0;
    EXPECT_EQ(inQueue, c.held);
    // A job that is let through ends in the output file, while a held one must not have created
    // it.
    EXPECT_EQ(std::filesystem::exists(mapped.host), !c.held);
    // The expectation on inQueue does not stop the test, so a held job that is missing has to be
    // skipped here before its record is read.
    if (!c.held || !inQueue) continue;
    std::vector<BYTE> record =
        FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(printer.get(), jobId, 2, b, cb, n); });
    const auto* held = reinterpret_cast<const JOB_INFO_2W*>(record.data());
    EXPECT_TRUE(held->Status & JOB_STATUS_BLOCKED_DEVQ);
    EXPECT_FALSE(held->Status & JOB_STATUS_SPOOLING);
    ASSERT_NE(held->pStatus, nullptr);
    EXPECT_EQ(std::u16string(held->pStatus), u"A3 is not loaded");
    EXPECT_EQ(held->Size, 6u);  // the spooled bytes are kept
  }
}

TEST_F(DriverEventsTest, DocumentEventReachesTheLibraryOfThePrinter) {
  auto printer = AddPrinter(u"Plotter", kEventsDriver);
  ASSERT_TRUE(printer);
  Log();
  EXPECT_EQ(DocumentEvent(printer.get(), nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr),
            DOCUMENTEVENT_SUCCESS);
  // The null device context is passed on to the library, which logs it as "no-dc".
  EXPECT_EQ(Log(), "document 1 no-dc\n");
  ASSERT_TRUE(AddDriver());
  auto other = AddPrinter(u"Other");
  ASSERT_TRUE(other);
  EXPECT_EQ(DocumentEvent(other.get(), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr),
            DOCUMENTEVENT_UNSUPPORTED);
}

}  // namespace
}  // namespace zunt::test
