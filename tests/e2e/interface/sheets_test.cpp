// The printing-preferences and printer-properties sheets of the sample printer, as the
// spooler opens them for an application (DocumentPropertiesW with a prompt and
// PrinterProperties, a person pressing the sheet's buttons), and as the property-sheet
// service calls the two sheet callbacks reason by reason.
#include "interface_fixture.h"
#include "zunt/devmode/devmode_record.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "ini/ini.h"
#include "user/winuser.h"
#include "winspool.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zunt::e2e {
namespace {

using Sheets = InterfaceTest;

// Where the stored device mode keeps the display language (zdmLanguageID, items.tsv).
constexpr std::size_t kLanguageOffset = 578;
// A private setting the stored device mode carries (zdmTonerSave, where items.tsv places it).
constexpr std::size_t kTonerSaveAt = 595;
constexpr std::size_t kUserCodeAt = 606;  // zdmUserCode: 9 bytes of the stored device mode
constexpr std::size_t kUserCodeBytes = 9;
constexpr WCHAR kInstallOptions[] = u"C:\\_zunt\\zuntopt.ini";

const std::vector<std::u16string> kDocumentPages = {u"Presets", u"Paper",   u"Layout", u"Finishing",
                                                    u"Covers",  u"Quality", u"Other"};
const std::vector<std::u16string> kDevicePages = {u"Advanced", u"Trays", u"Options", u"Fonts"};

// What the person does in the sheet, and what the test sees of it.
struct Person {
    bool applyFirst = false;  // Apply now, then the button
    int button = PSBTN_OK;
    std::vector<std::u16string> titles;  // of the pages, in order
    std::u16string caption;              // of the sheet
    std::map<int, std::u16string> texts;  // of the shown texts that follow the settings
    std::map<int, std::u16string> lists;  // the chosen entry of each shown combo box, by control id
};

// The texts that follow the settings: the preset page's copies and colour lines, the
// finishing page's note on folding.
constexpr int kFollowingTexts[] = {2029, 2033, 2107};

// The text of the chosen entry of each shown combo box under `parent` ("(none)" without a
// chosen entry).
void ReadCombos(HWND parent, std::map<int, std::u16string>& lists) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR cls[32]{};
        GetClassNameW(child, cls, 32);
        if (std::u16string(cls) != WC_COMBOBOXW) {
            ReadCombos(child, lists);
            continue;
        }
        if (!IsWindowVisible(child)) continue;
        const LRESULT chosen = SendMessageW(child, CB_GETCURSEL, 0, 0);
        WCHAR text[256]{};
        if (chosen >= 0) SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(text));
        lists[GetDlgCtrlID(child)] = chosen >= 0 ? std::u16string(text) : u"(none)";
    }
}

void CALLBACK InSheet(UINT kind, HWND window, LPVOID context) {
    auto* person = static_cast<Person*>(context);
    if (kind != ZUNT_MODAL_PROPSHEET) {
        // A message box or dialog the sheet opened: answered with its default.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return;
    }
    WCHAR caption[128]{};
    GetWindowTextW(window, caption, 128);
    person->caption = caption;
    // Every page visited once, as a person tabbing through them.
    for (int i = 0; SendMessageW(window, PSM_INDEXTOPAGE, static_cast<WPARAM>(i), 0); ++i) {
        SendMessageW(window, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        WCHAR title[128]{};
        if (page) GetWindowTextW(page, title, 128);
        person->titles.emplace_back(title);
        // The page lays itself out and shows its controls once its queue is handled.
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        for (int id : kFollowingTexts) {
            HWND text = page ? GetDlgItem(page, id) : nullptr;
            WCHAR shown[256]{};
            if (text && IsWindowVisible(text) && GetWindowTextW(text, shown, 256)) person->texts[id] = shown;
        }
        if (page) ReadCombos(page, person->lists);
    }
    SendMessageW(window, PSM_SETCURSEL, 0, 0);
    if (person->applyFirst) SendMessageW(window, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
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

// The sheet opened for the person: the answer of DocumentPropertiesW and the output.
LONG PromptWith(HANDLE printer, Person& person, std::vector<BYTE>& out) {
    ScriptedPerson scripted(&person);
    return Prompt(printer, out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
}

void SetBidiFlag(HANDLE printer, DWORD flag) {
    WCHAR name[] = u"BidiFlag";
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&flag), sizeof flag),
              static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(Sheets, OpeningShowsATabPerPageOfTheSheetAndTakesTheInstallOptions) {
    std::vector<BYTE> plain(kStoredSize);
    ASSERT_EQ(Prompt(printer_, plain, nullptr, DM_OUT_BUFFER), IDOK);
    const BYTE defaultLanguage = plain[kLanguageOffset];
    const BYTE otherLanguage = defaultLanguage == 2 ? 3 : 2;
    CreateDirectoryW(u"C:\\_zunt", nullptr);
    // The language a sheet takes is stored with its OK: the rows follow one another, the
    // last one puts the default back.
    const struct {
        const char* what;
        const WCHAR* done;  // "ZuntInstDone", null for none
        BYTE given;         // "DispLang"
        BYTE language;      // zdmLanguageID in the output
    } rows[] = {
        {"no install options", nullptr, otherLanguage, defaultLanguage},
        {"install options pending: applied, the language kept", u"0", otherLanguage, defaultLanguage},
        {"install done: the display language is taken", u"1", otherLanguage, otherLanguage},
        {"install done again", u"1", defaultLanguage, defaultLanguage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WritePrivateProfileStringW(kPrinter, nullptr, nullptr, kInstallOptions);
        const std::u16string given(1, static_cast<char16_t>(u'0' + row.given));
        if (row.done) {
            ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"ZuntInstDone", row.done, kInstallOptions));
            ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"DispLang", given.c_str(), kInstallOptions));
        }
        Person person;
        std::vector<BYTE> out(kStoredSize, 0xAB);
        EXPECT_EQ(PromptWith(printer_, person, out), IDOK);
        // A tab per document page in the table's order; no device page among them.
        EXPECT_EQ(person.titles, kDocumentPages);
        EXPECT_EQ(person.caption, std::u16string(kPrinter) + u" Properties");
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(dm->dmSize, 220);
        EXPECT_EQ(dm->dmDriverExtra, kStoredSize - 220);
        EXPECT_EQ(out[kLanguageOffset], row.language);
    }
    WritePrivateProfileStringW(kPrinter, nullptr, nullptr, kInstallOptions);

    Person device;
    {
        ScriptedPerson scripted(&device);
        EXPECT_TRUE(PrinterProperties(nullptr, printer_));
    }
    EXPECT_EQ(device.titles, kDevicePages);
    // The spooler's entry names no printer in its header: the sheet still shows the name.
    EXPECT_EQ(device.caption, std::u16string(kPrinter) + u" Properties");
}

TEST_F(Sheets, AStoredDeviceModeOfAnotherSizeOrModelIsRebuiltAndAnOlderMinorVersionUpgraded) {
    std::vector<BYTE> defaults(kStoredSize);
    ASSERT_EQ(Prompt(printer_, defaults, nullptr, DM_OUT_BUFFER), IDOK);
    std::uint32_t version = 0;
    std::memcpy(&version, defaults.data() + kDmPrivateVersionAt, 4);
    ASSERT_GT(version % 100, 0u);
    const BYTE defaultTonerSave = defaults[kTonerSaveAt];
    const BYTE keptTonerSave = defaultTonerSave ? 0 : 1;
    const struct {
        const char* what;
        std::size_t at;  // a header word the printer's device mode carries otherwise
        std::uint32_t value;
        BYTE tonerSave;  // what the sheet shows and hands on
    } rows[] = {
        {"this model and version: kept", kDmPrivateVersionAt, version, keptTonerSave},
        {"an older minor version: upgraded in place, its settings kept", kDmPrivateVersionAt, version - 1,
         keptTonerSave},
        {"another model: the driver's own settings", kDmModelWordAt, kDmModelWord ^ 0x20u, defaultTonerSave},
        {"another private size: the driver's own settings", kDmPrivateSizeAt, kStoredSize - 220 - 4,
         defaultTonerSave},
    };
    std::vector<HANDLE> handles;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The printer keeps a device mode as another driver, or an older one, left it.
        std::vector<BYTE> kept = defaults;
        kept[kTonerSaveAt] = keptTonerSave;
        std::memcpy(kept.data() + row.at, &row.value, 4);
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(kept.data())};
        ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
        // Each time as an application opens the printer anew (the context of a handle
        // closed a moment ago is still parked for that handle).
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &access));
        handles.push_back(printer);
        Person person;
        std::vector<BYTE> out(kStoredSize);
        EXPECT_EQ(PromptWith(printer, person, out), IDOK);
        EXPECT_EQ(person.titles, kDocumentPages);
        std::uint32_t outVersion = 0;
        std::memcpy(&outVersion, out.data() + kDmPrivateVersionAt, 4);
        EXPECT_EQ(outVersion, version);
        EXPECT_EQ(out[kTonerSaveAt], row.tonerSave);
    }
    for (HANDLE printer : handles) ClosePrinter(printer);
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(defaults.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
}

TEST_F(Sheets, EveryComboBoxOfTheDocumentPagesNamesTheValueItHolds) {
    Person person;
    std::vector<BYTE> out(kStoredSize);
    ASSERT_EQ(PromptWith(printer_, person, out), IDOK);
    ASSERT_FALSE(person.lists.empty());
    for (const auto& [id, text] : person.lists) EXPECT_FALSE(text.empty()) << "combo box " << id;
    // The printer's defaults, each by its name: paper (Letter on a US machine), feed, media
    // and resolution.
    const std::map<int, std::u16string> defaults = {
        {2017, u"Letter"}, {2007, u"Auto select"}, {2064, u"Plain paper"}, {2120, u"600 dpi"}};
    for (const auto& [id, text] : defaults) EXPECT_EQ(person.lists[id], text) << "combo box " << id;
}

TEST_F(Sheets, OkAndCancelAnswerByWhatWasConfirmedAndTheDevicesTrays) {
    const struct {
        const char* what;
        bool deviceTrays;  // the device reported its trays (printer data "BidiFlag" bit 0)
        bool applyFirst;
        int button;
        LONG answer;
        bool written;  // the output device mode was filled
    } rows[] = {
        {"OK", false, false, PSBTN_OK, IDOK, true},
        {"Cancel", false, false, PSBTN_CANCEL, IDCANCEL, false},
        {"Apply, then Cancel: the apply stands", false, true, PSBTN_CANCEL, IDOK, true},
        {"Cancel with the device's trays not overridden: the state at opening is stored", true, false, PSBTN_CANCEL,
         IDOK, true},
        {"OK with the device's trays", true, false, PSBTN_OK, IDOK, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetBidiFlag(printer_, row.deviceTrays ? 1 : 0);
        Person person;
        person.applyFirst = row.applyFirst;
        person.button = row.button;
        std::vector<BYTE> out(kStoredSize, 0xAB);
        EXPECT_EQ(PromptWith(printer_, person, out), row.answer);
        if (row.written) {
            EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmSize, 220);
        } else {
            EXPECT_EQ(out, std::vector<BYTE>(kStoredSize, 0xAB));
        }
    }
    SetBidiFlag(printer_, 0);
}

TEST_F(Sheets, AnInputDeviceModeIsMergedAndHandedOnAfterOkWithoutItsJobValues) {
    std::vector<BYTE> in(kStoredSize);
    ASSERT_EQ(Prompt(printer_, in, nullptr, DM_COPY), IDOK);
    auto* inDm = reinterpret_cast<DEVMODEW*>(in.data());
    inDm->dmCopies = 3;
    inDm->dmFields |= DM_COPIES;
    // A user code the application's device mode carries stays with the job-control side.
    std::memcpy(in.data() + kUserCodeAt, "4711", 5);
    for (bool applyFirst : {false, true}) {
        SCOPED_TRACE(applyFirst ? "Apply, then OK" : "OK");
        Person person;
        person.applyFirst = applyFirst;
        std::vector<BYTE> out(kStoredSize, 0xAB);
        {
            ScriptedPerson scripted(&person);
            EXPECT_EQ(Prompt(printer_, out, in.data(), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
        }
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, 3);
        // The pages show the merged settings; folding is missing for want of the folder.
        const std::map<int, std::u16string> texts = {
            {2029, u"Colour: colour"},
            {2033, u"Copies: 3"},
            {2107, u"Folding needs the optional folder. Install it on the Options page of the printer properties."}};
        EXPECT_EQ(person.texts, texts);
        EXPECT_EQ(std::vector<BYTE>(out.begin() + kUserCodeAt, out.begin() + kUserCodeAt + kUserCodeBytes),
                  std::vector<BYTE>(kUserCodeBytes, 0));
    }
}

TEST_F(Sheets, PrinterPropertiesAnswersWhetherTheSheetWasConfirmed) {
    for (int button : {PSBTN_OK, PSBTN_CANCEL}) {
        Person person;
        person.button = button;
        ScriptedPerson scripted(&person);
        EXPECT_EQ(PrinterProperties(nullptr, printer_), button == PSBTN_OK ? TRUE : FALSE);
        EXPECT_EQ(person.titles, kDevicePages);
    }
}

TEST_F(Sheets, ASheetLeavesNoWindowOrGdiObjectBehind) {
    // A first sheet loads what lives with the library (its language libraries, their
    // shared cursors); a second one must give back all it made.
    Person warm;
    std::vector<BYTE> out(kStoredSize);
    ASSERT_EQ(PromptWith(printer_, warm, out), IDOK);
    const UINT windows = ZuntUserWindowCount();
    const UINT objects = ZuntGdiObjectCount(0);
    for (int button : {PSBTN_OK, PSBTN_CANCEL}) {
        Person person;
        person.button = button;
        PromptWith(printer_, person, out);
        EXPECT_EQ(ZuntUserWindowCount(), windows);
        EXPECT_EQ(ZuntGdiObjectCount(0), objects);
    }
}

// The property-sheet service's side of the protocol: it takes the pages and the results.
struct Service {
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<LPARAM> results;
};

LONG_PTR CALLBACK ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    auto* service = static_cast<Service*>(handle);
    switch (function) {
        case CPSFUNC_ADD_HPROPSHEETPAGE:
            service->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
            return static_cast<LONG_PTR>(service->pages.size());
        case CPSFUNC_SET_RESULT:
            service->results.push_back(lParam2);
            return 1;
        default:
            return 0;
    }
}

TEST_F(Sheets, TheSheetCallbacksAnswerEachReason) {
    using SheetsFn = LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM);
    const struct {
        const char* what;
        const char* entry;
        DWORD deviceFlags;  // DEVICEPROPERTYHEADER.Flags
        std::size_t pages;
    } rows[] = {
        {"document sheet", "DrvDocumentPropertySheets", 0, kDocumentPages.size()},
        {"device sheet", "DrvDevicePropertySheets", 0, kDevicePages.size()},
        {"device sheet without the right to change the printer", "DrvDevicePropertySheets", DPS_NOPERMISSION,
         kDevicePages.size()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto sheets = Export<SheetsFn>(row.entry);
        ASSERT_NE(sheets, nullptr);
        const bool document = std::strcmp(row.entry, "DrvDocumentPropertySheets") == 0;
        std::vector<BYTE> out(kStoredSize);
        DOCUMENTPROPERTYHEADER documentHeader{sizeof documentHeader, 0, printer_, const_cast<LPWSTR>(kPrinter), nullptr,
                                              reinterpret_cast<PDEVMODEW>(out.data()), kStoredSize, DM_OUT_BUFFER};
        DEVICEPROPERTYHEADER deviceHeader{sizeof deviceHeader, static_cast<WORD>(row.deviceFlags), printer_,
                                          const_cast<LPWSTR>(kPrinter)};
        Service service;
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.hComPropSheet = &service;
        info.pfnComPropSheet = ComPropSheet;
        info.lParamInit = document ? reinterpret_cast<LPARAM>(&documentHeader) : reinterpret_cast<LPARAM>(&deviceHeader);

        // Before INIT there is no context: the later reasons refuse.
        info.Reason = PROPSHEETUI_REASON_GET_ICON;
        EXPECT_EQ(sheets(&info, 0), -1);

        info.Reason = PROPSHEETUI_REASON_INIT;
        ASSERT_EQ(sheets(&info, info.lParamInit), 1);
        EXPECT_NE(info.UserData, 0u);
        EXPECT_EQ(service.pages.size(), row.pages);

        PROPSHEETUI_INFO_HEADER header{};
        header.cbSize = sizeof header;
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        EXPECT_EQ(sheets(&info, reinterpret_cast<LPARAM>(&header)), 1);
        EXPECT_EQ(header.Flags, static_cast<WORD>(PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE));
        EXPECT_EQ(header.IconID, 64082u);
        EXPECT_EQ(std::u16string(header.pTitle), kPrinter);

        info.Reason = PROPSHEETUI_REASON_GET_ICON;
        EXPECT_EQ(sheets(&info, 0), -1);
        info.Reason = 99;
        EXPECT_EQ(sheets(&info, 0), 1);

        SETRESULT_INFO result{sizeof result, 0, nullptr, 7};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        EXPECT_EQ(sheets(&info, reinterpret_cast<LPARAM>(&result)), 1);
        EXPECT_EQ(info.Result, 7u);

        // Closed without an apply: nothing confirmed, nothing told to the service.
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(sheets(&info, 0), 1);
        EXPECT_EQ(info.Result, 0u);
        EXPECT_TRUE(service.results.empty());
        for (HPROPSHEETPAGE page : service.pages) EXPECT_TRUE(DestroyPropertySheetPage(page));
    }
}

}  // namespace
}  // namespace zunt::e2e
