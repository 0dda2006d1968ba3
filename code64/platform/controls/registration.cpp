// The standard control classes, registered for every module at a process's first use of a
// window class (user/classes.cpp), so they are there before any program asks, as user32's
// are; GetClassInfoExW hands out their procedures.
#include "controls/commctrl.h"
#include "controls/control_common.h"

namespace zunt::win::ctl {

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);

void RegisterStandardClasses() {
  RegisterControlClass(WC_BUTTONW, ButtonProc);
  RegisterControlClass(WC_EDITW, EditProc, CS_DBLCLKS | CS_PARENTDC);
  RegisterControlClass(WC_STATICW, StaticProc);
  RegisterControlClass(WC_LISTBOXW, ListBoxProc);
  RegisterControlClass(WC_COMBOBOXW, ComboBoxProc);
  RegisterControlClass(WC_SCROLLBARW, ScrollBarProc);
  // The common controls, which Windows registers with InitCommonControls.
  RegisterControlClass(TRACKBAR_CLASSW, TrackBarProc);
  RegisterControlClass(WC_TABCONTROLW, TabProc);
  RegisterControlClass(WC_TREEVIEWW, TreeViewProc);
  RegisterControlClass(WC_LISTVIEWW, ListViewProc);
}

}  // namespace zunt::win::ctl
