// The script of `zunthost sheet`: what a person does in an open sheet, one action a line.
//
//   page ID | page next | page previous   show a page (its template id), as a tab is clicked
//   click ID                             click control ID of the page or dialog in front
//   type ID TEXT                         click into edit ID, select its text (Home, Shift+End)
//                                        and type TEXT (the rest of the line) over it
//   choose ID ENTRY | choose ID #N       pick the entry with that text, or entry N (from 0),
//                                        of list or combo box ID
//   hover ID ENTRY | hover ID #N         drop the list of combo box ID and rest the mouse
//                                        on that entry (its hint shows)
//   hover ID                             rest the mouse on control ID for a second: its
//                                        hint shows and is drawn
//   rclick ID | rclick ID #N             press and release the right button on control ID's
//                                        middle, or on entry N (from 0) of list box ID
//   menu ENTRY | menu #N                 choose the entry with that text (its & marks left
//                                        out), or entry N (from 0), of the shortcut menu in
//                                        front
//   service ID                           double-click control ID (greyed or not) with the right
//                                        button while Ctrl and Shift are held (the service
//                                        gesture)
//   scroll ID CODE                       click scroll bar ID where a person makes CODE: left,
//                                        right or up, down on its arrows, pageleft, pageright
//                                        or pageup, pagedown on its track
//   drag ID POSITION                     drag the thumb of track bar ID to POSITION
//   key NAME                             press a key: tab, enter, escape, space, up, down, left,
//                                        right, home, end, pageup, pagedown, delete, backspace,
//                                        f1-f12, a letter or digit; with shift+, ctrl+ or alt+
//   ok | cancel                          press OK or Cancel of the window in front
//   answer ok | cancel | yes | no        answer the message box in front with that button
//   picture NAME                         draw the window in front as it stands now (the sheet
//                                        with the page shown, or the dialog or box in front)
//                                        into DIR/NAME.png; NAME is letters, digits, - and _
//   look ID                              read the text control ID shows now, as a person
//                                        reads it; each of its lines is reported
//   name TEXT                            in a file dialog: type TEXT (the rest of the line)
//                                        over its file name
//   store | read | delete                in the settings-file dialog: press Store, Read or
//                                        Delete
//
// Blank lines and lines starting with # are skipped. The parser reads a user's file, so it
// refuses anything else with the line and the reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zunthost {

enum class SheetStepKind { Page, Click, Type, Choose, Hover, Scroll, Drag, Key, Ok, Cancel, Answer, Picture, Look, Service, RightClick, Menu };

struct SheetStep {
  SheetStepKind kind = SheetStepKind::Ok;
  int line = 0;
  int control = 0;        // page (0 with `pageMove`), click, type, choose, hover, look, service
  int pageMove = 0;       // page next +1, page previous -1
  int entry = -1;         // choose, hover, rclick, menu #N (hover: -1 with no text rests on the control)
  int code = 0;           // scroll: the scroll code (SB_LINELEFT ...); drag: the position
  int answer = 0;         // answer: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7
  std::string text;       // type: the text; choose, hover, menu: the entry's text (UTF-8); picture: the name
  std::vector<int> keys;  // key: the modifiers' virtual keys, then the key's
};

struct SheetScript {
  std::vector<SheetStep> steps;
  std::string error;  // "line N: ..." when the script was refused; steps are then empty
};

inline constexpr std::size_t kSheetScriptMaxLine = 4096;
// The file dialogs' name field and the settings-file dialog's buttons.
inline constexpr int kSheetFileNameField = 0x480;
inline constexpr int kSheetStoreButton = 5001, kSheetReadButton = 5002, kSheetDeleteButton = 5003;
inline constexpr std::size_t kSheetScriptMaxSteps = 10000;
inline constexpr std::size_t kSheetScriptMaxPictureName = 64;

SheetScript ParseSheetScript(std::string_view text);

}  // namespace zunthost
