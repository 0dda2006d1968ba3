/*
 * Builds synthetic printer descriptions as text, one line at a time, in two syntaxes: the driver's
 * own and PPD. Both generators write a fixed head with five papers and two resolutions first, then
 * loops whose lengths come from the arguments. Names are tied together by number alone, so a block
 * that refers to rule n relies on another loop having written the same n. Nothing random goes in,
 * so equal arguments give equal text and benchmark runs stay comparable.
 */
#include "description_generator.h"

#include <array>
#include <string_view>

namespace zunt::bench {
namespace {

// Appends the pieces and a line end.
template <class... Pieces>
void Line(std::string& text, const Pieces&... pieces) {
    (text.append(std::string_view(pieces)), ...);
    // The fold appends the pieces from left to right and nothing separates them, so callers put
    // the spaces in themselves. A piece has to convert to string_view, which is why numbers go
    // through std::to_string first.
    text.push_back('\n');
}

}  // namespace

std::string GenerateLargeDescription(int variants, int rules) {
    std::string text;
    Line(text, "*FileVersion: 8.61");
    Line(text, "*OpenUI *ZUD_PaperSize: PickPage");
    static constexpr std::array<const char*, 5> kPapers = {"IDS_PAPERSIZE_A0", "IDS_PAPERSIZE_A1", "IDS_PAPERSIZE_A2",
                                                           "IDS_PAPERSIZE_A3", "IDS_PAPERSIZE_A4"};
    for (const char* paper : kPapers) {
        // The five papers differ in name and command only; size and printable area are the same
        // for each.
        Line(text, "*ZUD_PaperSize ", paper, ": \"@PJL SET PAPER=", paper, "<0D 0A>\"");
        Line(text, "*PageMMValue Size ", paper, ": \"2100 2970\"");
        for (const char* orientation : {"DMORIENT_PORTRAIT", "DMORIENT_LANDSCAPE"})
            Line(text, "*PageValue Area ", paper, ": DMRESO_600DPI ", orientation, " \"118 118 4725 6780 4961 7016\"");
    }
    Line(text, "*DefaultZUD_PaperSize: IDS_PAPERSIZE_A1");
    Line(text, "*CloseUI");
    Line(text, "*OpenUI *ZUD_PrintQuality: PickOne");
    Line(text, "*ZUD_PrintQuality DMRESO_600DPI: \"@PJL SET RESOLUTION=600<0D 0A>\"");
    Line(text, "*ZUD_PrintQuality DMRESO_300DPI: \"@PJL SET RESOLUTION=300<0D 0A>\"");
    Line(text, "*DefaultZUD_PrintQuality: DMRESO_600DPI");
    Line(text, "*CloseUI");
    // Each variant is a further numbered block of the same ZUD_PrintQuality keyword. Defaults
    // alternate: variant 1 gets 300 dpi, variant 2 gets 600 dpi.
    for (int i = 1; i <= variants; ++i) {
        std::string n = std::to_string(i);
        Line(text, "*OpenUI *ZUD_PrintQuality ", n, ": PickOne");
        Line(text, "*OptionCommand: { \"@PJL SET VARIANT=", n, "<0D 0A>\" \"@PJL SET VARIANT=OFF<0D 0A>\" }");
        Line(text, "*DefaultZUD_PrintQuality: ", i % 2 ? "DMRESO_300DPI" : "DMRESO_600DPI");
        Line(text, "*CloseUI");
    }
    // Judge 1 stands outside the loop because the JobStart group below tests J1 even when rules is
    // 0 or 1.
    Line(text, "*Judge 1=J1: ZUD_PrintQuality == DMRESO_600DPI");
    for (int i = 2; i <= rules; ++i) {
        std::string n = std::to_string(i);
        // The remainder runs from 0 to 4 and so always names one of the papers declared above:
        // rule 7 tests A2, rule 10 tests A0.
        std::string paper = std::to_string(i % 5);
        Line(text, "*Judge ", n, "=J", n, ": ( ( ZUD_PaperSize == IDS_PAPERSIZE_A", paper, " ) || ( ZUD_Copies > ", n,
             " ) ) && ( ZUD_Scale <= 4000 )");
        // Now and then a Judge that builds on the one before it.
        if (i % 50 == 0) Line(text, "*Judge ", n, "00: ( J", std::to_string(i - 1), " ) && ( ZUD_Copies != 0 )");
    }
    // Starts at 1, as Judge 1 already exists. Each rule's Item and Transact name the condition by
    // its number form, Judge n, while Item and Alert also use its alias Jn, so both must match the
    // Judge line.
    for (int i = 1; i <= rules; ++i) {
        std::string n = std::to_string(i);
        Line(text, "*Item ", n, ": { DMRESO_600DPI J", n, " NULL NULL DMRESO_300DPI NULL Judge", n, " NULL }");
        Line(text, "*Action ", n, ": { ZUD_PrintQuality DMRESO_300DPI ZUD_Copies ", n, " ZUD_Scale Default }");
        Line(text, "*Transact ", n, ": { Judge", n, " Action", n, " NULL Action", n, " }");
        Line(text, "*Alert ", n, ": { J", n, " ZUD_ResolutionDownMessage MB_ICONQUESTION MB_OKCANCEL AlertDialog NULL }");
    }
    Line(text, "*Exclusive: {");
    // Every entry points at the Item, Alert and Transact of its own number, so this loop has to
    // cover the same range as the one before it.
    for (int i = 1; i <= rules; ++i) {
        std::string n = std::to_string(i);
        Line(text, "  ZUD_PrintQuality J", n, " NULL Item", n, " Alert", n, " Transact", n, " NULL NULL");
    }
    Line(text, "}");
    Line(text, "*CommandGroup: JobStart {");
    Line(text, "  Type : GroupType ZUD_PaperSize");
    Line(text, "  Command : J1 {");
    Line(text, "    Type : StringType 1");
    Line(text, "  } Else {");
    Line(text, "    Type : StringType 2 }");
    Line(text, "}");
    return text;
}

std::string GenerateLargePpd(int variants, int rules) {
    std::string text;
    Line(text, "*PPD-Adobe: \"4.3\"");
    Line(text, "*FormatVersion: \"4.3\"");
    Line(text, "*FileVersion: \"8.61\"");
    Line(text, "*LanguageVersion: English");
    Line(text, "*LanguageEncoding: ISOLatin1");
    Line(text, "*PCFileName: \"ZUNT510.PPD\"");
    Line(text, "*Manufacturer: \"ZUNT\"");
    Line(text, "*Product: \"(ZUNT 510)\"");
    Line(text, "*ModelName: \"ZUNT 510\"");
    Line(text, "*ShortNickName: \"ZUNT 510\"");
    Line(text, "*NickName: \"ZUNT 510\"");
    Line(text, "*PSVersion: \"(3010.000) 0\"");
    Line(text, "*OpenUI *PageSize/Paper Size: PickOne");
    Line(text, "*DefaultPageSize: A1");
    static constexpr std::array<const char*, 5> kPapers = {"A0", "A1", "A2", "A3", "A4"};
    for (const char* paper : kPapers)
        Line(text, "*PageSize ", paper, ": \"@PJL SET PAPER=", paper, "\"");
    Line(text, "*CloseUI: *PageSize");
    Line(text, "*OpenUI *Resolution/Resolution: PickOne");
    Line(text, "*DefaultResolution: 600dpi");
    Line(text, "*Resolution 600dpi: \"@PJL SET RESOLUTION=600\"");
    Line(text, "*Resolution 300dpi: \"@PJL SET RESOLUTION=300\"");
    Line(text, "*CloseUI: *Resolution");
    for (int i = 1; i <= variants; ++i) {
        const std::string n = std::to_string(i);
        Line(text, "*OpenUI *Variant", n, "/Variant ", n, ": PickOne");
        Line(text, "*DefaultVariant", n, ": ", i % 2 ? "300dpi" : "600dpi");
        Line(text, "*Variant", n, " 600dpi: \"@PJL SET VARIANT=", n, "\"");
        Line(text, "*Variant", n, " 300dpi: \"@PJL SET VARIANT=OFF\"");
        Line(text, "*CloseUI: *Variant", n);
    }
    for (int i = 1; i <= rules; ++i) {
        // Wraps the rule number into 1..variants, so a constraint never names an undeclared
        // option: with 3 variants, rule 4 goes back to Variant1. Variants must not be 0 when there
        // are rules, since it is the divisor. Pairs repeat once the rules outrun the combinations:
        // with 5 variants, rules 1 and 6 both give Variant1 with A1.
        const std::string n = std::to_string((i - 1) % variants + 1);
        Line(text, "*UIConstraints: *Variant", n, " 600dpi *PageSize ", kPapers[i % 5]);
    }
    return text;
}

}  // namespace zunt::bench
