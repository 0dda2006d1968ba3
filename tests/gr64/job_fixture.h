// A job of the sample printer as GDI drives it: the spooler's document, the graphics
// library loaded by name, a DC through the print-job harness, and the job file read back
// with the stream decoder.
#pragma once

#include "harness.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"
#include "zunt_decode.h"
#include "zuntfilter/zuntfilter_control.h"
#include "zuntspl/zuntspl_control.h"

#include "base/machine.h"
#include "winspool.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {

inline const std::u16string kDriverDir = kDriverDirectory;
inline const std::u16string kJobFile = u"C:\\jobs\\test.zunt";

inline std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::vector<std::uint8_t> Opcodes(const zuntdecode::Decoded& d) {
  std::vector<std::uint8_t> out;
  for (const auto& b : d.blocks) out.push_back(b.opcode);
  return out;
}

class JobTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Install(SampleDescriptionText());
  }
  void TearDown() override {
    dc_.reset();
    driver_.reset();
    for (HMODULE m : peers_) FreeLibrary(m);
    if (printer_) ClosePrinter(printer_);
  }

  void Install(const std::string& description) {
    ASSERT_TRUE(InstallSamplePrinter(description, &printer_));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\jobs", nullptr));
  }

  // A built module put into the driver directory under `windowsName`. The installed file
  // is a link to the build's own, so it is removed first, never written through.
  void PlaceModule(const std::string& builtName, const std::u16string& windowsName) {
    DeleteFileW((kDriverDir + windowsName).c_str());
    ASSERT_TRUE(WriteMachineFile(kDriverDir + windowsName, HostFile(ModuleDir() + "/" + builtName)));
  }
  // The peer's module as the driver loads it, kept loaded so its state outlives the job.
  template <class State>
  State* PeerState(const std::u16string& windowsName, const char* exportName) {
    HMODULE module = LoadLibraryW((kDriverDir + windowsName).c_str());
    if (!module) return nullptr;
    peers_.push_back(module);
    auto get = reinterpret_cast<State* (*)()>(reinterpret_cast<void*>(GetProcAddress(module, exportName)));
    return get ? get() : nullptr;
  }
  ZuntSplState* Spool() { return PeerState<ZuntSplState>(u"zuntspl.dll", "ZuntSplTestState"); }
  ZuntFilterState* Filter() { return PeerState<ZuntFilterState>(u"zuntfilter.dll", "ZuntFilterTestState"); }

  void InstallFilter(const std::string& installPath = "zuntfilter.dll") {
    PlaceModule("zuntfilter.so", u"zuntfilter.dll");
    ASSERT_TRUE(WriteMachineFile(kDriverDir + u"ZUNTPLUG.ini",
                                 "[iZUNTFilter]\r\nCount=1\r\nPluginID0=ZuntTestFilter\r\n"
                                 "[ZuntTestFilter]\r\nName=Test filter\r\nInstallPath=" +
                                     installPath + "\r\n"));
  }

  DEVMODEW* PrinterDevmode() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    printerInfo_.assign(needed, 0);
    if (!GetPrinterW(printer_, 2, printerInfo_.data(), needed, &needed)) return nullptr;
    return reinterpret_cast<PRINTER_INFO_2W*>(printerInfo_.data())->pDevMode;
  }

  // GDI's side of a document: the spooler's job (its bytes go to kJobFile at its end),
  // the library and a DC (with the printer's device mode unless one is given); then
  // DrvStartDoc.
  BOOL StartJob(const std::u16string& title = u"Test page", DEVMODEW* devmode = nullptr) {
    if (!OpenDc(title, devmode)) return FALSE;
    return dc_->StartDoc(title, jobId_);
  }
  // The same up to the DC, without DrvStartDoc: where an application's escapes before the
  // document come.
  bool OpenDc(const std::u16string& title = u"Test page", DEVMODEW* devmode = nullptr) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(title.c_str()), const_cast<LPWSTR>(kJobFile.c_str()), nullptr};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(jobId_, 0u);
    DWORD needed = 0;
    std::vector<BYTE> driverInfo;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
    driverInfo.assign(needed, 0);
    EXPECT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, driverInfo.data(), needed, &needed));
    driver_ = harness::Driver::Load(reinterpret_cast<DRIVER_INFO_2W*>(driverInfo.data())->pDriverPath);
    if (!driver_) return false;
    dc_ = harness::Dc::Create(*driver_, printer_, devmode ? devmode : PrinterDevmode());
    return dc_ != nullptr;
  }
  BOOL Page() { return dc_->PlayPage(harness::Page{}); }
  BOOL Play(const harness::Page& page, bool metafilePlayback = false) { return dc_->PlayPage(page, metafilePlayback); }
  // The printer's default record as the spooler stores it, with some items changed.
  std::vector<BYTE> DefaultRecordWith(const std::vector<std::pair<std::uint16_t, std::uint64_t>>& items) {
    std::vector<BYTE> record(DmGetDevmodeSize());
    ContextPtr ctx(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    EXPECT_TRUE(ctx && ctx->devmode);
    if (!ctx || !ctx->devmode) return record;
    for (const auto& [id, value] : items) ItmSetRawValue(ctx.get(), id, value);
    std::memcpy(record.data(), ctx->devmode, record.size());
    return record;
  }
  void Reset(const std::u16string& title = u"Test page") {
    dc_ = harness::Dc::Reset(std::move(dc_), printer_, PrinterDevmode(), title, jobId_);
    ASSERT_TRUE(dc_);
  }
  // DrvEndDoc, the DC and library gone, the spooler's document ended: the job file (none
  // when nothing was written).
  zuntdecode::Decoded EndJob(const zuntdecode::Options& options = {}) {
    return zuntdecode::Decode(EndJobBytes(), options);
  }
  // The same, the job file's bytes as they are.
  std::vector<std::uint8_t> EndJobBytes() {
    EXPECT_TRUE(dc_->EndDoc(false));
    dc_.reset();
    driver_.reset();
    EndDocPrinter(printer_);
    std::vector<std::uint8_t> bytes = ReadMachineFile(kJobFile);
    DeleteFileW(kJobFile.c_str());
    return bytes;
  }

  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  std::vector<BYTE> printerInfo_;
  std::unique_ptr<harness::Driver> driver_;
  std::unique_ptr<harness::Dc> dc_;
  std::vector<HMODULE> peers_;
};

}  // namespace zunt::test
