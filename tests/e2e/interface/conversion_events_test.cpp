// DrvConvertDevMode, DrvUpgradePrinter and DrvPrinterEvent of the sample printer's
// interface library, called as the spooler calls them. After each call the client's
// identity is back and the settings mutex is free (the fixture's tear-down).
#include "interface_fixture.h"

#include <cstring>

namespace zunt::e2e {
namespace {

using ConvertFn = BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
using UpgradeFn = BOOL(WINAPI*)(DWORD, LPBYTE);
using EventFn = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
using ConversionAndEvents = InterfaceTest;

// The entry points take a writable LPWSTR, so const is cast away here; the names passed are
// constants, so a callee must not write through the pointer.
LPWSTR Name(const char16_t* name) { return const_cast<LPWSTR>(name); }

TEST_F(ConversionAndEvents, DriverDefaultNeedsRoomBeforeItOpensThePrinter) {
    auto convert = Export<ConvertFn>("DrvConvertDevMode");
    ASSERT_NE(convert, nullptr);
    std::vector<BYTE> out(kStoredSize);
    // 100 is less than kStoredSize, so the first call fails and puts the needed size in this
    // variable. The second call passes the same variable back and then has room.
    LONG size = 100;
    // Counted before the short call and compared after it: an unchanged count shows that the size
    // was checked before any printer was opened.
    const long opens = ZuntOpenPrinterCalls();
    SetLastError(0);
    EXPECT_FALSE(convert(Name(kPrinter), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, static_cast<LONG>(kStoredSize));
    EXPECT_EQ(ZuntOpenPrinterCalls(), opens);

    EXPECT_TRUE(convert(Name(kPrinter), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT));
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, kStoredSize);
    EXPECT_EQ(dm->dmSpecVersion, 0x401);

    // The buffer and size were good enough for the call before, so the unknown printer name is
    // what makes this one fail.
    EXPECT_FALSE(convert(Name(u"No Such Printer"), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                         CDM_DRIVER_DEFAULT));
}

TEST_F(ConversionAndEvents, ConvertKeepsTheLayoutAndAnUnknownModeFails) {
    auto convert = Export<ConvertFn>("DrvConvertDevMode");
    ASSERT_NE(convert, nullptr);
    std::vector<BYTE> defaults(kStoredSize);
    LONG size = kStoredSize;
    ASSERT_TRUE(
        convert(Name(kPrinter), nullptr, reinterpret_cast<DEVMODEW*>(defaults.data()), &size, CDM_DRIVER_DEFAULT));
    std::vector<BYTE> out(kStoredSize);
    // For CDM_CONVERT the output's own sizes are input: they name the layout wanted. 220 public
    // bytes and kStoredSize - 220 private bytes fill the buffer exactly.
    reinterpret_cast<DEVMODEW*>(out.data())->dmSize = 220;
    reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra = kStoredSize - 220;
    EXPECT_TRUE(convert(Name(kPrinter), reinterpret_cast<DEVMODEW*>(defaults.data()),
                        reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmFields, reinterpret_cast<DEVMODEW*>(defaults.data())->dmFields);
    // 0x80 is none of the CDM_ modes. The buffers are those that just converted, so the mode alone
    // causes the refusal.
    EXPECT_FALSE(convert(Name(kPrinter), reinterpret_cast<DEVMODEW*>(defaults.data()),
                         reinterpret_cast<DEVMODEW*>(out.data()), &size, 0x80));
}

TEST_F(ConversionAndEvents, UpgradeRegistersTheDriverFilesOnlyAtLevelOne) {
    auto upgrade = Export<UpgradeFn>("DrvUpgradePrinter");
    ASSERT_NE(upgrade, nullptr);
    DRIVER_UPGRADE_INFO_2 two{};
    // This structure names a real printer, so the level is what gets refused; the call after it
    // has the right level but no structure.
    two.pPrinterName = Name(kPrinter);
    SetLastError(0);
    EXPECT_FALSE(upgrade(2, reinterpret_cast<LPBYTE>(&two)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(upgrade(1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Removed first, so that finding the value afterwards proves the level 1 call wrote it.
    DeletePrinterDataW(printer_, Name(u"DriverIniFileName"));
    DRIVER_UPGRADE_INFO_1 one{Name(kPrinter), nullptr};
    EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&one)));
    DWORD type = 0;
    DWORD needed = 0;
    // With no buffer, ERROR_MORE_DATA means the value exists and holds data; a missing value would
    // give ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetPrinterDataW(printer_, Name(u"DriverIniFileName"), &type, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
}

TEST_F(ConversionAndEvents, PrinterEventsAnswerByTheirTable) {
    auto raise = Export<EventFn>("DrvPrinterEvent");
    ASSERT_NE(raise, nullptr);
    struct Case {
        const char16_t* printer;
        INT event;
        BOOL want;
    };
    // Initialize and add-connection fail for a printer that cannot be found, while both delete
    // events succeed even then.
    const Case cases[] = {
        {kPrinter, PRINTER_EVENT_INITIALIZE, TRUE},
        {u"No Such Printer", PRINTER_EVENT_INITIALIZE, FALSE},
        {kPrinter, PRINTER_EVENT_ADD_CONNECTION, TRUE},
        {u"No Such Printer", PRINTER_EVENT_ADD_CONNECTION, FALSE},
        {u"No Such Printer", PRINTER_EVENT_DELETE_CONNECTION, TRUE},
        {u"No Such Printer", PRINTER_EVENT_DELETE, TRUE},
        {kPrinter, PRINTER_EVENT_CACHE_REFRESH, TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raise(Name(c.printer), c.event, 0, 0), c.want) << c.event;
        // Checked after each event as well as in the tear-down, so a leaked identity or mutex is
        // reported with the event that caused it.
        EXPECT_EQ(ZuntPrinterRevertBalance(), 0) << c.event;
        EXPECT_TRUE(SettingsMutexFree()) << c.event;
    }
}

}  // namespace
}  // namespace zunt::e2e
