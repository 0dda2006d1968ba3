// Document properties of the sample printer without a sheet, as applications ask them
// through DocumentPropertiesW, and the printer-properties entry.
#include "interface_fixture.h"

#include "base/machine.h"  // ZuntMachineSetSetting: hides the property-sheet service

#include <cstring>

namespace zunt::e2e {
namespace {

using SheetsFn = LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM);
using DocumentProperties = InterfaceTest;

constexpr std::size_t kUserCodeAt = 606;  // zdmUserCode: 9 bytes of the stored device mode
constexpr std::size_t kUserCodeBytes = 9;

LONG Ask(HANDLE printer, void* out, void* in, DWORD mode) {
    return DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), static_cast<PDEVMODEW>(out),
                               static_cast<PDEVMODEW>(in), mode);
}

TEST_F(DocumentProperties, DeviceModesWithoutASheet) {
    EXPECT_EQ(Ask(printer_, nullptr, nullptr, 0), static_cast<LONG>(kStoredSize));
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0),
              static_cast<LONG>(kStoredSize));  // opened by name

    std::vector<BYTE> own(kStoredSize);
    ASSERT_EQ(Ask(printer_, own.data(), nullptr, DM_COPY), IDOK);
    const auto* ownDm = reinterpret_cast<const DEVMODEW*>(own.data());
    EXPECT_EQ(ownDm->dmSize, 220);
    EXPECT_EQ(ownDm->dmDriverExtra, kStoredSize - 220);
    // Installed on a US machine, the printer's own device mode is a whole Letter page.
    EXPECT_EQ(ownDm->dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(ownDm->dmPaperLength, 2794);
    EXPECT_EQ(ownDm->dmPaperWidth, 2159);

    // A smaller input limits the output to its sizes.
    std::vector<BYTE> in = own;
    reinterpret_cast<DEVMODEW*>(in.data())->dmDriverExtra = 500;
    std::vector<BYTE> out(kStoredSize, 0xAB);
    ASSERT_EQ(Ask(printer_, out.data(), in.data(), DM_COPY), IDOK);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmSize, 220);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra, 500);
    EXPECT_EQ(out[720], 0xAB);  // nothing past the smaller layout

    // A user code merged in never leaves in the output.
    in = own;
    std::memcpy(in.data() + kUserCodeAt, "4711", 5);
    std::fill(out.begin(), out.end(), BYTE{0xAB});
    ASSERT_EQ(Ask(printer_, out.data(), in.data(), DM_MODIFY | DM_COPY), IDOK);
    EXPECT_EQ(std::vector<BYTE>(out.begin() + kUserCodeAt, out.begin() + kUserCodeAt + kUserCodeBytes),
              std::vector<BYTE>(kUserCodeBytes, 0));
}

TEST_F(DocumentProperties, AnOutputTooSmallForTheDeviceModeIsRefusedWhole) {
    auto sheets = Export<SheetsFn>("DrvDocumentPropertySheets");
    ASSERT_NE(sheets, nullptr);
    std::vector<BYTE> out(kStoredSize, 0xAB);
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, const_cast<LPWSTR>(kPrinter), nullptr,
                                  reinterpret_cast<DEVMODEW*>(out.data()), 512, DM_COPY};
    SetLastError(0);
    EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(header.cbOut, kStoredSize);
    EXPECT_EQ(out, std::vector<BYTE>(kStoredSize, 0xAB));
    header.cbOut = kStoredSize;
    EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
}

TEST_F(DocumentProperties, PrinterPropertiesWithoutThePropertySheetServiceShowsNothing) {
    ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "compstui.dll"));
    EXPECT_FALSE(PrinterProperties(nullptr, printer_));
    // The document sheet cannot be shown either.
    std::vector<BYTE> out(kStoredSize);
    EXPECT_EQ(Ask(printer_, out.data(), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), -1);
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                          reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
              0);
    ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", ""));
}

}  // namespace
}  // namespace zunt::e2e
