// The `varno` UI plug-in for the tests: it adds a page of its own, "Varno", to the
// printer-properties sheet, built from a template in memory, and logs what the driver
// hands it (plugin_log.h).
#include "plugin_log.h"
#include "zunt/plugins/ui_plugin_interface.h"

#include "dialogs/windlg.h"
#include "propsheet/prsht.h"
#include "windows.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using zunt::plugins::Digits;
using zunt::plugins::Log;
using zunt::plugins::TestSetting;

constexpr WORD kLabelId = 100;

struct Plugin {
    std::vector<WORD> pageTemplate;  // kept while the page may be shown
    PROPSHEETPAGEW page{};
};

void Put(std::vector<WORD>& out, const void* data, std::size_t bytes) {
    const auto* words = static_cast<const WORD*>(data);
    out.insert(out.end(), words, words + bytes / 2);
}
void PutText(std::vector<WORD>& out, const char16_t* text) {
    for (; *text; ++text) out.push_back(*text);
    out.push_back(0);
}

// A page with one label naming the printer the page was made for.
std::vector<WORD> MakeTemplate(const std::u16string& label) {
    std::vector<WORD> t;
    DLGTEMPLATE head{};
    head.style = WS_CHILD | WS_VISIBLE;
    head.cdit = 1;
    head.cx = 200;
    head.cy = 100;
    Put(t, &head, sizeof head);
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    PutText(t, u"Varno");
    if (t.size() % 2) t.push_back(0);  // items start on a DWORD
    DLGITEMTEMPLATE item{};
    item.style = WS_CHILD | WS_VISIBLE;
    item.x = 8;
    item.y = 8;
    item.cx = 180;
    item.cy = 12;
    item.id = kLabelId;
    Put(t, &item, sizeof item);
    t.push_back(0xFFFF);
    t.push_back(0x0082);  // STATIC
    PutText(t, label.c_str());
    t.push_back(0);  // no creation data
    return t;
}

INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::int32_t WINAPI Open(void** handle) {
    Log(u"varno:open");
    if (!handle) return 1;
    *handle = new Plugin;
    return 0;
}

std::int32_t WINAPI Close(void* handle) {
    Log(u"varno:close");
    delete static_cast<Plugin*>(handle);
    return 0;
}

std::int32_t WINAPI CreatePage(const VarnoUiPageBlock* block, void** page, void* handle) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (!block || !page || !plugin || block->size != sizeof(VarnoUiPageBlock)) return 1;
    const std::u16string printer = block->printerName ? block->printerName : u"";
    Log(u"varno:page:" + printer + u":" + Digits(block->mayChange) + u":" + Digits(block->blockKind));
    plugin->pageTemplate = MakeTemplate(u"Varno settings of " + printer);
    plugin->page.dwSize = sizeof plugin->page;
    plugin->page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    plugin->page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(plugin->pageTemplate.data());
    plugin->page.pszTitle = u"Varno";
    plugin->page.pfnDlgProc = PageProc;
    HPROPSHEETPAGE made = CreatePropertySheetPageW(&plugin->page);
    if (!made) return 1;
    *page = made;
    return 0;
}

void* g_table[] = {nullptr, reinterpret_cast<void*>(&Open), reinterpret_cast<void*>(&Close),
                   reinterpret_cast<void*>(&CreatePage)};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t WINAPI TBUIGetInterface(std::uint32_t version,
                                                                                      void*** table) {
    if (version != kUiPluginInterfaceVersion || TestSetting(u"TestRefuseVersion") || !table) {
        Log(u"varno:refuse" + Digits(version));
        return 1;
    }
    Log(u"varno:get" + Digits(version));
    *table = g_table;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void WINAPI TBUIDisposeInterface(void** table) {
    if (table == g_table) Log(u"varno:dispose");
}
