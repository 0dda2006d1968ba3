// The workers of the conversion, the printer events and the job check on the sample
// printer; the per-user migration and the batch replay answer as a test forces them where
// a test needs their refusal.
#include "entry/printer_init.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "rules_test_support.h"
#include "storage/printer_paths.h"

#include "spooler/winddiui.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

constexpr DWORD kStoredSize = 1236;
LPWSTR Name(const char16_t* name) { return const_cast<LPWSTR>(name); }

// Every value of the printer's data, by name, as the spooler keeps it.
std::vector<std::pair<std::u16string, std::vector<BYTE>>> PrinterData(HANDLE printer) {
  std::vector<std::pair<std::u16string, std::vector<BYTE>>> values;
  DWORD maxName = 0, maxData = 0;
  if (EnumPrinterDataW(printer, 0, nullptr, 0, &maxName, nullptr, nullptr, 0, &maxData) != ERROR_SUCCESS)
    return values;
  std::vector<WCHAR> name(maxName / 2 + 1);
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = 0;; ++i) {
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    if (EnumPrinterDataW(printer, i, name.data(), static_cast<DWORD>(name.size() * 2), &nameBytes, &type,
                         data.data(), static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
      break;
    values.emplace_back(name.data(), std::vector<BYTE>(data.begin(), data.begin() + dataBytes));
  }
  return values;
}

class Workers : public RulesTest {
 protected:
  void TearDown() override {
    InstForceMigrationAnswers(-1, -1);
    EXPECT_EQ(ZuntPrinterRevertBalance(), 0);
    EXPECT_FALSE(PrinterInitInProgress::IsSet());
    RulesTest::TearDown();
  }
};

// The initialisation leaves its marks in printer data: the device-information flags it
// resets among them.
bool HasBidiFunc(HANDLE printer) {
  BYTE value = 0xFF;
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, Name(u"BidiFunc"), &type, &value, sizeof value, &needed) == ERROR_SUCCESS &&
         needed == 1 && value == 0;
}

TEST_F(Workers, AConnectionTakesItsDefaultsFromAContextWithoutInitialisation) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = Name(u"ZUNT Sample");
  info.pPortName = Name(u"FILE:");
  info.pDriverName = Name(u"TAVIK Vornel TX 510 ZUNT");
  ASSERT_TRUE(ZuntAddPrinterConnection(u"\\\\PRINTSRV", &info));
  // A printer whose installation never finished (no "BatchInstallDone") is initialised by
  // the next driver default; one that finished is not.
  ASSERT_EQ(DeletePrinterDataW(Printer(), Name(u"BidiFunc")), ERROR_SUCCESS);
  std::vector<BYTE> out(kStoredSize);
  LONG size = kStoredSize;
  EXPECT_TRUE(UiConvertDevMode(Name(u"\\\\PRINTSRV\\ZUNT Sample"), nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                               &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmSize + reinterpret_cast<const DEVMODEW*>(out.data())->dmDriverExtra,
            kStoredSize);
  EXPECT_TRUE(UiConvertDevMode(Name(u"ZUNT Sample"), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                               CDM_DRIVER_DEFAULT));
  EXPECT_FALSE(HasBidiFunc(Printer()));
  ASSERT_EQ(DeletePrinterDataW(Printer(), Name(u"BatchInstallDone")), ERROR_SUCCESS);
  EXPECT_TRUE(UiConvertDevMode(Name(u"ZUNT Sample"), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                               CDM_DRIVER_DEFAULT));
  EXPECT_TRUE(HasBidiFunc(Printer()));
}

// The installation lists the package's default presets once: a later driver-default
// conversion of the installed printer does not initialise it again and keeps the list the
// user made since.
TEST_F(Workers, TheDefaultPresetsAreListedOnceAndTheUsersListSurvivesALaterDriverDefault) {
  WCHAR ini[260] = {};
  ASSERT_GT(CtxBuildSettingsIniPath(ini, 260, 0, Printer()), 0);
  const auto read = [&](const char16_t* key) {
    WCHAR out[300] = {};
    GetPrivateProfileStringW(kSamplePrinter, key, u"", out, 300, ini);
    return std::u16string(out);
  };
  EXPECT_EQ(read(u"Count"), u"5");
  EXPECT_EQ(read(u"PresetList0Name"), u"Standard");
  EXPECT_EQ(read(u"PresetList2Name"), u"Poster photo");
  EXPECT_TRUE(read(u"PresetList2").ends_with(u"\\ZUNTPHOT.zsr"));
  EXPECT_EQ(read(u"BatchInstallDone"), u"1");
  // The user keeps one preset of their own.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"Count", u"1", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinter, u"PresetList0Name", u"Site plans", ini));

  std::vector<BYTE> out(kStoredSize);
  LONG size = kStoredSize;
  ASSERT_TRUE(UiConvertDevMode(Name(kSamplePrinter), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                               CDM_DRIVER_DEFAULT));
  EXPECT_EQ(read(u"Count"), u"1");
  EXPECT_EQ(read(u"PresetList0Name"), u"Site plans");
}

TEST_F(Workers, AConversionWithoutTheMachineSettingsFileTouchesNoPrinterData) {
  WCHAR path[260] = {};
  ASSERT_GT(CtxBuildSettingsIniPath(path, 260, 0, Printer()), 0);
  DeleteFileW(path);
  ASSERT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  std::vector<BYTE> in(kStoredSize);
  LONG size = kStoredSize;
  ASSERT_TRUE(UiConvertDevMode(Name(u"ZUNT Sample"), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size,
                               CDM_DRIVER_DEFAULT));
  DeleteFileW(path);
  const auto before = PrinterData(Printer());
  std::vector<BYTE> out(kStoredSize);
  reinterpret_cast<DEVMODEW*>(out.data())->dmSize = 220;
  reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra = kStoredSize - 220;
  EXPECT_TRUE(UiConvertDevMode(Name(u"ZUNT Sample"), reinterpret_cast<DEVMODEW*>(in.data()),
                               reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
  EXPECT_EQ(PrinterData(Printer()), before);
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Workers, AnAddedConnectionThatReplaysABatchFileReportsFalse) {
  for (const auto& [replay, want] : {std::pair{0, TRUE}, std::pair{1, FALSE}}) {
    SCOPED_TRACE(replay);
    InstForceMigrationAnswers(-1, replay);
    EXPECT_EQ(UiPrinterEvent(Name(u"ZUNT Sample"), PRINTER_EVENT_ADD_CONNECTION, 0, 0), want);
  }
}

TEST_F(Workers, AJobIsAcceptedUncheckedWhenTheUserMigrationRefuses) {
  // A custom size within a millimetre of A4: the form check, when it runs, names the form.
  auto job = [] {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dmPaperWidth = 2104;
    dm.dmPaperLength = 2966;
    return dm;
  };
  for (const auto& [migration, named] : {std::pair{0, false}, std::pair{1, true}}) {
    SCOPED_TRACE(migration);
    InstForceMigrationAnswers(migration, -1);
    DEVMODEW dm = job();
    DEVQUERYPRINT_INFO info{sizeof info, 1, Printer(), &dm, nullptr, 0, 0};
    EXPECT_TRUE(UiDevQueryPrintEx(&info));
    EXPECT_EQ((dm.dmFields & DM_FORMNAME) != 0, named);
    EXPECT_EQ(dm.dmPaperWidth, named ? 2100 : 2104);
  }
}

TEST_F(Workers, AnotherThreadsContextDuringAnInitialisationIsTheUsers) {
  const PrinterInitInProgress init;
  ContextPtr machine = OpenFull();
  ASSERT_NE(machine, nullptr);
  EXPECT_TRUE(machine->work->kind & CTX_KIND_MACHINE_SETTINGS);
  std::atomic<bool> machineKind{true};
  std::thread other([&] {
    ContextPtr user = OpenFull();
    machineKind = !user || (user->work->kind & CTX_KIND_MACHINE_SETTINGS) != 0;
  });
  other.join();
  EXPECT_FALSE(machineKind.load());
}

}  // namespace
}  // namespace zunt::test
