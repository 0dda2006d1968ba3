// The presets page painted whole as a user's sheet paints it: the printing-preferences
// sheet opened through DocumentPropertiesW (zuntui.dll loaded by name), page 1001 shown,
// then the page invalidated and updated, every tile of the list drawn by applying its
// preset between a snapshot push and pop. A printer with 16 stored presets beside one with
// one, the sides in turn in each round, on a machine of its own under the temporary folder.
// The figures are printed as a ratio. Usage: bench_preset_tiles [ROUNDS].
#include "bench_machine.h"
#include "bench_timing.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "package_install.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "storage/folder_security.h"

#include "controls/wincontrols.h"
#include "dialogs/windlg.h"
#include "propsheet/prsht.h"
#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPaintsPerSheet = 20;
constexpr WORD kPresetsPage = 1001;

// The presets a drawing office keeps: feed, media, output tray and collation.
struct StoredPreset {
  const char16_t* name;
  const char16_t* comment;
  std::uint16_t tray, media, output;
  bool collate;
};
constexpr std::uint16_t kAuto = 150, kRoll1 = 13260, kRoll2 = 13261, kSheetFeed = 4;
constexpr std::uint16_t kPlain = 13300, kGlossy = 13302, kCoated = 13303, kThick = 13304, kRecycled = 13306;
constexpr std::uint16_t kTracing = 13308, kPhotoGlossy = 13309, kPhotoMatte = 13311, kCanvas = 13313;
constexpr std::uint16_t kBanner = 13314, kBond = 13317, kPolyester = 13320;
constexpr std::uint16_t kTop = 13740, kRear = 13741;
constexpr StoredPreset kPresets[] = {
    {u"Check prints", u"Collated copies from roll 2 to the rear basket", kRoll2, kPlain, kRear, true},
    {u"Site plans", u"Plain paper from roll 1", kRoll1, kPlain, kTop, false},
    {u"Presentation boards", u"Coated paper, one at a time", kRoll1, kCoated, kTop, false},
    {u"Photo proofs", u"Glossy photo paper from roll 2", kRoll2, kPhotoGlossy, kRear, false},
    {u"Matte photos", u"Matte photo paper from roll 2", kRoll2, kPhotoMatte, kRear, false},
    {u"Tender sets", u"Collated sets on bond paper", kRoll1, kBond, kRear, true},
    {u"Tracing overlays", u"Tracing paper from the sheet feed", kSheetFeed, kTracing, kTop, false},
    {u"Film masters", u"Polyester film from the sheet feed", kSheetFeed, kPolyester, kTop, false},
    {u"Exhibition canvas", u"Canvas from roll 1", kRoll1, kCanvas, kTop, false},
    {u"Site banners", u"Banner vinyl from roll 1", kRoll1, kBanner, kTop, false},
    {u"Recycled drafts", u"Recycled paper, collated", kAuto, kRecycled, kRear, true},
    {u"Glossy posters", u"Glossy paper from roll 2", kRoll2, kGlossy, kTop, false},
    {u"Thick covers", u"Thick paper from the sheet feed", kSheetFeed, kThick, kRear, false},
    {u"Meeting handouts", u"Collated plain copies, any feed", kAuto, kPlain, kRear, true},
    {u"Client review", u"Coated sets, collated", kRoll2, kCoated, kRear, true},
    {u"Archive copies", u"Bond paper from roll 2", kRoll2, kBond, kTop, false},
};

// A printer of the sample model with the first `count` presets stored.
std::u16string InstallWithPresets(const char* name, int count) {
    zunthost::InstallOptions options;
    options.linkModules = true;
    options.quiet = true;
    options.printerName = name;
    const std::u16string printer(std::u16string(name, name + std::char_traits<char>::length(name)));
    try {
        zunthost::InstallPrinter(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_preset_tiles: %s\n", e.what());
        std::exit(1);
    }
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults)) std::exit(1);
    {
        ContextPtr ctx(CtxCreate(handle, handle, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
        if (!ctx || !PathCreateMachineDataDir(ctx.get())) std::exit(1);
        // The printer's own presets give way to the bench's: the list starts empty.
        UcfClearPresetList(ctx.get());
        for (int n = 0; n < count; ++n) {
            const StoredPreset& p = kPresets[n];
            WCHAR file[kUlistPresetFileNameChars] = {};
            if (!UlistMakePresetFileName(ctx.get(), file)) std::exit(1);
            UcfAppendPreset(ctx.get(), file, p.name, p.comment);
            ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmPresetName), p.name);
            ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmPresetComment), p.comment);
            ItmSetValue(ctx.get(), ITM_dmDefaultSource, p.tray);
            ItmSetValue(ctx.get(), ITM_zdmMediaType, p.media);
            ItmSetValue(ctx.get(), ITM_zdmOutputTrayID, p.output);
            ItmSetRawValue(ctx.get(), ITM_zdmFuncSelectSort, p.collate ? 1 : 0);
            UlistSavePreset(ctx.get(), n);
        }
        if (UlistGetPresetCount(ctx.get()) != count) {
            std::fprintf(stderr, "bench_preset_tiles: %d presets stored, %d asked\n", UlistGetPresetCount(ctx.get()), count);
            std::exit(1);
        }
    }
    ClosePrinter(handle);
    return printer;
}

// One sheet: opened, page 1001 shown and painted twice untimed, then `kPaintsPerSheet`
// whole paints timed, then Cancel. Runs from the window system's idle handler, as the
// host program's scripts do.
class PaintRun {
 public:
    static void CALLBACK OnModal(UINT kind, HWND window, LPVOID context) {
        auto* run = static_cast<PaintRun*>(context);
        if (kind == ZUNT_MODAL_PROPSHEET && !run->sheet_) run->sheet_ = window;
    }
    static BOOL CALLBACK OnIdle(LPVOID context) { return static_cast<PaintRun*>(context)->Next() ? TRUE : FALSE; }
    double Milliseconds() const { return ms_; }
    bool Painted() const { return step_ == 3; }
    int Tiles() const { return tiles_; }

 private:
    // The page and every window in it marked invalid, then painted now.
    static void PaintWhole(HWND page) {
        InvalidateRect(page, nullptr, TRUE);
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            InvalidateRect(child, nullptr, TRUE);
        UpdateWindow(page);
    }
    bool Next() {
        if (!sheet_ || !IsWindow(sheet_)) return false;
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
        switch (step_) {
            case 0: {
                const LRESULT index = SendMessageW(sheet_, PSM_IDTOINDEX, 0, kPresetsPage);
                if (index < 0 || !SendMessageW(sheet_, PSM_SETCURSEL, static_cast<WPARAM>(index), 0)) step_ = 2;
                else step_ = 1;
                return true;
            }
            case 1:
                tiles_ = static_cast<int>(SendMessageW(GetDlgItem(page, 2001), LB_GETCOUNT, 0, 0));
                PaintWhole(page);
                PaintWhole(page);
                ms_ = zunt::bench::Milliseconds([&] {
                    for (int n = 0; n < kPaintsPerSheet; ++n) PaintWhole(page);
                }) / kPaintsPerSheet;
                step_ = 3;
                [[fallthrough]];
            default:
                SendMessageW(sheet_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                return true;
        }
    }

    HWND sheet_ = nullptr;
    int step_ = 0;
    int tiles_ = -1;
    double ms_ = 0;
};

// Milliseconds of one whole paint of the presets page in a sheet of `printer`, whose list
// must show `tiles` presets.
double PaintPresetsPage(const std::u16string& printer, int tiles) {
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr)) std::exit(1);
    const LONG size = DocumentPropertiesW(nullptr, handle, const_cast<LPWSTR>(printer.c_str()), nullptr, nullptr, 0);
    if (size <= 0) std::exit(1);
    std::vector<BYTE> devmode(static_cast<std::size_t>(size));
    PaintRun run;
    ZuntUserSetModalHook(PaintRun::OnModal, &run);
    ZuntUserSetIdleHandler(PaintRun::OnIdle, &run, 0);
    const LONG answer = DocumentPropertiesW(nullptr, handle, const_cast<LPWSTR>(printer.c_str()),
                                            reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                            DM_IN_PROMPT | DM_OUT_BUFFER);
    ZuntUserSetIdleHandler(nullptr, nullptr, 0);
    ZuntUserSetModalHook(nullptr, nullptr);
    ClosePrinter(handle);
    if (!run.Painted()) {
        std::fprintf(stderr, "bench_preset_tiles: the presets page was not painted (the sheet answered %d, error %u)\n",
                     static_cast<int>(answer), static_cast<unsigned>(GetLastError()));
        std::exit(1);
    }
    if (run.Tiles() != tiles) {
        std::fprintf(stderr, "bench_preset_tiles: the presets page shows %d presets, not %d\n", run.Tiles(), tiles);
        std::exit(1);
    }
    return run.Milliseconds();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (!getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ZUNT_BENCH_MODULE_DIR, 1);
    zunt::bench::MakeBenchMachine("preset-tiles");
    const std::u16string sixteen = InstallWithPresets("ZUNT Sixteen presets", 16);
    const std::u16string one = InstallWithPresets("ZUNT One preset", 1);
    // The sides in turn in each round; only the paints are timed, not the sheets' opening.
    std::vector<double> many, single;
    for (int round = 0; round < rounds; ++round) {
        many.push_back(PaintPresetsPage(sixteen, 16));
        single.push_back(PaintPresetsPage(one, 1));
    }
    const double a = zunt::bench::Median(many), b = zunt::bench::Median(single);
    std::printf("The presets page painted whole in its sheet, medians of %d rounds of %d paints\n", rounds,
                kPaintsPerSheet);
    std::printf("  16 stored presets: %.3f ms a paint; one: %.3f ms\n", a, b);
    std::printf("%-58s %7.2fx\n", "page 1001 painted: 16 stored presets vs one", a / b);
    return 0;
}
