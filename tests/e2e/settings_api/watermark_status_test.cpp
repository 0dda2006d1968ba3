// Status 16, the watermark definition: a set checks the record, keeps the watermark as the
// working stamp 256 of the settings INI and leaves the handle's own watermark as it was;
// a get reads the working stamp back in the record's layout.
#include "settings_api_fixture.h"

namespace zunt::e2e {
namespace {

// Sends watermark records through status 16 and checks the outcome from two sides: read back
// through the interface, and read directly from the settings INI. The Text helper supplies a
// record that the driver accepts as it stands, so a test changes only the fields it is about.
// Accepted records go through set, store and get. Refused ones must give their error code and
// leave the stores alone. Each test opens its own handle and disables it at the end, while the
// working stamp lives in the INI and not in the handle.
class WatermarkStatusTest : public SettingsApiTest {
 protected:
    // Every field has to stay acceptable, because the refusal cases blame their single edit for
    // the error. The fields are tied together: the angle of 45 is allowed only because the
    // position is 64. Fields not named here, such as the path and the tile fields, start as zero.
    static StatusWatermarkRecord Text(const char* text = "CONFIDENTIAL") {
        StatusWatermarkRecord r{};
        r.version = 3;
        r.kind = kZuntDrvWatermarkText;
        r.position = 64;
        r.pages = 1;
        r.effect = 1;
        r.colour = 1;
        r.density = 50;
        r.size = 72;
        r.angle = 45;
        std::strcpy(r.text, text);
        std::strcpy(r.fontName, "Arial");
        return r;
    }
    // Reads the INI without going through the driver, so a value found here has really been
    // written out.
    static std::u16string Stamp(const char16_t* key) { return ReadIni(SettingsIni().c_str(), u"Stamp256us", key); }
    // A bitmap file as a picture program writes it: a 40-byte info header after the file header.
    static void WriteBitmap(const char16_t* path) {
        // The 58 bytes are a 14-byte file header, the 40-byte info header and one pixel: 14 + 40 =
        // 54 is where the pixels start, and one 24-bit pixel takes 3 bytes, padded to a row of 4.
        // Each header number fits in its low byte, so setting single bytes of the zeroed array is
        // enough.
        std::uint8_t bmp[58] = {'B', 'M', 58};
        bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
        HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // A failed assertion leaves only this helper, which must therefore return void; the
        // calling test carries on without the file.
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, bmp, sizeof bmp, &written, nullptr);
        CloseHandle(f);
    }
};

TEST_F(WatermarkStatusTest, TextWatermarkBecomesTheWorkingStampAndIsChosenBy17) {
    ZuntDrvHandle h = Open();
    StatusWatermarkSelectRecord before{};
    // Taken before the set, as the reference that shows status 16 does not move the selection held
    // by status 17.
    ASSERT_EQ(api_.GetStatus(h, 17, &before, 0), 32);
    StatusWatermarkRecord r = Text();
    std::vector<std::uint8_t> changed(64, 0);
    ASSERT_EQ(api_.SetStatus(h, 16, &r, changed.data(), 0), 0) << api_.GetLastError(h);
    // Stored at once, where another program finds it.
    EXPECT_EQ(Stamp(u"wdmWmChar"), u"CONFIDENTIAL");
    EXPECT_EQ(Stamp(u"wdmWmFontName"), u"Arial");
    EXPECT_EQ(Stamp(u"wdmWmAngle"), u"45");
    // The handle's watermark choice stays.
    StatusWatermarkSelectRecord after{};
    ASSERT_EQ(api_.GetStatus(h, 17, &after, 0), 32);
    EXPECT_EQ(after.watermark, before.watermark);
    EXPECT_EQ(after.switchOn, before.switchOn);

    StatusWatermarkRecord got{};
    // Version 0 asks for the driver's own layout, which is why the record comes back marked
    // version 3 and 420 bytes long.
    ASSERT_EQ(api_.GetStatus(h, 16, &got, 0), 420);
    EXPECT_EQ(got.version, 3u);
    EXPECT_EQ(got.kind, 1u);
    EXPECT_EQ(got.position, 64u);
    EXPECT_EQ(got.size, 72u);
    EXPECT_EQ(got.angle, 45u);
    EXPECT_EQ(got.colour, 1u);
    EXPECT_EQ(got.density, 50u);
    EXPECT_STREQ(got.text, "CONFIDENTIAL");
    EXPECT_STREQ(got.fontName, "Arial");
    EXPECT_STREQ(got.path, "");

    // Status 17 with 256 chooses the new watermark.
    StatusWatermarkSelectRecord working{1, 256, {}, 1};
    ASSERT_EQ(api_.SetStatus(h, 17, &working, nullptr, 0), 0) << api_.GetLastError(h);
    ASSERT_EQ(api_.GetStatus(h, 17, &after, 0), 32);
    EXPECT_EQ(after.watermark, 256u);
    api_.Disable(h);
}

TEST_F(WatermarkStatusTest, ImageAndPrinterStamp) {
    // The file must exist before the set, which opens the way only to a real bitmap and answers
    // others with the file-refused code.
    WriteBitmap(u"C:\\_zunt\\logo.bmp");
    // The value 1 is function bit 0. The image does not need it, but the printer stamp further
    // down does: kind 128 is refused without it.
    SetModelValue(u"ZUNTAPIFunc1", u"1");
    ZuntDrvHandle h = Open();
    StatusWatermarkRecord image{};
    image.version = 2;
    image.kind = kZuntDrvWatermarkImage;
    image.position = 1;
    image.size = 150;
    std::strcpy(image.path, "C:\\_zunt\\logo.bmp");
    ASSERT_EQ(api_.SetStatus(h, 16, &image, nullptr, 0), 0) << api_.GetLastError(h);
    StatusWatermarkRecord got{};
    // The last argument picks the layout, not the record's own version field, which is still 0
    // here: version 2 answers 412 bytes.
    ASSERT_EQ(api_.GetStatus(h, 16, &got, 2), 412);
    EXPECT_EQ(got.kind, 2u);
    EXPECT_EQ(got.size, 150u);
    EXPECT_STREQ(got.path, "C:\\_zunt\\logo.bmp");
    EXPECT_STREQ(got.text, "");

    // A printer stamp with a text: the tile fields travel with it.
    StatusWatermarkRecord stamp = Text("COPY");
    stamp.version = 2;
    stamp.kind = kZuntDrvWatermarkPrinterStamp;
    stamp.colour = 4;
    stamp.angle = 0;
    stamp.linePitch = 120;
    stamp.tilePattern = 3;
    stamp.tileColour = 2;
    stamp.tileDensity = 40;
    stamp.tileFlags = 1;
    stamp.secretPattern = 5;
    // For a printer stamp the path field carries a plain name, which is accepted without the
    // folder that an image path needs.
    std::strcpy(stamp.path, "STAMP-A");
    ASSERT_EQ(api_.SetStatus(h, 16, &stamp, nullptr, 0), 0) << api_.GetLastError(h);
    // Cleared so that values left from the image, its path above all, cannot satisfy the checks
    // below.
    got = {};
    ASSERT_EQ(api_.GetStatus(h, 16, &got, 2), 412);
    EXPECT_EQ(got.kind, 128u);
    EXPECT_STREQ(got.text, "COPY");
    EXPECT_STREQ(got.path, "STAMP-A");
    EXPECT_EQ(got.linePitch, 120u);
    EXPECT_EQ(got.tileColour, 2u);
    EXPECT_EQ(got.tileFlags, 1u);
    EXPECT_EQ(got.secretPattern, 5u);
    // A printer stamp cannot be read in the first layout.
    EXPECT_EQ(api_.GetStatus(h, 16, &got, 1), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    api_.Disable(h);
}

TEST_F(WatermarkStatusTest, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(StatusWatermarkRecord&)> edit;
        std::int32_t code;
    } cases[] = {
        {"a kind the printer does not know", [](auto& r) { r.kind = 5; }, kZuntDrvErrorRefused},
        {"an angle at a position other than 0 and 64", [](auto& r) { r.position = 1; }, kZuntDrvErrorRefused},
        {"a text watermark without a text", [](auto& r) { r.text[0] = 0; }, kZuntDrvErrorRefused},
        {"a text without its terminator", [](auto& r) { std::memset(r.text, 'A', sizeof r.text); },
         kZuntDrvErrorRefused},
        {"a font name without its terminator", [](auto& r) { std::memset(r.fontName, 'B', sizeof r.fontName); },
         kZuntDrvErrorRefused},
        {"a font that is not installed", [](auto& r) { std::strcpy(r.fontName, "No Such Face"); },
         kZuntDrvErrorFontMissing},
        {"a font size below 6 points", [](auto& r) { r.size = 5; }, kZuntDrvErrorRefused},
        {"a density above 100", [](auto& r) { r.density = 101; }, kZuntDrvErrorRefused},
        {"a colour past the table", [](auto& r) { r.colour = 9; }, kZuntDrvErrorRefused},
        {"an angle of 360", [](auto& r) { r.angle = 360; }, kZuntDrvErrorRefused},
        {"pages other than 0 and 1", [](auto& r) { r.pages = 2; }, kZuntDrvErrorRefused},
        {"an image path without a folder",
         [](auto& r) { r.kind = 2, r.size = 100, std::strcpy(r.path, "logo.bmp"); }, kZuntDrvErrorFileRefused},
        {"an image that is not a bitmap",
         [](auto& r) { r.kind = 2, r.size = 100, std::strcpy(r.path, "C:\\_zunt\\zuntuser.ini"); },
         kZuntDrvErrorFileRefused},
        {"an overlay of another extension",
         [](auto& r) { r.kind = 3, std::strcpy(r.path, "C:\\_zunt\\zuntuser.ini"); }, kZuntDrvErrorFileRefused},
        {"a printer stamp without function bit 0", [](auto& r) { r.kind = 128, r.colour = 0, r.angle = 0; },
         kZuntDrvErrorRefused},
        {"a printer stamp in a version 1 record",
         [](auto& r) { r.version = 1, r.kind = 128, r.colour = 0, r.angle = 0; }, kZuntDrvErrorRefused},
    };
    ZuntDrvHandle h = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case keeps one edit from leaking into the next.
        StatusWatermarkRecord r = Text();
        c.edit(r);
        ExpectRefusedSet(h, 16, &r, c.code);
    }
    api_.Disable(h);
    // Interface version 2 knows no record past version 1 (and keeps no error codes).
    h = Open(2);
    StatusWatermarkRecord r = Text();
    r.version = 2;
    // With no error code to compare at this interface version, the stores before and after are the
    // evidence that the set did nothing.
    const auto stores = Stores();
    EXPECT_EQ(api_.SetStatus(h, 16, &r, nullptr, 0), -1);
    EXPECT_TRUE(Stores() == stores);
    api_.Disable(h);
}

TEST_F(WatermarkStatusTest, GetsWithoutWorkingStampOrPastTheirAnswer) {
    ZuntDrvHandle h = Open();
    // A version-0 get fills the driver's layout and nothing past its answer.
    std::vector<std::uint8_t> buffer(600, 0xAB);
    ASSERT_EQ(api_.GetStatus(h, 16, buffer.data(), 0), 420);
    // 600 - 420 = 180 filler bytes must survive; a write beyond the answer would lower the count.
    EXPECT_EQ(std::count(buffer.begin() + 420, buffer.end(), 0xAB), 180);
    std::fill(buffer.begin(), buffer.end(), 0xAB);
    ASSERT_EQ(api_.GetStatus(h, 16, buffer.data(), 1), 372);
    EXPECT_EQ(std::count(buffer.begin() + 372, buffer.end(), 0xAB), 600 - 372);
    // Without a record the get only reports the length of the layout asked for.
    EXPECT_EQ(api_.GetStatus(h, 16, nullptr, 2), 412);
    // Another program removes the working stamp.
    WritePrivateProfileStringW(u"Stamp256us", nullptr, nullptr, SettingsIni().c_str());
    StatusWatermarkRecord r{};
    // The handle stays open while the section is deleted, so this failure shows that the get goes
    // to the INI each time. Opening a new handle first would spoil the check, since enabling makes
    // stamp 256 again when it is absent.
    EXPECT_EQ(api_.GetStatus(h, 16, &r, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNoWorkingStamp);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e
