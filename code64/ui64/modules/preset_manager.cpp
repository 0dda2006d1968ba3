// The preset manager's page: the list's order, deleting an entry, importing preset files,
// and the name and comment of the chosen entry.
#include "context/feature_modules.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "messages/message_box.h"
#include "printer/printer_info.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/preset_refresh.h"
#include "settingsfiles/presets.h"
#include "sheets/device_query_calls.h"
#include "sheets/hover_help.h"
#include "sheets/page_dialog.h"
#include "sheets/value_commit.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "modules/chosen_file.h"
#include "modules/preset_module.h"
#include "modules/preset_names.h"
#include "modules/summary_module.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kDuplicateName = 0x8004;
constexpr std::uint16_t kList = 2139, kDelete = 2140, kRefresh = 2141, kImport = 2142, kMoveUp = 2143,
                        kMoveDown = 2144, kNameField = 2145, kCommentField = 2146, kSummary = 2148;
constexpr std::uint16_t kMsgNameEmpty = 10031, kMsgDuplicateName = 10052;
constexpr DWORD kTextChars = 1025;

using Text = std::array<WCHAR, kTextChars>;

struct Manager {
    DriverContext* ctx;
    PageRecord* page;
    ControlRecord* list;

    const WCHAR* Section() const { return CtxGetPrinterName(ctx); }
    const WCHAR* Ini() const { return CtxGetSettingsIniPath(ctx); }

    std::int32_t Selection() const { return UcfPresetManagerSelection(ctx, list); }
    std::int32_t Entries() const {
        return list->hwnd ? static_cast<std::int32_t>(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0)) : UlistGetPresetCount(ctx);
    }

    Text Read(const std::u16string& key) const {
        Text value{};
        IniReadString(Section(), key.c_str(), u"", value.data(), kTextChars, Ini());
        return value;
    }
    void Write(const std::u16string& key, const WCHAR* value) const { IniWriteString(Section(), key.c_str(), value, Ini()); }

    // The list key of an entry, as the list shows it ("PresetList<n>").
    std::u16string Key(std::int32_t entry) const {
        std::array<WCHAR, kUlistPresetKeyChars> key{};
        const LRESULT length = list->hwnd ? SendMessageW(list->hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(entry), 0) : LB_ERR;
        if (length >= 0 && length < static_cast<LRESULT>(key.size()))
            SendMessageW(list->hwnd, LB_GETTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(key.data()));
        else
            UlistFormatPresetKey(key.data(), entry, 0);
        return key.data();
    }

    // Entries i and j trade their files, names and comments.
    void Swap(std::int32_t i, std::int32_t j) const {
        const std::u16string a = Key(i), b = Key(j);
        for (const char16_t* part : {u"", u"Name", u"Comment"}) {
            const Text first = Read(a + part), second = Read(b + part);
            Write(a + part, second.data());
            Write(b + part, first.data());
        }
        UlistPresetCache(ctx, nullptr, kUlistCacheFree);
    }

    void Choose(std::int32_t entry) const {
        if (list->hwnd) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        UcfStorePresetListValue(ctx, list, entry);
    }

    void ShowNameAndComment(std::int32_t entry) const {
        if (!page->hwnd) return;
        Text text{};
        UcfReadPresetListKey(ctx, list->hwnd, entry, 1, text.data());
        SetDlgItemTextW(page->hwnd, kNameField, text.data());
        UcfReadPresetListKey(ctx, list->hwnd, entry, 2, text.data());
        SetDlgItemTextW(page->hwnd, kCommentField, text.data());
    }

    // The entry becomes the chosen preset of the page: applied, its value committed.
    void ApplyAndCommit(std::int32_t entry) const {
        UlistSelectPreset(ctx, entry);
        Choose(entry);
        UiCommitControlValue(ctx, page, list, 0, 0);
        FollowOnPresetsPage(entry, true);
    }

    // The preset whose settings were just applied is the one chosen: the job's preset and
    // the presets page's tiles follow (the manager may be a tab of the sheet itself). While
    // the list itself is being clicked it is not filled again (the click would land on
    // another entry): the tiles take the preset when their page is shown.
    void FollowOnPresetsPage(std::int32_t entry, bool reinit) const {
        if (entry < 0 || entry >= UlistGetPresetCount(ctx)) return;
        ItmSetValue(ctx, ITM_zdmPresetNo, static_cast<std::uint64_t>(entry) + kPresetOptionBase);
        if (reinit) UiReinitPresetControls(ctx);
    }
};

std::int32_t Move(const Manager& m, bool up) {
    const std::int32_t k = m.Selection(), n = m.Entries();
    const std::int32_t target = up ? (k > 0 ? k - 1 : k) : (k < n - 1 ? k + 1 : k);
    // The first preset keeps its place: nothing moves into it or out of it.
    if (target == k || k < 1 || target < 1) return 1;
    m.Swap(k, target);
    UiReinitPresetControls(m.ctx);
    m.Choose(target);
    m.ShowNameAndComment(target);
    UiRefreshPage(m.ctx, m.page, 1);
    return 1;
}

std::int32_t Delete(const Manager& m, const ControlRecord* button) {
    const std::int32_t k = m.Selection(), n = UlistGetPresetCount(m.ctx);
    if (k <= 0 || k >= n) return 1;
    // The entry goes only when the button's alert was answered with OK: a description
    // without one keeps every entry.
    if (UiRaiseNodeAlert(m.ctx, m.page, kinds::NodeOf(button)) != IDOK) return 1;
    // The entry moves to the end, then the end is dropped; its file stays where it is, as
    // other printers' presets may live in it.
    for (std::int32_t i = k; i < n - 1; ++i) m.Swap(i, i + 1);
    std::array<WCHAR, kUlistPresetKeyChars> key{};
    for (int part = 0; part < 3; ++part) {
        UlistFormatPresetKey(key.data(), n - 1, part);
        m.Write(key.data(), u"");
    }
    const std::string count = std::to_string(n - 1);
    m.Write(u"Count", std::u16string(count.begin(), count.end()).c_str());
    UlistPresetCache(m.ctx, nullptr, kUlistCacheFree);
    const std::int32_t chosen = std::min(k, n - 2);
    UiReinitPresetControls(m.ctx);
    m.ApplyAndCommit(chosen);
    m.ShowNameAndComment(chosen);
    UiRefreshPage(m.ctx, m.page, 1);
    return 1;
}

// The name a file gets when it names none itself: its file name without the folder and
// without its last extension.
std::u16string BareName(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    return name;
}

// The chosen path of the import dialog as files: one path, or (a blank after the name
// offset) the folder followed by names separated by single blanks.
std::vector<std::u16string> ChosenFiles(DriverContext* ctx) {
    const WCHAR* chosen = UcfGetChosenFilePath(ctx);
    if (!chosen || !chosen[0]) return {};
    const std::u16string path(chosen);
    const auto offset = static_cast<std::size_t>(std::max(0, UcfGetChosenFileNameOffset()));
    if (offset >= path.size() || path.find(u' ', offset) == std::u16string::npos) return {path};
    std::u16string folder = path.substr(0, offset);
    while (!folder.empty() && folder.back() == u' ') folder.pop_back();
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    std::vector<std::u16string> files;
    for (std::size_t at = offset; at < path.size();) {
        const std::size_t end = std::min(path.find(u' ', at), path.size());
        if (end > at) files.push_back(folder + path.substr(at, end - at));
        at = end + 1;
    }
    return files;
}

std::int32_t Import(const Manager& m, ControlRecord* button, std::uintptr_t wParam, std::intptr_t lParam) {
    if (m.Entries() >= kUlistPresetSlots) return 1;
    CtlDispatchCommand(m.ctx, m.page, button, wParam, lParam);
    if (!m.ctx->work->frame.applied) return 1;
    const WCHAR* nameKey = ItmGetMemberName(m.ctx, ITM_wdmPresetName);
    for (const std::u16string& file : ChosenFiles(m.ctx)) {
        const std::int32_t count = UlistGetPresetCount(m.ctx);
        if (count >= kUlistPresetSlots) break;
        Text name{}, comment{};
        const WCHAR* section = CtxGetPrinterName(m.ctx);
        std::u16string escaped(section ? section : u"");
        IniEscapeSectionName(escaped.data());
        if (nameKey) IniReadString(escaped.data(), nameKey, u"", name.data(), kTextChars, file.c_str());
        IniReadString(escaped.data(), u"wdmPresetComment", u"", comment.data(), kTextChars, file.c_str());
        const std::u16string shown = name[0] ? std::u16string(name.data()) : BareName(file);
        UcfAppendPreset(m.ctx, file.c_str(), shown.c_str(), comment.data());
        UlistSelectPreset(m.ctx, count);
        UcfStorePresetListValue(m.ctx, m.list, count);
        UiCommitControlValue(m.ctx, m.page, m.list, 0, 0);
        UiReinitPresetControls(m.ctx);
        m.Choose(count);
    }
    UiRefreshPage(m.ctx, m.page, 1);
    return 1;
}

// The name or comment field lost the focus: the chosen preset keeps what it holds.
std::int32_t FieldLeft(const Manager& m, ControlRecord* field, std::uintptr_t wParam, std::intptr_t lParam) {
    CtlDispatchCommand(m.ctx, m.page, field, wParam, lParam);
    const std::int32_t k = m.Selection();
    if (k <= 0) return 1;
    Text name{};
    ItmGetString(m.ctx, ItmFindDescriptor(m.ctx, ITM_wdmPresetName), name.data(), name.size());
    if (!name[0]) {
        MsgWarning(m.ctx, m.page->hwnd, kMsgNameEmpty);
        if (m.page->hwnd)
            if (HWND nameField = GetDlgItem(m.page->hwnd, kNameField)) SetFocus(nameField);
        m.Choose(k);
        return 1;
    }
    UlistSavePreset(m.ctx, k);
    return 1;
}

// A name that two entries share: the user is told, and the later entry is chosen with its
// name ready to be typed over.
std::int32_t DuplicateName(const Manager& m, std::uintptr_t wParam) {
    const auto entry = static_cast<std::int32_t>(wParam);
    MsgWarning(m.ctx, m.page->hwnd, kMsgDuplicateName);
    if (m.page->hwnd)
        if (HWND nameField = GetDlgItem(m.page->hwnd, kNameField)) SetFocus(nameField);
    m.ApplyAndCommit(entry);
    UiRefreshPage(m.ctx, m.page, 1);
    return 1;
}

std::int32_t Refresh(const Manager& m, ControlRecord* button) {
    // The printer is asked what it has now (the user sees the progress); what it answered
    // for the device and option items is kept aside, so that the edit button that opened
    // this page can put it back over the preset it applies at the end. A printer that
    // could not be asked (no link, switched off) is said so, as the trays page says it: the
    // items keep what they held and the presets are still brought up to date.
    if (!BidiQueryDeviceWithProgress(m.ctx, m.page->hwnd)) BidiWarnQueryFailed(m.ctx, m.page->hwnd);
    UiUpdateHoverHelp(m.ctx, button, button->hwnd, 0, 0);
    UcfSavePresetRefreshItems(m.ctx);
    InstRefreshDefaultPresets(m.ctx, true);
    std::int32_t chosen = UcfPostDuplicatePresetName(m.ctx, m.page->hwnd, -1);
    if (chosen < 0) chosen = 0;
    UiReinitPresetControls(m.ctx);
    m.ApplyAndCommit(chosen);
    if (m.page->hwnd)
        if (HWND nameField = GetDlgItem(m.page->hwnd, kNameField)) {
            SetFocus(nameField);
            SendMessageW(nameField, EM_SETSEL, 0, -1);
        }
    UiRefreshPage(m.ctx, m.page, 1);
    return 1;
}

}  // namespace

std::int32_t UcfPresetManagerMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    ControlRecord* list = CtxFindControl(ctx, page, kList);
    if (!list || !list->item) return 0;
    const Manager m{ctx, page, list};
    if (!control) return message == kDuplicateName ? DuplicateName(m, wParam) : 0;
    if (message == WM_PAINT && control->controlId == kSummary) {
        UcfPaintSummary(ctx, page, control);
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    switch (control->controlId) {
        case kList:
            if (HIWORD(wParam) != LBN_SELCHANGE || !CtlDispatchCommand(ctx, page, control, wParam, lParam)) return 0;
            m.FollowOnPresetsPage(m.Selection(), false);
            return 1;
        case kMoveUp: return Move(m, true);
        case kMoveDown: return Move(m, false);
        case kDelete: return Delete(m, control);
        case kImport: return Import(m, control, wParam, lParam);
        case kRefresh: return Refresh(m, control);
        case kNameField:
        case kCommentField:
            if (HIWORD(wParam) == EN_KILLFOCUS) return FieldLeft(m, control, wParam, lParam);
            if (HIWORD(wParam) == EN_CHANGE) {
                CtlDispatchCommand(ctx, page, control, wParam, lParam);
                return 1;
            }
            return 0;
        default: return 0;
    }
}
