/*
 * Turns the text of a script into a list of steps, or into one error that names the line at fault.
 * ParseSheetScript cuts the text into lines, skips blank and # lines, and hands the others to
 * ParseLine. That function takes the command word off the front, then reads its arguments from the
 * same shrinking view, so the order of the reads is the grammar. Helpers report a refusal through
 * their return value, and a reason string that is empty means success. Nothing is carried out
 * here: the result is plain data, and a single bad line discards the steps gathered before it.
 */
#include "sheet_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace zunthost {
namespace {

// Virtual-key codes by the names a script uses.
constexpr std::pair<std::string_view, int> kKeys[] = {
    {"tab", 0x09},   {"enter", 0x0D},  {"return", 0x0D}, {"escape", 0x1B},   {"esc", 0x1B},      {"space", 0x20},
    {"pageup", 0x21}, {"pagedown", 0x22}, {"end", 0x23},  {"home", 0x24},     {"left", 0x25},     {"up", 0x26},
    {"right", 0x27}, {"down", 0x28},   {"delete", 0x2E}, {"backspace", 0x08},
};
// Names in both key tables must be lower case, because the script's word is lowered before it is
// compared. Codes must not be zero, since zero is how the lookups report an unknown name.
constexpr std::pair<std::string_view, int> kModifiers[] = {{"shift", 0x10}, {"ctrl", 0x11}, {"alt", 0x12}};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char holding a non-ASCII byte can have.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first word of `rest` (up to a blank), taken off it.
std::string_view Word(std::string_view& rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  // The word is a view into the caller's text, not a copy. The blank that ended it stays at the
  // front of rest, and the commands that take free text rely on that. With no words left the
  // result is empty.
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// Reads a decimal number that must fill the whole word and lie within low to high, both included.
// An empty word, a leading plus, trailing characters as in "12x" and a value too large for int are
// refused. On refusal out keeps its old value.
bool Number(std::string_view word, int low, int high, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The count of continuation bytes comes from the lead byte's high bits. A stray continuation
    // byte, or a lead of 0xF8 and above, gives -1.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // The test for a negative count must come first, and the length test keeps the loop below from
    // reading past the end when a sequence is cut short.
    if (extra < 0 || i + extra >= s.size()) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
    unsigned code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      code = code << 6 | (t & 0x3F);
    }
    // Smallest code point that needs each length, indexed by extra. C0 80 decodes to 0, below
    // 0x80, so it is refused as overlong.
    static constexpr unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Gives the virtual-key code for a name in any case, or 0 if there is none.
int KeyCode(std::string_view name) {
  const std::string lower = Lower(name);
  for (const auto& [key, code] : kKeys)
    if (lower == key) return code;
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
    return std::toupper(static_cast<unsigned char>(lower[0]));  // 'A'-'Z' and '0'-'9' are their keys
  int f = 0;
  // F1 is 0x70, so f12 gives 0x6F + 12 = 0x7B. A lone "f" never gets here, as the single-character
  // test above has already returned the letter key.
  if (lower.size() >= 2 && lower[0] == 'f' && Number(std::string_view(lower).substr(1), 1, 12, f)) return 0x6F + f;
  return 0;
}

// One line's step, or the reason it is refused.
std::string ParseLine(std::string_view line, SheetStep& step) {
  // The line arrives without leading blanks and is not empty, so the command word is never empty.
  // A refused line may leave step half filled, and the caller must then drop it.
  std::string_view rest = line;
  const std::string command = Lower(Word(rest));
  // Takes the next word as a control id from 1 to 0xFFFF. It moves rest forward, so it has to run
  // before any later argument is read.
  auto control = [&](const char* what) -> std::string {
    const std::string_view id = Word(rest);
    if (id.empty()) return std::string(what) + " needs a control id";
    if (!Number(id, 1, 0xFFFF, step.control)) return "bad control id \"" + std::string(id) + "\"";
    return {};
  };
  // Ends a command whose arguments are complete. Trailing blanks pass, but another word is refused
  // rather than ignored.
  auto noMore = [&]() -> std::string {
    return Word(rest).empty() ? std::string() : "unexpected words after " + command;
  };
  if (command == "page") {
    step.kind = SheetStepKind::Page;
    const std::string which = Lower(Word(rest));
    // The two words are tried before the number, so a relative move sets pageMove and leaves
    // control alone, while a page id does the reverse.
    if (which == "next") step.pageMove = 1;
    else if (which == "previous") step.pageMove = -1;
    else if (which.empty()) return "page needs a page id, next or previous";
    else if (!Number(which, 1, 0xFFFF, step.control)) return "bad page \"" + which + "\"";
    return noMore();
  }
  if (command == "click") {
    step.kind = SheetStepKind::Click;
    if (std::string e = control("click"); !e.empty()) return e;
    return noMore();
  }
  if (command == "rclick") {
    step.kind = SheetStepKind::RightClick;
    if (std::string e = control("rclick"); !e.empty()) return e;
    const std::string_view entry = Word(rest);
    // The entry is optional: without it step.entry keeps its initial value.
    if (entry.empty()) return {};
    if (entry.front() != '#' || !Number(entry.substr(1), 0, 0xFFFF, step.entry))
      return "bad entry \"" + std::string(entry) + "\" (rclick takes #N)";
    return noMore();
  }
  if (command == "menu") {
    step.kind = SheetStepKind::Menu;
    // Drops only the one blank that ended the command word. Further blanks belong to the entry's
    // text, so they are kept.
    if (!rest.empty()) rest.remove_prefix(1);
    if (rest.empty()) return "menu needs an entry (its text, or #N)";
    if (rest.front() == '#') {
      // The whole remainder must be the number, so "#3" is taken but "#3 " with a trailing blank
      // is refused. Text that itself begins with # cannot be given as an entry.
      if (!Number(rest.substr(1), 0, 0xFFFF, step.entry)) return "bad entry number \"" + std::string(rest) + "\"";
      return {};
    }
    step.text = std::string(rest);
    return ValidUtf8(step.text) ? std::string() : "the entry is not UTF-8";
  }
  if (command == "service") {
    step.kind = SheetStepKind::Service;
    if (std::string e = control("service"); !e.empty()) return e;
    return noMore();
  }
  if (command == "look") {
    step.kind = SheetStepKind::Look;
    if (std::string e = control("look"); !e.empty()) return e;
    return noMore();
  }
  if (command == "type") {
    step.kind = SheetStepKind::Type;
    if (std::string e = control("type"); !e.empty()) return e;
    // The text is the rest of the line after one blank, as it stands.
    if (!rest.empty()) rest.remove_prefix(1);
    // Empty text is accepted here, unlike the entry of menu or choose.
    step.text = std::string(rest);
    return ValidUtf8(step.text) ? std::string() : "the text is not UTF-8";
  }
  if (command == "name") {
    // The file dialogs' name field (edt1), typed over as with type.
    step.kind = SheetStepKind::Type;
    step.control = kSheetFileNameField;
    if (!rest.empty()) rest.remove_prefix(1);
    step.text = std::string(rest);
    return ValidUtf8(step.text) ? std::string() : "the name is not UTF-8";
  }
  if (command == "store" || command == "read" || command == "delete") {
    // The settings-file dialog's own buttons.
    step.kind = SheetStepKind::Click;
    step.control = command == "store" ? kSheetStoreButton : command == "read" ? kSheetReadButton : kSheetDeleteButton;
    return noMore();
  }
  if (command == "choose" || command == "hover") {
    step.kind = command == "choose" ? SheetStepKind::Choose : SheetStepKind::Hover;
    if (std::string e = control(command.c_str()); !e.empty()) return e;
    if (!rest.empty()) rest.remove_prefix(1);
    // Without an entry the mouse rests on the control itself.
    if (rest.empty() && command == "hover") return {};
    if (rest.empty()) return command + " needs an entry (its text, or #N)";
    if (rest.front() == '#') {
      if (!Number(rest.substr(1), 0, 0xFFFF, step.entry)) return "bad entry number \"" + std::string(rest) + "\"";
    } else {
      step.text = std::string(rest);
      if (!ValidUtf8(step.text)) return "the entry is not UTF-8";
    }
    return {};
  }
  if (command == "scroll") {
    step.kind = SheetStepKind::Scroll;
    if (std::string e = control("scroll"); !e.empty()) return e;
    // The codes of a scroll bar's notices: the arrows' lines and the track's pages.
    static constexpr std::pair<const char*, int> kCodes[] = {{"left", 0}, {"up", 0},     {"right", 1},    {"down", 1},
                                                             {"pageleft", 2}, {"pageup", 2}, {"pageright", 3}, {"pagedown", 3}};
    const std::string code = Lower(Word(rest));
    if (code.empty()) return "scroll needs where: left, right, up, down, pageleft, pageright, pageup or pagedown";
    // -1 marks no match, because 0 is a real code (left and up).
    step.code = -1;
    for (const auto& [name, value] : kCodes)
      if (code == name) step.code = value;
    if (step.code < 0) return "unknown scroll \"" + code + "\"";
    return noMore();
  }
  if (command == "drag") {
    step.kind = SheetStepKind::Drag;
    if (std::string e = control("drag"); !e.empty()) return e;
    const std::string_view position = Word(rest);
    if (position.empty()) return "drag needs a position";
    // The sign is taken off first so that Number checks the size alone, giving a range of -0x7FFF
    // to 0x7FFF. "--5" is refused, since the remaining "-5" lies below 0.
    bool negative = !position.empty() && position.front() == '-';
    int value = 0;
    if (!Number(negative ? position.substr(1) : position, 0, 0x7FFF, value)) return "bad position \"" + std::string(position) + "\"";
    step.code = negative ? -value : value;
    return noMore();
  }
  if (command == "key") {
    step.kind = SheetStepKind::Key;
    const std::string_view chord = Word(rest);
    if (chord.empty()) return "key needs a key name";
    std::string_view left = chord;
    // Peels modifiers off the front while something follows the plus. "ctrl+shift+a" puts 0x11,
    // 0x10, 0x41 into keys, modifiers first in the order written and the main key last. For
    // "ctrl+" the loop stops at once and the whole of "ctrl+" is refused as an unknown key.
    for (std::size_t plus; (plus = left.find('+')) != std::string_view::npos && plus + 1 < left.size();) {
      const std::string modifier = Lower(left.substr(0, plus));
      int code = 0;
      for (const auto& [name, vk] : kModifiers)
        if (modifier == name) code = vk;
      if (!code) return "unknown modifier \"" + modifier + "\"";
      step.keys.push_back(code);
      left.remove_prefix(plus + 1);
    }
    const int code = KeyCode(left);
    if (!code) return "unknown key \"" + std::string(left) + "\"";
    step.keys.push_back(code);
    return noMore();
  }
  if (command == "ok" || command == "cancel") {
    step.kind = command == "ok" ? SheetStepKind::Ok : SheetStepKind::Cancel;
    return noMore();
  }
  if (command == "answer") {
    step.kind = SheetStepKind::Answer;
    static constexpr std::pair<std::string_view, int> kAnswers[] = {{"ok", 1}, {"cancel", 2}, {"yes", 6}, {"no", 7}};
    const std::string button = Lower(Word(rest));
    for (const auto& [name, id] : kAnswers)
      if (button == name) step.answer = id;
    // This test needs step.answer to start at zero, which no button in the table uses.
    if (!step.answer) return button.empty() ? "answer needs a button (ok, cancel, yes, no)" : "unknown button \"" + button + "\"";
    return noMore();
  }
  if (command == "picture") {
    step.kind = SheetStepKind::Picture;
    step.text = std::string(Word(rest));
    if (step.text.empty()) return "picture needs a name";
    // The name becomes a file in the output folder: no separator, dot or other sign can
    // take it elsewhere.
    const bool plain = std::all_of(step.text.begin(), step.text.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
    if (!plain || step.text.size() > kSheetScriptMaxPictureName)
      return "bad picture name \"" + step.text + "\" (up to " + std::to_string(kSheetScriptMaxPictureName) +
             " letters, digits, - and _)";
    return noMore();
  }
  return "unknown action \"" + command +
         "\" (page, click, type, choose, hover, scroll, drag, key, ok, cancel, answer, picture, look, service, rclick, menu, name, store, read, delete)";
}

}  // namespace

// Returns the steps in script order, or no steps and an error. Empty text gives an empty script
// without an error.
SheetScript ParseSheetScript(std::string_view text) {
  SheetScript script;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // When the last line has no newline, end is npos: substr then takes all that is left, and the
    // next statement empties text so that the loop ends.
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any line is skipped, so the numbers in errors and steps match the file, with
    // blank lines and comments included.
    ++number;
    // Removes the carriage return of a CRLF ending before the length is measured, so it does not
    // count towards the limit.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string reason;
    if (line.size() > kSheetScriptMaxLine) reason = "line longer than " + std::to_string(kSheetScriptMaxLine) + " bytes";
    else if (line.find('\0') != std::string_view::npos) reason = "a NUL byte in the line";
    std::string_view start = line;
    while (!start.empty() && (start.front() == ' ' || start.front() == '\t')) start.remove_prefix(1);
    // Skipping depends on reason being empty, so an overlong line or one with a NUL byte is
    // refused even when it is a comment.
    if (reason.empty() && (start.empty() || start.front() == '#')) continue;
    SheetStep step;
    step.line = number;
    if (reason.empty()) reason = ParseLine(start, step);
    // Checked after parsing and before the push, so exactly kSheetScriptMaxSteps steps are allowed
    // and skipped lines do not count. A malformed line past the limit reports its own fault
    // instead.
    if (reason.empty() && script.steps.size() == kSheetScriptMaxSteps)
      reason = "more than " + std::to_string(kSheetScriptMaxSteps) + " actions";
    if (!reason.empty()) {
      // Clearing the steps keeps a caller from running the first part of a script that fails
      // further down.
      script.steps.clear();
      script.error = "line " + std::to_string(number) + ": " + reason;
      return script;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

}  // namespace zunthost
