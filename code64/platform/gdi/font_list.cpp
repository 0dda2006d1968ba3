// The font families of the machine: the setting `fonts` lists them, separated by ';', each
// a face name, optionally followed by ":raster" for a raster font (TrueType otherwise).
// A vertical face is listed with its at sign ("@MS Gothic").
#include "base/errors.h"
#include "base/machine.h"
#include "gdi/wingdi.h"
#include "strings/strings.h"

#include <string>
#include <vector>

namespace {

// What a fresh machine holds: the faces Windows installs that printing applications ask for.
constexpr char kDefaultFonts[] =
    "Arial;Arial Black;Courier New;Times New Roman;Tahoma;Verdana;Georgia;Segoe UI;MS Gothic;@MS Gothic;"
    "MS Mincho;@MS Mincho;Modern:raster;Courier:raster";

struct Family {
    std::u16string face;
    bool trueType;
};

std::vector<Family> MachineFonts() {
    const std::string list = zunt::win::MachineSetting("fonts", kDefaultFonts);
    std::vector<Family> fonts;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        start = end + 1;
        bool trueType = true;
        if (const auto colon = entry.rfind(":raster"); colon != std::string::npos && colon + 7 == entry.size()) {
            trueType = false;
            entry.resize(colon);
        }
        if (entry.empty() || entry.size() >= LF_FACESIZE) continue;
        fonts.push_back({std::u16string(entry.begin(), entry.end()), trueType});
    }
    return fonts;
}

}  // namespace

WINAPI_EXPORT int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM param) {
    if (!dc || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int last = 1;
    for (const Family& font : MachineFonts()) {
        if (family && lstrcmpiW(family, font.face.c_str()) != 0) continue;
        LOGFONTW lf{};
        lf.lfHeight = 16;
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        font.face.copy(lf.lfFaceName, LF_FACESIZE - 1);
        TEXTMETRICW tm{};
        tm.tmHeight = 16;
        tm.tmWeight = 400;
        tm.tmPitchAndFamily = font.trueType ? 0x04 : 0;
        last = proc(&lf, &tm, font.trueType ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, param);
        if (last == 0) break;
    }
    return last;
}
