/*
 * Reads and changes a printer's driver settings from the command line, through functions fetched
 * by name from the service library. RunSettings takes the leading options off the arguments, opens
 * one handle on the printer and carries out one command on it. Status records and capability lists
 * follow a two-call pattern: a call with a null buffer gives the size or count, and a second call
 * fills the buffer. Wrong arguments and a printer that cannot be opened end the run with a
 * HostError, while a get or set that the driver refuses is printed with the handle's last error.
 */
#include "settings.h"

#include "host_common.h"
#include "status_layouts.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zunthost {
namespace {

// Capabilities whose answer is a list of 32-bit values, of names in fixed slots, or pairs.
int NameSlot(std::uint32_t id) {
    // The result serves both as a test and as the slot size in bytes: 0 means that the answer is
    // not a list of names. With id 3, entry 2 starts at byte 2 * 24 = 48.
    switch (id) {
        case 3: return 24;
        case 5: case 7: case 11: case 16: case 33: case 86: case 267: case 269: case 272: case 279: case 282: return 64;
        case 127: return 260;
        default: return 0;
    }
}
// Id 12, the one answered in pairs, is absent here because RunSettings tests for it by itself. For
// an id that neither function knows, only the returned number is printed, so a new list capability
// has to be entered in one of them.
bool IsList(std::uint32_t id) {
    switch (id) {
        case 2: case 4: case 6: case 10: case 15: case 18: case 30: case 32: case 39: case 40: case 41: case 45:
        case 47: case 54: case 56: case 61: case 66: case 67: case 75: case 77: case 85: case 92: case 93:
        case 103: case 104: case 105: case 106: case 107: case 109: case 266: case 268: case 271: case 275:
        case 277: case 278: case 281:
            return true;
        default: return false;
    }
}

// Base 0 lets the prefix choose the notation: "16", "0x10" and "020" all give 16. Comparing used
// with the length rejects trailing text such as "12x", which stoul alone would accept as 12.
std::uint32_t ParseNumber(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        const unsigned long v = std::stoul(text, &used, 0);
        if (used == text.size() && v <= 0xFFFFFFFFul) return static_cast<std::uint32_t>(v);
    } catch (const std::exception&) {
    }
    // Reached both when stoul throws (no digits, or too large for unsigned long) and when the
    // checks above fail, so the caller sees one kind of error.
    throw HostError(std::string("settings: ") + what + " must be a number: " + text);
}

// Prints the ids set in the bitmap in ascending order with neighbours joined: ids 1, 2, 3 and 5
// come out as " 1-3, 5". Ids count from 1, so a bitmap of 64 bytes covers 1 to 512.
void PrintIds(const char* label, const std::vector<std::uint8_t>& bitmap) {
    std::printf("%s", label);
    std::uint32_t id = 1;
    // The range test must come first: the search for the end of a run asks for end + 1, which lies
    // past the bitmap when its last id is set.
    const auto has = [&](std::uint32_t i) { return i <= bitmap.size() * 8 && ZuntDrvBitmapHas(bitmap.data(), i); };
    bool first = true;
    while (id <= bitmap.size() * 8) {
        if (!has(id)) {
            ++id;
            continue;
        }
        std::uint32_t end = id;
        while (has(end + 1)) ++end;
        std::printf(first ? " %u" : ", %u", id);
        if (end > id) std::printf("-%u", end);
        first = false;
        id = end + 1;
    }
    // If first is still true, no id was found and "none" completes the line that the label began.
    std::printf(first ? " none\n" : "\n");
}

}  // namespace

void RunSettings(const std::vector<std::string>& args, const std::string& defaultPrinter) {
    std::string printer = defaultPrinter;
    std::int32_t version = kZuntDrvApiVersionMax;
    std::size_t i = 0;
    // Options come in pairs and only ahead of the command; the first word that is not a complete
    // pair ends the loop. An option given twice keeps its last value, and an option without a
    // value is left over as the command and rejected as unknown.
    for (; i < args.size(); i += 2) {
        if (args[i] == "--printer" && i + 1 < args.size()) printer = args[i + 1];
        else if (args[i] == "--version" && i + 1 < args.size()) version = static_cast<std::int32_t>(ParseNumber(args[i + 1], "the version"));
        else break;
    }
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (rest.empty())
        throw HostError("settings: give versions, caps ID, get ID [field=value ...], set ID VALUE | field=value ... "
                        "[--devmode FILE] or devmode FILE");

    RequireMachine();
    // Must be declared before the closer below: locals are destroyed in reverse order, so the
    // handle is disabled while the library object still exists.
    const ServiceLibrary lib("settings");
    auto checkVersion = lib.Get<PFN_ZUNTDrvCheckAPIVer>("ZUNTDrvCheckAPIVer");
    auto init = lib.Get<PFN_ZUNTDrvInit>("ZUNTDrvInit");
    auto enable = lib.Get<PFN_ZUNTDrvEnable>("ZUNTDrvEnable");
    auto disable = lib.Get<PFN_ZUNTDrvDisable>("ZUNTDrvDisable");
    auto lastError = lib.Get<PFN_ZUNTDrvGetLastError>("ZUNTDrvGetLastError");
    auto getCaps = lib.Get<PFN_ZUNTDrvGetCaps>("ZUNTDrvGetCaps");
    auto setStatus = lib.Get<PFN_ZUNTDrvSetStatus>("ZUNTDrvSetStatus");
    auto getStatus = lib.Get<PFN_ZUNTDrvGetStatus>("ZUNTDrvGetStatus");
    auto getDevmode = lib.Get<PFN_ZUNTDrvGetDevmode>("ZUNTDrvGetDevmode");

    // The service library's entry points are narrow: the name goes in the driver's code page.
    const std::string narrowPrinter = DriverText(printer, "the printer name");
    const std::int32_t offered = checkVersion(narrowPrinter.c_str());
    ZuntDrvInitRecord record{0, version};
    init(1, &record);
    const ZuntDrvHandle h = enable(narrowPrinter.c_str());
    if (!h) throw HostError("settings: cannot open the settings of printer \"" + printer + "\"");
    // Closes the handle on every way out of the function, including the HostErrors thrown further
    // down.
    struct Closer {
        PFN_ZUNTDrvDisable disable;
        ZuntDrvHandle h;
        ~Closer() { disable(h); }
    } closer{disable, h};
    // The driver reads and writes a status's whole record (up to the handle's own layout of
    // it), whatever fields are named here: the record is grown to that size. Answers the size.
    const auto WidenToStatusSize = [&](std::vector<std::uint8_t>& record, std::uint32_t id) {
        // With a null buffer the call only asks for the size. The record is never shortened, and
        // an answer of 0 or less leaves it as it is and goes back to the caller as the failure.
        const std::int32_t size = getStatus(h, id, nullptr, 0);
        if (size > 0 && record.size() < static_cast<std::size_t>(size)) record.resize(static_cast<std::size_t>(size), 0);
        return size;
    };

    // The handle's device mode with its settings kept, written to a host file.
    const auto writeDevmode = [&](const std::string& file) {
        std::vector<std::uint8_t> devmode(kZuntDrvDevmodeSize);
        const std::int32_t n = getDevmode(h, kZuntDrvDevmodeRecompute, devmode.data());
        // Checked before the file is opened, because opening truncates it: a device mode that
        // could not be built leaves an existing file untouched.
        if (n != kZuntDrvDevmodeSize) throw HostError("settings: the device mode could not be built");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(devmode.data()), n);
        if (!out) throw HostError("settings: cannot write " + file);
        return n;
    };

    const std::string& command = rest[0];
    if (command == "versions" && rest.size() == 1) {
        std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(getCaps(h, 0, nullptr)));
        getCaps(h, 0, bitmap.data());
        // The version in force is the lower of the two: with 3 offered and 2 asked for, it prints
        // 2.
        std::printf("Printer \"%s\"\n  offered version          %d\n  in force                 %d\n", printer.c_str(),
                    offered, offered < version ? offered : version);
        PrintIds("  supported statuses      ", bitmap);
    } else if (command == "caps" && rest.size() == 2) {
        const std::uint32_t id = ParseNumber(rest[1], "the capability id");
        const auto n = static_cast<std::int64_t>(getCaps(h, id, nullptr));
        std::printf("capability %u: %lld\n", id, static_cast<long long>(n));
        // The buffer is sized from the first answer (one element of room beyond it).
        const bool listed = n > 0 && n < 4096 && (NameSlot(id) || IsList(id) || id == 12);
        // An entry takes the slot size for names, 8 bytes for a pair of 32-bit values and 4 for a
        // single value. Five names of id 3 thus get a buffer of (5 + 1) * 24 = 144 bytes.
        const std::size_t element = NameSlot(id) ? static_cast<std::size_t>(NameSlot(id)) : id == 12 ? 8 : 4;
        std::vector<std::uint8_t> buffer(listed ? (static_cast<std::size_t>(n) + 1) * element : 0, 0);
        // Without a list there is no second call and got keeps the first answer, so the last-error
        // test below serves both cases.
        const auto got = listed ? static_cast<std::int64_t>(getCaps(h, id, buffer.data())) : n;
        if (listed && got != n) {
            std::printf("  the list failed: %lld\n", static_cast<long long>(got));
        } else if (listed) {
            for (std::int64_t k = 0; k < n; ++k) {
                const std::uint8_t* at = buffer.data() + static_cast<std::size_t>(k) * element;
                std::int32_t v[2] = {};
                // Copied out instead of read through a cast pointer, since the byte buffer has no
                // int32 type of its own. For names the copied value goes unused.
                std::memcpy(v, at, element == 8 ? 8 : 4);
                if (NameSlot(id)) std::printf("  \"%s\"\n", reinterpret_cast<const char*>(at));
                else if (id == 12) std::printf("  %d x %d\n", v[0], v[1]);
                else std::printf("  %u\n", static_cast<std::uint32_t>(v[0]));
            }
        }
        if (got == -1) std::printf("  last error %d\n", lastError(h));
        // The custom-paper limits: a width and a length in 0.1 mm, as 16-bit values (13, 14)
        // or 32-bit ones (124, 125).
        if (id == 13 || id == 14 || id == 124 || id == 125) {
            // Dividing by 10 gives whole millimetres and the remainder gives the decimal: 2159
            // prints as 215.9.
            std::int32_t size[2] = {};
            if (id == 13 || id == 14) {
                std::int16_t narrow[2] = {};
                getCaps(h, id, narrow);
                size[0] = narrow[0];
                size[1] = narrow[1];
            } else {
                getCaps(h, id, size);
            }
            std::printf("  %s custom paper %d.%d x %d.%d mm (width x length)\n",
                        id == 13 || id == 124 ? "largest" : "smallest", size[0] / 10, size[0] % 10, size[1] / 10,
                        size[1] % 10);
        }
    } else if (command == "get" && rest.size() >= 2) {
        // Fields named after the id fill the record before the get (status 1's path).
        const std::uint32_t id = ParseNumber(rest[1], "the status id");
        // The named fields have to be in place before the driver is called, as the record is input
        // as well as output. Widening afterwards keeps them and adds zero bytes behind them.
        std::vector<std::uint8_t> record = FillStatusRecord(id, {rest.begin() + 2, rest.end()});
        const std::int32_t size = WidenToStatusSize(record, id);
        // A failed size query becomes the result itself, so it is reported below like a failed
        // get.
        const std::int32_t r = size > 0 ? getStatus(h, id, record.data(), 0) : size;
        std::printf("status %u: %d\n", id, r);
        if (r >= 8) {
            std::printf("%s", DescribeStatusRecord(id, record, static_cast<std::size_t>(r)).c_str());
        } else {
            const std::int32_t code = lastError(h);
            std::printf("  last error %d (%s)\n", code, ApiErrorMeaning(code));
        }
    } else if (command == "set" && rest.size() >= 3) {
        // set ID VALUE, or set ID field=value ... (the record's fields by name); several sets
        // on one handle follow one another, each starting with "set".
        const auto devmodeAt = std::find(rest.begin() + 2, rest.end(), std::string("--devmode"));
        if (devmodeAt != rest.end() && devmodeAt + 2 != rest.end())
            throw HostError("settings: --devmode takes one file, after the values");
        // Each word "set" opens a new group: "set 5 1 set 7 2" becomes {5, 1} and {7, 2}. The
        // command itself is the first such word, so sets.back() always has a group to add to.
        std::vector<std::vector<std::string>> sets;
        for (auto at = rest.begin(); at != devmodeAt; ++at) {
            if (*at == "set") sets.emplace_back();
            else sets.back().push_back(*at);
        }
        // Groups are checked one at a time as they are reached, so a malformed second group throws
        // after the first has already been applied to the handle.
        for (const std::vector<std::string>& set : sets) {
            if (set.empty()) throw HostError("settings: give set ID VALUE or set ID field=value ...");
            const std::uint32_t id = ParseNumber(set[0], "the status id");
            const std::vector<std::string> words(set.begin() + 1, set.end());
            // The first word alone decides the form: with an equals sign all words are taken as
            // fields, without one exactly one value is allowed.
            const bool byName = !words.empty() && words.front().find('=') != std::string::npos;
            if (words.empty() || (!byName && words.size() != 1))
                throw HostError("settings: give set ID VALUE or set ID field=value ...");
            // A bare value is rewritten as name=value for the status's first given field, so both
            // forms are parsed by FillStatusRecord.
            std::vector<std::uint8_t> record =
                byName ? FillStatusRecord(id, words)
                       : FillStatusRecord(id, {std::string(FirstGivenField(id).name) + "=" + words.front()});
            WidenToStatusSize(record, id);
            std::vector<std::uint8_t> changed(64, 0);
            const std::int32_t r = setStatus(h, id, record.data(), changed.data(), 0);
            // Read before the further calls on the handle below, so that the code printed belongs
            // to this set.
            const std::int32_t code = lastError(h);
            if (byName) std::printf("set status %u: %d\n", id, r);
            else std::printf("set status %u to %s: %d\n", id, words.front().c_str(), r);
            std::printf("  last error %d (%s)\n", code, ApiErrorMeaning(code));
            if (r == -1 && code == kZuntDrvErrorRefused && StatusLayoutOf(id).refusedSetNeeds)
                std::printf("  %s\n", StatusLayoutOf(id).refusedSetNeeds);
            // Takes the bitmap length that capability 0 reports, so that PrintIds walks just the
            // ids the driver's bitmap covers.
            changed.resize(static_cast<std::size_t>(getCaps(h, 0, nullptr)));
            PrintIds("  changed statuses        ", changed);
            std::vector<std::uint8_t> after = ReadBackRecord(id, record);
            // Reads the status back from the same handle to show what the driver holds now, which
            // may differ from what was asked. A failed size query gives -1, and then neither form
            // is printed.
            const std::int32_t got = WidenToStatusSize(after, id) > 0 ? getStatus(h, id, after.data(), 0) : -1;
            // The short form fits only a bare value whose field lies at the offset of value; other
            // records are described field by field. At least 8 bytes are needed because the value
            // occupies bytes 4 to 7.
            if (!byName && got >= 8 && FirstGivenField(id).offset == offsetof(StatusValueRecord, value)) {
                std::uint32_t value = 0;
                std::memcpy(&value, after.data() + 4, 4);
                std::printf("  now %u in this handle's settings\n", value);
            } else if (got >= 8) {
                std::printf("  now in this handle's settings:\n%s", DescribeStatusRecord(id, after, static_cast<std::size_t>(got)).c_str());
            }
        }
        // A set changes the handle's settings alone; they end with the handle. What an
        // application keeps is the device mode it takes from the handle.
        std::printf("  a set changes the settings of this handle, which closes at the end of this run: the\n"
                    "  printer's stored settings stay, and the next run reads them again. An application keeps\n"
                    "  what it set by taking the handle's device mode (ZUNTDrvGetDevmode, keeping the settings)\n"
                    "  and printing with it");
        // Written once, after the last set and from the same handle, so the file reflects all the
        // sets together. Both branches also finish the line left open above.
        if (devmodeAt != rest.end()) {
            const std::int32_t n = writeDevmode(*(devmodeAt + 1));
            std::printf(": the device mode (%d bytes) is written to %s\n", n, (devmodeAt + 1)->c_str());
        } else {
            std::printf("; --devmode FILE after the value writes it\n");
        }
    } else if (command == "devmode" && rest.size() == 2) {
        const std::int32_t n = writeDevmode(rest[1]);
        std::printf("device mode of \"%s\" (%d bytes) written to %s\n", printer.c_str(), n, rest[1].c_str());
    } else {
        // Also reached by a known command with the wrong number of words, such as caps without an
        // id.
        throw HostError("settings: unknown command or wrong arguments: " + command);
    }
}

}  // namespace zunthost
