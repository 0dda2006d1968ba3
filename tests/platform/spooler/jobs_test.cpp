// A job spooled through StartDocPrinterW / WritePrinter / EndDocPrinter and read with GetJobW.
#include "spooler_fixture.h"

#include "base/machine.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt::test {
namespace {

class JobsTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    ASSERT_TRUE(AddDriver());
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmPaperSize = DMPAPER_A3;
    ASSERT_TRUE(AddPrinter(u"Plotter", kDriver, &dm));
  }
};

TEST_F(JobsTest, SpooledDocumentIsDescribedByGetJobAndLandsInItsOutputFile) {
  auto printer = Open(u"Plotter");
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(printer.get(), const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

  const std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\plot.prn";
  std::u16string outputCopy = output;
  DOC_INFO_1W doc{W(u"Site plan"), outputCopy.data(), nullptr};
  DWORD jobId = StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(jobId, 0u);
  ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL JOB\r\n"), 10, &written));
  EXPECT_EQ(written, 10u);
  ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL EOJ\r\n"), 10, &written));

  std::vector<BYTE> one = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(printer.get(), jobId, 1, b, cb, n); });
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1->JobId, jobId);
  EXPECT_EQ(std::u16string(j1->pDocument), u"Site plan");
  EXPECT_EQ(std::u16string(j1->pUserName), u"User");
  EXPECT_EQ(std::u16string(j1->pPrinterName), u"Plotter");
  EXPECT_TRUE(j1->Status & JOB_STATUS_SPOOLING);

  std::vector<BYTE> two = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(printer.get(), jobId, 2, b, cb, n); });
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  EXPECT_EQ(std::u16string(j2->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(j2->pDatatype), u"RAW");
  ASSERT_TRUE(Inside(two, j2->pDevMode));
  EXPECT_EQ(j2->pDevMode->dmPaperSize, DMPAPER_A3);  // the printer's device mode
  EXPECT_EQ(j2->Size, 20u);

  ASSERT_TRUE(EndDocPrinter(printer.get()));
  EXPECT_EQ(ReadMachineFile(output), "@PJL JOB\r\n@PJL EOJ\r\n");
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer.get(), jobId, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A document printed to the null device, by each of its names: the job ends printed and
// leaves no spooled bytes behind.
TEST_F(JobsTest, ADocumentPrintedToTheNullDeviceGoesNowhere) {
  auto printer = Open(u"Plotter");
  for (const char16_t* name : {u"NUL", u"nul:", u"\\\\.\\NUL"}) {
    std::u16string output = name;
    DOC_INFO_1W doc{W(u"Discarded"), output.data(), nullptr};
    const DWORD jobId = StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL JOB\r\n"), 10, &written));
    EXPECT_EQ(written, 10u);
    ASSERT_TRUE(EndDocPrinter(printer.get()));
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer.get(), jobId, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(std::filesystem::exists(MachineRoot() + "/spooler/jobs/" + std::to_string(jobId) + ".spl"));
  }
}

// A document aborted: the job and its spooled bytes are gone, nothing reaches its output
// file, and the handle takes a new document.
TEST_F(JobsTest, AbortPrinterDeletesTheJobAndItsSpooledBytes) {
  auto printer = Open(u"Plotter");
  EXPECT_FALSE(AbortPrinter(printer.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(AbortPrinter(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\aborted.prn";
  DOC_INFO_1W doc{W(u"Cut short"), output.data(), nullptr};
  const DWORD jobId = StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(jobId, 0u);
  DWORD written = 0;
  ASSERT_TRUE(StartPagePrinter(printer.get()));
  ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL JOB\r\n"), 10, &written));
  const std::filesystem::path spooled = MachineRoot() + "/spooler/jobs/" + std::to_string(jobId) + ".spl";
  ASSERT_TRUE(std::filesystem::exists(spooled));

  ASSERT_TRUE(AbortPrinter(printer.get()));
  EXPECT_FALSE(std::filesystem::exists(spooled));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer.get(), jobId, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(EndDocPrinter(printer.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(WritePrinter(printer.get(), const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_EQ(ReadMachineFile(output), "");

  const DWORD next = StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(next, 0u);
  ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL EOJ\r\n"), 10, &written));
  ASSERT_TRUE(EndDocPrinter(printer.get()));
  EXPECT_EQ(ReadMachineFile(output), "@PJL EOJ\r\n");
}

// A printer deleted while a document is spooled to it takes the job with it: later
// writes and the document's end fail and say why, and nothing is printed.
TEST_F(JobsTest, APrinterDeletedMidJobFailsTheRestOfTheDocument) {
  auto printer = Open(u"Plotter");
  std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\gone.prn";
  DOC_INFO_1W doc{W(u"Orphan"), output.data(), nullptr};
  ASSERT_NE(StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL JOB\r\n"), 10, &written));
  ASSERT_TRUE(DeletePrinter(Open(u"Plotter", PRINTER_ALL_ACCESS).get()));

  EXPECT_FALSE(WritePrinter(printer.get(), const_cast<char*>("@PJL EOJ\r\n"), 10, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(EndDocPrinter(printer.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_EQ(ReadMachineFile(output), "");
  // The document has ended all the same.
  EXPECT_FALSE(EndDocPrinter(printer.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
}

// The spooler's job records are kept by each process like its printers: a job started
// by another process shows in the printer's job count at the next call, and so does its
// end.
TEST_F(JobsTest, JobsOfAnotherProcessShowAtTheNextCall) {
  auto printer = Open(u"Plotter");
  auto jobCount = [&] {
    std::vector<BYTE> info = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(printer.get(), 2, b, cb, n); });
    return reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->cJobs;
  };
  ASSERT_EQ(jobCount(), 0u);
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Starts a job, tells the parent, waits for its word, ends the job.
    HANDLE h = nullptr;
    if (!OpenPrinterW(W(u"Plotter"), &h, nullptr)) _exit(1);
    const std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\elsewhere.prn";
    std::u16string outputCopy = output;
    DOC_INFO_1W doc{W(u"Elsewhere"), outputCopy.data(), nullptr};
    if (StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) _exit(2);
    char byte = 's';
    if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1) _exit(3);
    if (!EndDocPrinter(h)) _exit(4);
    ClosePrinter(h);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  EXPECT_EQ(jobCount(), 1u);
  ASSERT_EQ(write(toChild[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(jobCount(), 0u);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

// A process killed in the middle of a 200-page job: the job stays in the queue listed as
// incomplete, its record naming no page its spool file lacks; the printer prints on.
TEST_F(JobsTest, AJobWhoseProcessDiesMidwayIsListedIncomplete) {
  constexpr DWORD kPageBytes = 4096;
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(toParent[0]);
    HANDLE h = nullptr;
    if (!OpenPrinterW(W(u"Plotter"), &h, nullptr)) _exit(1);
    std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\never.prn";
    DOC_INFO_1W doc{W(u"Long plot"), output.data(), nullptr};
    DWORD jobId = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    if (jobId == 0) _exit(2);
    std::string page(kPageBytes, 'p');
    for (int n = 1; n <= 200; ++n) {
      DWORD written = 0;
      if (!StartPagePrinter(h) || !WritePrinter(h, page.data(), kPageBytes, &written) || !EndPagePrinter(h)) _exit(3);
      // Halfway through, the parent learns the job's id and kills this process.
      if (n == 100 && write(toParent[1], &jobId, sizeof jobId) != sizeof jobId) _exit(4);
      if (n == 100) pause();
    }
    _exit(5);
  }
  close(toParent[1]);
  DWORD jobId = 0;
  ASSERT_EQ(read(toParent[0], &jobId, sizeof jobId), static_cast<ssize_t>(sizeof jobId));
  close(toParent[0]);
  auto printer = Open(u"Plotter");
  // While its process lives the job is spooling.
  std::vector<BYTE> live = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(printer.get(), jobId, 2, b, cb, n); });
  EXPECT_TRUE(reinterpret_cast<const JOB_INFO_2W*>(live.data())->Status & JOB_STATUS_SPOOLING);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::vector<BYTE> info = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(printer.get(), jobId, 2, b, cb, n); });
  const auto* job = reinterpret_cast<const JOB_INFO_2W*>(info.data());
  EXPECT_EQ(job->Status & (JOB_STATUS_SPOOLING | JOB_STATUS_ERROR), static_cast<DWORD>(JOB_STATUS_ERROR));
  ASSERT_NE(job->pStatus, nullptr);
  EXPECT_NE(std::u16string(job->pStatus).find(u"Incomplete"), std::u16string::npos);
  EXPECT_EQ(job->Size, 100 * kPageBytes);
  EXPECT_LE(job->TotalPages * kPageBytes, job->Size);
  EXPECT_EQ(ReadMachineFile(win::ProfileDirectory(u"User") + u"\\Documents\\never.prn"), "");

  // The queue goes on: the next document prints, under a new id.
  std::u16string output = win::ProfileDirectory(u"User") + u"\\Documents\\after.prn";
  DOC_INFO_1W doc{W(u"After"), output.data(), nullptr};
  const DWORD next = StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(next, 0u);
  EXPECT_NE(next, jobId);
  DWORD written = 0;
  ASSERT_TRUE(StartPagePrinter(printer.get()));
  ASSERT_TRUE(WritePrinter(printer.get(), const_cast<char*>("@PJL EOJ\r\n"), 10, &written));
  ASSERT_TRUE(EndPagePrinter(printer.get()));
  std::vector<BYTE> open = FetchTwoCall([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetJobW(printer.get(), next, 1, b, cb, n); });
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(open.data())->TotalPages, 1u);  // counted while it spools
  ASSERT_TRUE(EndDocPrinter(printer.get()));
  EXPECT_EQ(ReadMachineFile(output), "@PJL EOJ\r\n");
}

}  // namespace
}  // namespace zunt::test
