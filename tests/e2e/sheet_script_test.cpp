// The script of `zunthost sheet`, as a user writes it: each action read with its arguments,
// and a broken line refused with its number and reason, whole.
#include "sheet_script.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace zunthost {
namespace {

TEST(SheetScript, ReadsEveryActionWithItsArguments) {
  const SheetScript s = ParseSheetScript(
      "# Paper page, then OK\r\n"
      "\n"
      "page 1002\n"
      "  page next\n"
      "page previous\n"
      "click 2036\n"
      "type 2408 My preset  two blanks\n"
      "type 2408\n"
      "choose 2007 Roll 2\n"
      "choose 2007 #3\n"
      "key shift+tab\n"
      "key CTRL+Alt+F4\n"
      "key a\n"
      "ok\n"
      "cancel\n"
      "hover 2017 #4\n"
      "scroll 2264 right\n"
      "drag 3001 -20\n"
      "answer Yes\n"
      "answer cancel\n"
      "hover 2014\n"
      "look 2248\n"
      "service 2877\n"
      "rclick 2001 #1\n"
      "rclick 2001\n"
      "menu &Manage presets...\n"
      "menu #1\n");
  // Checked before the steps are touched, so that a refused script fails with the parser's own
  // message.
  ASSERT_EQ(s.error, "");
  // An assertion that ends the test: the lines below index the vector unchecked, and a shorter one
  // would be read past its end.
  ASSERT_EQ(s.steps.size(), 25u);
  EXPECT_EQ(s.steps[0].kind, SheetStepKind::Page);
  EXPECT_EQ(s.steps[0].control, 1002);
  EXPECT_EQ(s.steps[0].line, 3);
  // A relative page move is kept as a signed step, +1 for next and -1 for previous. This line of
  // the script is also indented, so leading blanks must not count as part of the action.
  EXPECT_EQ(s.steps[1].pageMove, 1);
  EXPECT_EQ(s.steps[2].pageMove, -1);
  EXPECT_EQ(s.steps[3].kind, SheetStepKind::Click);
  EXPECT_EQ(s.steps[3].control, 2036);
  EXPECT_EQ(s.steps[4].text, "My preset  two blanks");  // the rest of the line as it stands
  EXPECT_EQ(s.steps[5].text, "");                         // typing nothing clears the field
  EXPECT_EQ(s.steps[6].text, "Roll 2");
  // An entry given by its text leaves the index at -1; one given as #3 carries 3. The index 0 is
  // thus free to mean a real first entry.
  EXPECT_EQ(s.steps[6].entry, -1);
  EXPECT_EQ(s.steps[7].entry, 3);
  // Windows virtual key codes, modifiers first in the order written: VK_SHIFT, then VK_TAB.
  EXPECT_EQ(s.steps[8].keys, (std::vector<int>{0x10, 0x09}));
  // VK_CONTROL, VK_MENU (Alt) and VK_F4. The script mixes cases here, so key names must match
  // whatever their case.
  EXPECT_EQ(s.steps[9].keys, (std::vector<int>{0x11, 0x12, 0x73}));
  // A letter's virtual key code is its capital in ASCII, so a small "a" has to come out as 0x41,
  // not 0x61.
  EXPECT_EQ(s.steps[10].keys, (std::vector<int>{'A'}));
  EXPECT_EQ(s.steps[11].kind, SheetStepKind::Ok);
  EXPECT_EQ(s.steps[12].kind, SheetStepKind::Cancel);
  EXPECT_EQ(s.steps[12].line, 15);
  EXPECT_EQ(s.steps[13].kind, SheetStepKind::Hover);
  EXPECT_EQ(s.steps[13].control, 2017);
  EXPECT_EQ(s.steps[13].entry, 4);
  EXPECT_EQ(s.steps[14].kind, SheetStepKind::Scroll);
  EXPECT_EQ(s.steps[14].code, 1);  // SB_LINERIGHT
  EXPECT_EQ(s.steps[15].kind, SheetStepKind::Drag);
  EXPECT_EQ(s.steps[15].control, 3001);
  // A drag position may be negative, unlike an entry number, where a minus sign is refused (see
  // "#-1" below).
  EXPECT_EQ(s.steps[15].code, -20);
  EXPECT_EQ(s.steps[16].kind, SheetStepKind::Answer);
  // Answers are held as the dialog button ids of Windows: IDYES is 6 and, in the next step,
  // IDCANCEL is 2.
  EXPECT_EQ(s.steps[16].answer, 6);
  EXPECT_EQ(s.steps[17].answer, 2);
  EXPECT_EQ(s.steps[18].kind, SheetStepKind::Hover);  // the mouse rests on the control
  EXPECT_EQ(s.steps[18].entry, -1);
  EXPECT_EQ(s.steps[18].text, "");
  EXPECT_EQ(s.steps[19].kind, SheetStepKind::Look);
  EXPECT_EQ(s.steps[19].control, 2248);
  EXPECT_EQ(s.steps[20].kind, SheetStepKind::Service);
  EXPECT_EQ(s.steps[20].control, 2877);
  EXPECT_EQ(s.steps[21].kind, SheetStepKind::RightClick);
  EXPECT_EQ(s.steps[21].control, 2001);
  EXPECT_EQ(s.steps[21].entry, 1);
  EXPECT_EQ(s.steps[22].entry, -1);  // the control's middle
  EXPECT_EQ(s.steps[23].kind, SheetStepKind::Menu);
  EXPECT_EQ(s.steps[23].text, "&Manage presets...");
  EXPECT_EQ(s.steps[24].entry, 1);
}

// The messages are compared whole, so a reworded message or an action added to the parser's list
// needs its text changed here too. The numeric cases sit just outside the range of control ids: 0
// and 65536 are both refused.
TEST(SheetScript, RefusesABrokenLineWithItsNumber) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view script;  // a literal with "sv": a NUL inside stays
    const char* error;
  } cases[] = {
      {"press 1"sv,
       "line 1: unknown action \"press\" (page, click, type, choose, hover, scroll, drag, key, ok, cancel, answer, picture, "
       "look, service, rclick, menu, name, store, read, delete)"},
      {"rclick"sv, "line 1: rclick needs a control id"},
      {"rclick 2001 1"sv, "line 1: bad entry \"1\" (rclick takes #N)"},
      {"rclick 2001 #1 #2"sv, "line 1: unexpected words after rclick"},
      {"menu"sv, "line 1: menu needs an entry (its text, or #N)"},
      {"menu #x"sv, "line 1: bad entry number \"#x\""},
      {"service"sv, "line 1: service needs a control id"},
      {"service 2877 twice"sv, "line 1: unexpected words after service"},
      {"store now"sv, "line 1: unexpected words after store"},
      {"name \xC3\x28"sv, "line 1: the name is not UTF-8"},
      {"ok\nclick"sv, "line 2: click needs a control id"},
      {"click 0"sv, "line 1: bad control id \"0\""},
      {"click 65536"sv, "line 1: bad control id \"65536\""},
      {"click 12x"sv, "line 1: bad control id \"12x\""},
      {"click 5 6"sv, "line 1: unexpected words after click"},
      {"page"sv, "line 1: page needs a page id, next or previous"},
      {"page first"sv, "line 1: bad page \"first\""},
      {"choose 2007"sv, "line 1: choose needs an entry (its text, or #N)"},
      {"choose 2007 #-1"sv, "line 1: bad entry number \"#-1\""},
      {"scroll 2264 sideways"sv, "line 1: unknown scroll \"sideways\""},
      {"drag 3001"sv, "line 1: drag needs a position"},
      {"drag 3001 4o"sv, "line 1: bad position \"4o\""},
      {"key"sv, "line 1: key needs a key name"},
      {"key win+r"sv, "line 1: unknown modifier \"win\""},
      {"key f13"sv, "line 1: unknown key \"f13\""},
      {"key shift+"sv, "line 1: unknown key \"shift+\""},
      {"ok now"sv, "line 1: unexpected words after ok"},
      {"look"sv, "line 1: look needs a control id"},
      {"look 2248 twice"sv, "line 1: unexpected words after look"},
      {"answer"sv, "line 1: answer needs a button (ok, cancel, yes, no)"},
      {"answer retry"sv, "line 1: unknown button \"retry\""},
      {"answer ok twice"sv, "line 1: unexpected words after answer"},
      {"picture"sv, "line 1: picture needs a name"},
      {"picture ../paper"sv, "line 1: bad picture name \"../paper\" (up to 64 letters, digits, - and _)"},
      {"picture a/b"sv, "line 1: bad picture name \"a/b\" (up to 64 letters, digits, - and _)"},
      {"picture paper.png"sv, "line 1: bad picture name \"paper.png\" (up to 64 letters, digits, - and _)"},
      {"picture paper after"sv, "line 1: unexpected words after picture"},
      {"type 5 \xC3\x28"sv, "line 1: the text is not UTF-8"},
      {"type 5 \xED\xA0\x80"sv, "line 1: the text is not UTF-8"},  // a surrogate
      {"choose 5 \xC0\xAF"sv, "line 1: the entry is not UTF-8"},  // overlong
      {"click 1\n\n# c\ntype 1 a\0b"sv, "line 4: a NUL byte in the line"},
  };
  for (const auto& c : cases) {
    const SheetScript s = ParseSheetScript(c.script);
    EXPECT_EQ(s.error, c.error) << c.script;
    EXPECT_TRUE(s.steps.empty()) << c.script;
  }
  // One byte over the limit. The line is also an unknown action, so this holds the length check
  // ahead of the reading of the action.
  EXPECT_EQ(ParseSheetScript(std::string(kSheetScriptMaxLine + 1, 'x')).error, "line 1: line longer than 4096 bytes");
  std::string many;
  // The <= makes one line more than the limit, so the error falls on the last line, 10001. Actions
  // after an ok are no parse error, which is why repeating it reaches the limit.
  for (std::size_t i = 0; i <= kSheetScriptMaxSteps; ++i) many += "ok\n";
  EXPECT_EQ(ParseSheetScript(many).error, "line 10001: more than 10000 actions");
  EXPECT_EQ(ParseSheetScript("type 5 Grüße").steps.at(0).text, "Grüße");
  // One letter too many, each of them allowed, so only the length can be the reason for the
  // refusal.
  EXPECT_EQ(ParseSheetScript("picture " + std::string(kSheetScriptMaxPictureName + 1, 'p')).error,
            "line 1: bad picture name \"" + std::string(kSheetScriptMaxPictureName + 1, 'p') +
                "\" (up to 64 letters, digits, - and _)");
  // These four actions have no step kinds of their own here: they are read as typing into a fixed
  // control and clicks on fixed buttons. The path keeps its backslashes and its blank, and the
  // last line needs no newline.
  const SheetScript file = ParseSheetScript("name C:\\Data\\my plan\nstore\nread\ndelete");
  ASSERT_EQ(file.steps.size(), 4u);
  EXPECT_EQ(file.steps[0].kind, SheetStepKind::Type);
  EXPECT_EQ(file.steps[0].control, 0x480);  // the file name field, edt1
  EXPECT_EQ(file.steps[0].text, "C:\\Data\\my plan");
  // The loop index serves as both step index and button offset: store clicks 5001, read 5002 and
  // delete 5003.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(file.steps[i].kind, SheetStepKind::Click);
    EXPECT_EQ(file.steps[i].control, 5000 + i);
  }
  // A name using each kind of character allowed: letters of both cases, a hyphen, an underscore
  // and a digit. It arrives unchanged in the step's text.
  const SheetScript picture = ParseSheetScript("picture paper-before_A2");
  ASSERT_EQ(picture.steps.size(), 1u);
  EXPECT_EQ(picture.steps[0].kind, SheetStepKind::Picture);
  EXPECT_EQ(picture.steps[0].text, "paper-before_A2");
}

}  // namespace
}  // namespace zunthost
