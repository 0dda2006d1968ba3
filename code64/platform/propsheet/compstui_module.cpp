// compstui.dll: CommonPropertySheetUIW asks the caller's callback for its pages (INIT, with
// pfnComPropSheet to add them), its title (GET_INFO_HEADER) and icon (GET_ICON), runs the
// sheet, passes each CPSFUNC_SET_RESULT on as SET_RESULT and ends with DESTROY, whose
// lParam says whether the sheet was closed with OK.
#include "base/errors.h"
#include "propsheet/compstui.h"

#include <vector>

namespace {

// Keeps the state of one property-sheet call: the callback, the info record it sees each time, and
// the pages it has added. The record lives on the stack of CommonPropertySheetUIW and its address
// serves as the handle, so that handle is valid only until the call returns. Pages belong to the
// service from the moment they are added, and are destroyed either by the sheet or by the service
// itself.
struct Service {
  PFNPROPSHEETUI callback = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<HPROPSHEETPAGE> pages;
};

LONG_PTR CALLBACK ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* service = static_cast<Service*>(handle);
  if (!service) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      if (!lParam1) return 0;
      service->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
      // The new page count doubles as the success value: the first page returns 1, and 0 means
      // failure.
      return static_cast<LONG_PTR>(service->pages.size());
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page) return 0;
      service->pages.push_back(page);
      return static_cast<LONG_PTR>(service->pages.size());
    }
    case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(service->pages.size());
    case CPSFUNC_SET_RESULT: {
      // Told in the middle of another reason (DESTROY, an apply): that reason stays.
      SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
      const WORD reason = service->info.Reason;
      service->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      // The same info record is used for every reason, so UserData and Result that the callback
      // stored earlier are still there.
      const LONG_PTR answer = service->callback(&service->info, reinterpret_cast<LPARAM>(&result));
      service->info.Reason = reason;
      return answer;
    }
    default: return 0;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG WINAPI CommonPropertySheetUIW(HWND owner,
                                                                                    PFNPROPSHEETUI callback,
                                                                                    LPARAM lParam, LPDWORD result) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  Service service;
  service.callback = callback;
  PROPSHEETUI_INFO& info = service.info;
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.hComPropSheet = &service;
  info.pfnComPropSheet = ComPropSheet;
  info.lParamInit = lParam;
  info.Reason = PROPSHEETUI_REASON_INIT;
  // Zero or less refuses the sheet. Pages added before the refusal are destroyed here, since no
  // sheet will do it; DESTROY is not sent and *result stays untouched.
  if (callback(&info, lParam) <= 0) {
    for (HPROPSHEETPAGE page : service.pages) DestroyPropertySheetPage(page);
    return ERR_CPSUI_GETLASTERROR;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  // Preset so the callback can keep or replace the parent; if it clears the field, the owner is
  // used again below.
  header.hWndParent = owner;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  callback(&info, reinterpret_cast<LPARAM>(&header));
  PROPSHEETUI_GETICON_INFO icon{sizeof icon, 0, 32, 32, nullptr};
  info.Reason = PROPSHEETUI_REASON_GET_ICON;
  callback(&info, reinterpret_cast<LPARAM>(&icon));

  // Stands if the callback added no page. The sheet is then skipped, but DESTROY is still sent.
  LONG outcome = ERR_CPSUI_NO_PROPSHEETPAGE;
  bool ok = false;
  if (!service.pages.empty()) {
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW ? PSH_NOAPPLYNOW : 0) |
                    (header.Flags & PSUIHDRF_PROPTITLE ? PSH_PROPTITLE : 0);
    sheet.hwndParent = header.hWndParent ? header.hWndParent : owner;
    sheet.hInstance = header.hInst;
    sheet.pszCaption = header.pTitle;
    sheet.nPages = static_cast<UINT>(service.pages.size());
    sheet.phpage = service.pages.data();
    const INT_PTR shown = PropertySheetW(&sheet);  // destroys the pages
    // These handles are dead now; left in the list, they would be destroyed a second time by the
    // loop at the end.
    service.pages.clear();
    // A positive value counts as OK, zero as cancelled and a negative one as failure; only the
    // first gives DESTROY an lParam of 1.
    ok = shown > 0;
    outcome = shown < 0 ? ERR_CPSUI_GETLASTERROR : (ok ? CPSUI_OK : CPSUI_CANCEL);
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  callback(&info, ok ? 1 : 0);
  // Catches pages the callback adds as late as DESTROY, which no sheet has taken over.
  for (HPROPSHEETPAGE page : service.pages) DestroyPropertySheetPage(page);
  // Read after DESTROY, so the callback may set Result up to its last call; only the low 32 bits
  // reach the caller.
  if (result) *result = static_cast<DWORD>(info.Result);
  return outcome;
}
