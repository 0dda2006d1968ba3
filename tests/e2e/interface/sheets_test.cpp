// The printing-preferences and printer-properties sheets of the sample printer, as the
// spooler opens them for an application: DocumentPropertiesW with a prompt and
// PrinterProperties, a person pressing OK or Cancel in the sheet.
#include "interface_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace zunt::e2e {
namespace {

using Sheets = InterfaceTest;

// What the person does in the sheet, and what the test sees of it.
struct Person {
    int button = PSBTN_OK;
    std::vector<std::u16string> titles;  // of the pages, in order
    int pages = 0;
};

void CALLBACK InSheet(UINT kind, HWND window, LPVOID context) {
    auto* person = static_cast<Person*>(context);
    if (kind != ZUNT_MODAL_PROPSHEET) {
        // A message box or dialog the sheet opened: answered with its default.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return;
    }
    // Every page visited once, as a person tabbing through them.
    for (int i = 0;; ++i) {
        if (!SendMessageW(window, PSM_INDEXTOPAGE, static_cast<WPARAM>(i), 0)) break;
        SendMessageW(window, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        WCHAR title[128]{};
        if (page) GetWindowTextW(page, title, 128);
        person->titles.emplace_back(title);
        ++person->pages;
    }
    SendMessageW(window, PSM_SETCURSEL, 0, 0);
    PostMessageW(window, PSM_PRESSBUTTON, static_cast<WPARAM>(person->button), 0);
}

class ScriptedPerson {
 public:
    explicit ScriptedPerson(Person* person) { ZuntUserSetModalHook(InSheet, person); }
    ~ScriptedPerson() { ZuntUserSetModalHook(nullptr, nullptr); }
};

LONG Prompt(HANDLE printer, std::vector<BYTE>& out, const BYTE* in, DWORD mode) {
    return DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), reinterpret_cast<PDEVMODEW>(out.data()),
                               reinterpret_cast<PDEVMODEW>(const_cast<BYTE*>(in)), mode);
}

TEST_F(Sheets, PreferencesOpenWithTheDocumentPagesAndOkHandsTheDeviceModeOut) {
    Person person;
    std::vector<BYTE> out(kStoredSize, 0xAB);
    {
        ScriptedPerson scripted(&person);
        EXPECT_EQ(Prompt(printer_, out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
    }
    // Presets, Paper, Layout, Finishing, Quality, Other and Manage presets; the device
    // pages are not among them.
    EXPECT_EQ(person.pages, 7);
    ASSERT_FALSE(person.titles.empty());
    EXPECT_EQ(person.titles.front(), u"Presets");
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSize, 220);
    EXPECT_EQ(dm->dmDriverExtra, kStoredSize - 220);
}

TEST_F(Sheets, CancelLeavesTheOutputAsItWas) {
    Person person;
    person.button = PSBTN_CANCEL;
    std::vector<BYTE> out(kStoredSize, 0xAB);
    {
        ScriptedPerson scripted(&person);
        EXPECT_EQ(Prompt(printer_, out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDCANCEL);
    }
    EXPECT_EQ(out, std::vector<BYTE>(kStoredSize, 0xAB));
}

TEST_F(Sheets, AnInputDeviceModeIsMergedAndHandedOnAfterOk) {
    std::vector<BYTE> in(kStoredSize);
    ASSERT_EQ(Prompt(printer_, in, nullptr, DM_COPY), IDOK);
    auto* inDm = reinterpret_cast<DEVMODEW*>(in.data());
    inDm->dmCopies = 3;
    inDm->dmFields |= DM_COPIES;
    Person person;
    std::vector<BYTE> out(kStoredSize);
    {
        ScriptedPerson scripted(&person);
        EXPECT_EQ(Prompt(printer_, out, in.data(), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    }
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, 3);
}

TEST_F(Sheets, PrinterPropertiesOpenWithTheDevicePages) {
    Person person;
    {
        ScriptedPerson scripted(&person);
        EXPECT_TRUE(PrinterProperties(nullptr, printer_));
    }
    // Trays and Options.
    EXPECT_EQ(person.pages, 2);
    person = Person{};
    person.button = PSBTN_CANCEL;
    {
        ScriptedPerson scripted(&person);
        EXPECT_FALSE(PrinterProperties(nullptr, printer_));
    }
    EXPECT_EQ(person.pages, 2);
}

TEST_F(Sheets, TheSheetCallbacksAnswerTheOtherReasons) {
    using SheetsFn = LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM);
    for (const char* name : {"DrvDocumentPropertySheets", "DrvDevicePropertySheets"}) {
        auto sheets = Export<SheetsFn>(name);
        ASSERT_NE(sheets, nullptr);
        DOCUMENTPROPERTYHEADER document{sizeof document, 0, printer_, const_cast<LPWSTR>(kPrinter), nullptr, nullptr,
                                        0, 0};
        DEVICEPROPERTYHEADER device{sizeof device, 0, printer_, const_cast<LPWSTR>(kPrinter)};
        const bool isDocument = std::strcmp(name, "DrvDocumentPropertySheets") == 0;
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.lParamInit = isDocument ? reinterpret_cast<LPARAM>(&document) : reinterpret_cast<LPARAM>(&device);
        // Without a context (no INIT ran) the later reasons refuse.
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        EXPECT_EQ(sheets(&info, 0), -1) << name;
    }
}

}  // namespace
}  // namespace zunt::e2e
