/*
 * Checks a PJL base file and single updates against the driver library's exclusion rules and
 * prints what became of each. RunExclude parses the arguments, opens one Exclusion handle and
 * loads the whole base through it; the updates then run one by one against that same handle, so
 * their order matters. After a load or update that reports changes, the change text is read back
 * and each line sorted into refused, left out or moved. The allowed values and the normalised base
 * come last, so they reflect the updates before them.
 */
#include "exclude.h"

#include "host_common.h"
#include "zunt/api/zuntexc_exclusion.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zunthost {
namespace {

constexpr int kExitTaken = 0;
constexpr int kExitError = 1;
constexpr int kExitChanged = 2;

// Owns one exclusion handle for one printer, together with the library that serves it. Get throws
// for a missing export and the constructor throws for a null handle, so a built object has every
// pointer set and callers need no null checks.
class Exclusion {
 public:
    explicit Exclusion(const std::string& printer) : library_("exclude") {
        getExclusive_ = library_.Get<PFN_ExcGetExclusive>("ExcGetExclusive");
        free_ = library_.Get<PFN_ExcFreeExclusive>("ExcFreeExclusive");
        setBase = library_.Get<PFN_ExcSetCommandBase>("ExcSetCommandBase");
        update = library_.Get<PFN_ExcUpdateCommand>("ExcUpdateCommand");
        getChange = library_.Get<PFN_ExcGetCommandChange>("ExcGetCommandChange");
        getBase = library_.Get<PFN_ExcGetCommandBase>("ExcGetCommandBase");
        getValue = library_.Get<PFN_ExcGetCommandValue>("ExcGetCommandValue");
        handle = getExclusive_(printer.c_str());
        // The destructor does not run when the constructor throws, so free_ is never given this
        // null handle; library_ is already built and is still released.
        if (!handle) throw HostError("exclude: cannot open printer " + printer);
    }
    // The handle goes before the library that made it (members go after the body).
    ~Exclusion() { free_(handle); }
    Exclusion(const Exclusion&) = delete;
    Exclusion& operator=(const Exclusion&) = delete;

    // A text of the read convention: the size first, then the text.
    std::string Read(PFN_ExcGetCommandBase call) const {
        // Called twice: with no buffer to learn the size, then with a buffer of that size. The
        // length counts the closing NUL, so a text of 10 characters reports 11 and the string is
        // built from 10. A failed call and an empty answer both come back as an empty string.
        int length = 0;
        if (call(handle, 0, nullptr, &length) < 0 || length <= 0) return {};
        std::vector<char> text(static_cast<std::size_t>(length));
        if (call(handle, length, text.data(), &length) != 0) return {};
        return std::string(text.data(), static_cast<std::size_t>(length) - 1);
    }
    // Same two calls as Read, but the answer is a run of NUL-ended words closed by an empty one:
    // "A4\0A3\0\0" gives A4 and A3. An empty result means either no words or a failed call.
    std::vector<std::string> Values(const std::string& name) const {
        int length = 0;
        std::vector<std::string> words;
        if (getValue(handle, name.c_str(), 1, 0, nullptr, &length) < 0 || length <= 0) return words;
        std::vector<char> list(static_cast<std::size_t>(length));
        if (getValue(handle, name.c_str(), 1, length, list.data(), &length) != 0) return words;
        for (const char* at = list.data(); *at; at += std::strlen(at) + 1) words.emplace_back(at);
        return words;
    }

    ExcHandle* handle = nullptr;
    PFN_ExcSetCommandBase setBase = nullptr;
    PFN_ExcUpdateCommand update = nullptr;
    PFN_ExcGetCommandChange getChange = nullptr;
    PFN_ExcGetCommandBase getBase = nullptr;
    PFN_ExcGetCommandValue getValue = nullptr;

 private:
    ServiceLibrary library_;
    PFN_ExcGetExclusive getExclusive_ = nullptr;
    PFN_ExcFreeExclusive free_ = nullptr;
};

// The lines of a text as the user reads them: without CR LF.
std::vector<std::string> Lines(const std::string& text) {
    // Blank lines are dropped, so an index in the result is not a line number of the text;
    // MalformedLine walks the text itself for that reason. "a\r\n\r\nb" gives "a" and "b", the
    // last line needing no LF.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

void PrintLines(const std::string& text, const char* indent) {
    for (const std::string& line : Lines(text)) std::printf("%s%s\n", indent, line.c_str());
}

// "NAME = VALUE" from the command line as a PJL SET line; a whole line is taken as it is,
// with CR LF added when it has none.
std::string UpdateLine(const std::string& given) {
    // "PAPER = A4" becomes "@PJL SET PAPER = A4 \r\n", with a blank before the CR LF. A line that
    // already ends in CR LF is not touched at its end.
    std::string line = given.rfind("@PJL", 0) == 0 ? given : "@PJL SET " + given;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += " \r\n";
    return line;
}

// The NAME of "@PJL SET NAME = ..."; empty when the line has no such form.
std::string NameOf(const std::string& line) {
    // Words are split at white space, so the name ends at the blank before "=". The first word is
    // not compared, only SET is, and case counts.
    std::istringstream in(line);
    std::string pjl, set, name;
    in >> pjl >> set >> name;
    return set == "SET" ? name : std::string();
}

// A change line as the user reads it: the line itself, or, for a line without a value (a
// command the printer has no word for now, which the library left out of the base),
// what became of the command.
bool IsLeftOut(const std::string& line) {
    // Trailing blanks are ignored: "@PJL SET TRAY = " ends in "=" once they are gone and counts as
    // left out, while "@PJL SET TRAY = AUTO" does not.
    std::string body = line;
    while (!body.empty() && body.back() == ' ') body.pop_back();
    return !body.empty() && body.back() == '=';
}
std::string Described(const std::string& line) {
    if (!IsLeftOut(line)) return line;
    return NameOf(line) + ": left out (not a value the printer takes)";
}

bool HasCommand(const std::string& text, const std::string& name) {
    for (const std::string& line : Lines(text))
        if (NameOf(line) == name) return true;
    return false;
}

// The number of the first line the library refuses as malformed: each prefix of the base is
// offered in turn, as an application would find it.
std::size_t MalformedLine(Exclusion& exc, const std::string& text) {
    // For "a\nb\n" the prefixes are "a\n" and then "a\nb\n", so the first failure belongs to the
    // line just added. Only kExcFailed counts: a short prefix may well be refused for commands it
    // does not have yet, which says nothing about its form. The trials go through the caller's own
    // handle, so call this only when the loaded base is no longer needed.
    std::size_t at = 0, number = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        ++number;
        if (exc.setBase(exc.handle, text.substr(0, end).c_str(), nullptr) == kExcFailed) return number;
        at = end;
    }
    return number;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR LF as it stands in the file, since the line ends are part of what the
    // library judges.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("exclude: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int RunExclude(const std::vector<std::string>& args, const std::string& defaultPrinter) {
    std::string printer = defaultPrinter, file;
    std::vector<std::string> updates, valueNames;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option given last has no value, matches none of the option branches and, as it starts
        // with "--", cannot be the file either, so it ends as a bad argument. A second file name
        // ends the same way.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--printer" && hasValue) printer = args[++i];
        else if (args[i] == "--update" && hasValue) updates.push_back(args[++i]);
        else if (args[i] == "--values" && hasValue) valueNames.push_back(args[++i]);
        else if (file.empty() && args[i].rfind("--", 0) != 0) file = args[i];
        else throw HostError("exclude: bad argument " + args[i]);
    }
    if (file.empty()) throw HostError("exclude: no base file given");
    // Read before the printer is opened, so a wrong path is reported without loading the library.
    const std::string base = ReadFile(file);

    Exclusion exc(printer);
    int exit = kExitTaken;
    int length = 0;
    const int loaded = exc.setBase(exc.handle, base.c_str(), &length);
    if (loaded == kExcFailed) {
        std::printf("base: refused: line %zu is not a PJL SET line of the form "
                    "\"@PJL SET NAME = VALUE\" ended by CR LF\n", MalformedLine(exc, base));
        return kExitError;
    }
    // The form is right but the base as a whole was not accepted. Missing commands are named
    // first; with all four present, their values are to blame. There is no base to update, so the
    // run stops, with the status for a refusal and not for an error.
    if (loaded == kExcBaseRefused) {
        std::string missing;
        for (const char* name : {"APLPAGESIZE", "APLPAGELAYOUT", "PAPER", "TRAY"})
            if (!HasCommand(base, name)) missing += std::string(missing.empty() ? "" : ", ") + name;
        if (missing.empty())
            std::printf("base: refused: APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY need values the printer knows\n");
        else
            std::printf("base: refused: missing %s\n", missing.c_str());
        return kExitChanged;
    }
    if (loaded == kExcChangesPending) {
        std::printf("base: the rules changed these lines:\n");
        for (const std::string& changed : Lines(exc.Read(exc.getChange))) std::printf("  %s\n", Described(changed).c_str());
        exit = kExitChanged;
    } else {
        std::printf("base: taken as given\n");
    }

    for (const std::string& given : updates) {
        const std::string line = UpdateLine(given);
        // Taken from the framed line, so "PAPER = A4" and "@PJL SET PAPER = A4" give the same name
        // for the comparisons below.
        const std::string name = NameOf(line);
        // As the user wrote it, without the line's frame.
        std::string shown = Lines(line).empty() ? given : Lines(line).front();
        if (shown.rfind("@PJL SET ", 0) == 0) shown.erase(0, std::strlen("@PJL SET "));
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        // Asked before the update, which may alter the base. kExcNoChanges alone cannot tell an
        // accepted value from a command the base does not set; this flag can.
        const bool inBase = HasCommand(exc.Read(exc.getBase), name);
        const int result = exc.update(exc.handle, line.c_str(), &length);
        if (result == kExcFailed) {
            std::printf("update %s: refused: not a PJL SET line of the form \"NAME = VALUE\"\n", shown.c_str());
            // A malformed update does not stop the run: later updates are still tried, but the
            // error status stays.
            exit = kExitError;
            continue;
        }
        if (result == kExcNoChanges) {
            std::printf(inBase ? "update %s: accepted\n" : "update %s: not checked: the base does not set %s\n",
                        shown.c_str(), name.c_str());
            continue;
        }
        // Only a clean status is raised to changed. After a malformed update the status is 1, and
        // a later rule change must not turn it into 2.
        if (exit == kExitTaken) exit = kExitChanged;
        const std::string change = exc.Read(exc.getChange);
        std::string moved;
        // A change line naming the updated command means the given value did not stand: it was
        // left out, or the rules kept another. Lines for other commands are side effects, gathered
        // in moved and printed after the verdict.
        for (const std::string& changed : Lines(change)) {
            if (NameOf(changed) != name)
                moved += "  " + Described(changed) + "\n";
            else if (IsLeftOut(changed))
                std::printf("update %s: %s\n", shown.c_str(), Described(changed).c_str());
            else
                std::printf("update %s: refused: the rules keep %s\n", shown.c_str(),
                            changed.substr(std::strlen("@PJL SET "), changed.size() - std::strlen("@PJL SET ") - 1).c_str());
        }
        if (!moved.empty()) {
            // With no change line for the command itself, the loop above printed nothing about it,
            // so the acceptance is stated here; otherwise its verdict is already out and only the
            // side effects follow.
            if (!HasCommand(change, name)) std::printf("update %s: accepted; the rules moved:\n", shown.c_str());
            else std::printf("update %s: the rules also moved:\n", shown.c_str());
            std::fputs(moved.c_str(), stdout);
        }
    }

    for (const std::string& name : valueNames) {
        std::printf("%s may take now:", name.c_str());
        // Asked after all updates, so the words answer for the base as they left it.
        const std::vector<std::string> words = exc.Values(name);
        for (const std::string& word : words) std::printf(" %s", word.c_str());
        std::printf(words.empty() ? " nothing\n" : "\n");
    }

    std::printf("normalised base:\n");
    PrintLines(exc.Read(exc.getBase), "  ");
    return exit;
}

}  // namespace zunthost
