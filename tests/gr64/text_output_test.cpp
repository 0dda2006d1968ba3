// Text of the sample printer through the harness, read back: font records and text
// methods, character strings and characters, outline glyphs, glyph bitmaps with the
// printer's glyph cache, and the device-font hooks.
#include "entry/pdev.h"
#include "job_fixture.h"

#include "engine/engine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using harness::Operation;
using Items = std::vector<std::pair<std::uint16_t, std::uint64_t>>;

const Items kCharacterMode = {{ITM_zdmQualityFuncTextBitmapSupport, 1}, {ITM_zdmQualityFuncTextBitmap, 0}};
const Items kGlyphBitmapMode = {{ITM_zdmQualityFuncTextBitmapSupport, 0}, {ITM_zdmHiddenFunc26, 1}};

Items With(Items base, const Items& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

Operation TextOp(std::u16string text, LONG x = 200, LONG y = 300, double em = 40) {
  Operation op;
  op.kind = Operation::Kind::Text;
  op.text = std::move(text);
  op.rect = {x, y, 0, 0};
  op.emPixels = em;
  op.color = {0, 0, 0};
  return op;
}

std::vector<std::uint8_t> Opcodes(const std::vector<zuntdecode::Record>& records) {
  std::vector<std::uint8_t> out;
  for (const auto& r : records) out.push_back(r.opcode);
  return out;
}
long Count(const std::vector<zuntdecode::Record>& records, std::uint8_t opcode) {
  return std::count_if(records.begin(), records.end(), [&](const auto& r) { return r.opcode == opcode; });
}
std::vector<zuntdecode::Record> Only(const std::vector<zuntdecode::Record>& records, std::uint8_t opcode) {
  std::vector<zuntdecode::Record> out;
  for (const auto& r : records)
    if (r.opcode == opcode) out.push_back(r);
  return out;
}
std::int32_t I32(const zuntdecode::Record& r, std::size_t at) {
  return static_cast<std::int32_t>(r.bytes[at] | r.bytes[at + 1] << 8 | r.bytes[at + 2] << 16 |
                                   static_cast<std::uint32_t>(r.bytes[at + 3]) << 24);
}
std::int16_t I16(const zuntdecode::Record& r, std::size_t at) {
  return static_cast<std::int16_t>(r.bytes[at] | r.bytes[at + 1] << 8);
}
std::uint16_t FontFlags(const zuntdecode::Record& r) { return static_cast<std::uint16_t>(I16(r, 4)); }
std::string FaceOf(const zuntdecode::Record& r) {
  return reinterpret_cast<const char*>(r.bytes.data() + (r.opcode == 0x56 ? 32 : 24));
}
// The method a font record names.
int MethodOf(const zuntdecode::Record& r) {
  if (r.opcode == 0x56) return 5;
  return (FontFlags(r) & 0x0200) ? 4 : (FontFlags(r) & 0x0008) ? 2 : 0;
}

class TextOutputTest : public JobTest {
 protected:
  // The drawn records of each page (begin-page and end-page left out).
  std::vector<std::vector<zuntdecode::Record>> Print(const std::vector<harness::Page>& pages, const Items& items) {
    record_ = DefaultRecordWith(items);
    if (!StartJob(u"Text", reinterpret_cast<DEVMODEW*>(record_.data()))) return {};
    EXPECT_FALSE(dc_->Raster());
    played_.clear();
    for (const auto& page : pages) played_.push_back(Play(page) != FALSE);
    zuntdecode::Options keep;
    keep.keepRecordBytes = true;
    const auto decoded = EndJob(keep);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    dump_ = decoded.dump;
    std::vector<std::vector<zuntdecode::Record>> out;
    for (const auto& page : decoded.pages) out.emplace_back(page.records.begin() + 1, page.records.end() - 1);
    return out;
  }
  std::vector<zuntdecode::Record> PrintOne(const std::vector<Operation>& ops, const Items& items) {
    auto pages = Print({harness::Page{ops}}, items);
    return pages.empty() ? std::vector<zuntdecode::Record>{} : pages[0];
  }
  std::vector<BYTE> record_;
  std::vector<bool> played_;
  std::string dump_;
};

TEST_F(TextOutputTest, OneFontRecordPerFontAndTextKindOnAPage) {
  Operation glyphIndex = TextOp(u"\x0024\x0025");  // glyph indices of DejaVu Sans
  glyphIndex.textOptions.glyphIndex = true;
  const auto pages = Print({harness::Page{{TextOp(u"Hello"), TextOp(u"again", 200, 400)}},
                            harness::Page{{TextOp(u"Next"), glyphIndex, TextOp(u"back")}}},
                           kCharacterMode);
  ASSERT_EQ(pages.size(), 2u) << dump_;
  EXPECT_EQ(Count(pages[0], 0x50), 1) << dump_;
  EXPECT_EQ(Count(pages[0], 0x52), 2) << dump_;
  // The new page, then Unicode, glyph-index and Unicode text again: a record each time.
  const auto fonts = Only(pages[1], 0x50);
  ASSERT_EQ(fonts.size(), 3u) << dump_;
  EXPECT_EQ(MethodOf(fonts[0]), 2);
  EXPECT_EQ(MethodOf(fonts[1]), 4);  // glyph-index text goes as outlines
  EXPECT_EQ(FontFlags(fonts[1]) & 0x0010, 0x0010);
  EXPECT_EQ(MethodOf(fonts[2]), 2);
  EXPECT_EQ(FaceOf(fonts[0]), "DejaVu Sans");
}

// In glyph-bitmap mode too, each change between Unicode and glyph-index text sends the
// font again.
TEST_F(TextOutputTest, UnicodeAndGlyphIndexTextInTurnSendTheFontEachTime) {
  Operation glyphIndex = TextOp(u"\x0024\x0025", 200, 400);
  glyphIndex.textOptions.glyphIndex = true;
  const auto records = PrintOne({TextOp(u"AB"), glyphIndex, TextOp(u"AB", 200, 500), glyphIndex}, kGlyphBitmapMode);
  const auto fonts = Only(records, 0x56);
  ASSERT_EQ(fonts.size(), 4u) << dump_;
  // The glyphs of each kind are their own in the printer's cache: the glyph indices are
  // downloaded on their first use, the Unicode glyphs once.
  EXPECT_EQ(Count(records, 0x54), 4) << dump_;
  EXPECT_EQ(Count(records, 0x55), 4) << dump_;
}

TEST_F(TextOutputTest, TheTextMethodByRightsNamesAndWindowsVersion) {
  struct Case {
    const char* what;
    std::u16string family;
    int fsType;
    bool mirrored;
    bool privateField;
    const char* version;
    int method;
    std::string face;  // the face the record names ("" as the family)
  };
  const Case cases[] = {
      {"print embedding", u"Plain", 4, false, false, "10.0.19045", 4, ""},
      {"editable embedding on 6", u"Plain", 8, false, false, "10.0.19045", 2, ""},
      {"editable embedding on 5", u"Plain", 8, false, false, "5.1.2600", 4, ""},
      {"mirrored", u"Plain", 0, true, false, "10.0.19045", 4, ""},
      {"EUDC despite rights", u"EUDC", 4, false, false, "10.0.19045", 2, ""},
      {"EUDC despite a mirror", u"EUDC", 0, true, false, "10.0.19045", 2, ""},
      {"EUDC with private characters", u"EUDC", 0, false, true, "10.0.19045", 4, "EUDC_"},
      {"digits on 6", u"12345", 0, false, false, "6.1.7601", 4, ""},
      {"digits on 5", u"12345", 0, false, false, "5.1.2600", 2, ""},
      {"a temporary font", u"font.tmp", 0, false, false, "5.1.2600", 4, ""},
      {"three underscores on 6", u"a___b", 0, false, false, "10.0.19045", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ZuntMachineSetSetting("version", c.version));
    Operation op = TextOp(u"Ab");
    op.font.family = op.font.face = c.family;
    op.font.fsType = c.fsType;
    op.font.mirrored = c.mirrored;
    const auto records =
        PrintOne({op, op}, With(kCharacterMode, {{ITM_zdmHiddenFunc15, c.privateField ? 1u : 0u}}));
    const auto fonts = Only(records, 0x50);
    ASSERT_FALSE(fonts.empty()) << dump_;
    EXPECT_EQ(MethodOf(fonts[0]), c.method) << dump_;
    const std::string family(c.family.begin(), c.family.end());
    if (c.face.empty()) {
      EXPECT_EQ(FaceOf(fonts[0]), family);
      EXPECT_EQ(fonts.size(), 1u);
    } else {
      // "_" and the font's unique id in hexadecimal; a record with every call.
      EXPECT_EQ(FaceOf(fonts[0]).rfind(c.face, 0), 0u) << FaceOf(fonts[0]);
      EXPECT_GT(FaceOf(fonts[0]).size(), c.face.size());
      EXPECT_EQ(fonts.size(), 2u);
    }
    // Outlines in method 4; characters or strings without outlines in method 2 (a mirror
    // turns the baseline by 180 degrees, which goes character by character).
    long outlines = 0, plain = 0;
    for (const auto& r : records) (r.opcode == 0x51 && r.bytes[2] == 1 ? outlines : plain) += r.opcode == 0x51 || r.opcode == 0x52;
    EXPECT_EQ(outlines, c.method == 4 ? 4 : 0) << dump_;
    EXPECT_EQ(plain > 0, c.method == 2) << dump_;
  }
}

TEST_F(TextOutputTest, ResidentJapaneseFamiliesGoAsCharactersInGlyphBitmapMode) {
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  struct Case {
    std::u16string face;
    int method;
  };
  for (const Case& c : {Case{u"明朝", 2}, {u"ｺﾞｼｯｸ", 2}, {u"@明朝", 2}, {u"@ｺﾞｼｯｸ", 2}, {u"ＭＳ 明朝", 5},
                        {u"明朝体", 5}}) {
    Operation op = TextOp(u"Ab");
    op.font.face = c.face;
    const auto records = PrintOne({op}, kGlyphBitmapMode);
    const auto font = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.opcode == 0x50 || r.opcode == 0x56; });
    ASSERT_NE(font, records.end()) << dump_;
    EXPECT_EQ(MethodOf(*font), c.method) << dump_;
  }
}

TEST_F(TextOutputTest, StateOpaqueBackgroundUnderlinesAndMix) {
  Operation op = TextOp(u"Hi");
  op.opaque = RECTL{190, 250, 300, 320};
  op.fillColor = {255, 255, 0};
  op.extra = {{200, 305, 260, 308}, {200, 290, 260, 292}};
  op.mix = R2_BLACK;
  Operation empty = TextOp(u"Hi", 400, 300);
  empty.opaque = RECTL{390, 250, 390, 320};  // no width: no background
  const auto records = PrintOne({op, empty}, kCharacterMode);
  const auto rects = Only(records, 0x10);
  ASSERT_GE(rects.size(), 3u) << dump_;
  EXPECT_EQ(I32(rects[0], 8), 190);
  EXPECT_EQ(I32(rects[1], 12), 305);
  EXPECT_EQ(I32(rects[2], 12), 290);
  EXPECT_EQ(Count(records, 0x10), 3) << dump_;
  EXPECT_NE(dump_.find("rop 0xFF"), std::string::npos) << dump_;  // R2_BLACK
  EXPECT_NE(dump_.find("color fg #FFFF00"), std::string::npos) << dump_;
}

TEST_F(TextOutputTest, SuppressedDrawingSendsNothing) {
  const auto records = PrintOne({TextOp(u"Hidden")}, With(kCharacterMode, {{ITM_zdmHiddenFunc18, 1}}));
  ASSERT_EQ(played_, std::vector<bool>{true});
  EXPECT_TRUE(records.empty()) << dump_;
}

// Suppressed text succeeds even once the output has failed: the switch is asked first.
// The job's output is marked failed by hand between pages (a failed page would end GDI's
// page before any text), and GDI's text call is made as GDI makes it.
TEST_F(TextOutputTest, SuppressedDrawingAnswersBeforeAFailedOutput) {
  auto font = engine::Font::Open("DejaVuSans.ttf", 40);
  ASSERT_TRUE(font);
  auto text = engine::Text::Create(*font, u"Hidden", {200, 300}, engine::Text::Options{});
  auto brush = engine::Brush::Solid(0);
  for (bool suppressed : {true, false}) {
    SCOPED_TRACE(suppressed ? "suppressed" : "drawn");
    record_ = DefaultRecordWith(With(kCharacterMode, {{ITM_zdmHiddenFunc18, suppressed ? 1u : 0u}}));
    ASSERT_TRUE(StartJob(u"Text", reinterpret_cast<DEVMODEW*>(record_.data())));
    ASSERT_TRUE(Play(harness::Page{}));
    SURFOBJ* so = EngLockSurface(dc_->Surface());
    ASSERT_NE(so, nullptr);
    brush->SetTarget(so);
    auto* pdev = reinterpret_cast<Pdev*>(dc_->Pdev());
    pdev->flags |= PDEV_OUTPUT_FAILED;
    auto textOut = reinterpret_cast<PFN_DrvTextOut>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvTextOut)));
    POINTL origin{0, 0};
    EXPECT_EQ(textOut(so, text->Get(), font->Get(), nullptr, nullptr, nullptr, brush->Get(), nullptr, &origin,
                      R2_COPYPEN | (R2_NOP << 8)),
              suppressed ? TRUE : FALSE);
    pdev->flags &= ~PDEV_OUTPUT_FAILED;
    EngUnlockSurface(so);
    EndJob();
  }
}

// The job's text mode: a settings block in the job (an outside application's block, set
// here on the PDEV by hand since the sample never sends one) turns glyph-bitmap mode into
// character mode and sends a face with a temporary mark as outlines. Items 166 and 167 do
// not choose glyph bitmaps on the sample: the merge takes item 166 from the description,
// which offers no text-bitmap option, so item 375 decides.
TEST_F(TextOutputTest, TheJobsTextModeFollowsTheSettingsBlockAndTheTextBitmapItems) {
  Operation temporary = TextOp(u"Ab", 200, 400);
  temporary.font.family = u"Plain";
  temporary.font.face = u"Plain.tmp";
  struct Case {
    const char* what;
    Items items;
    bool settingsBlock;
    int plainMethod, temporaryMethod;
  };
  const Case cases[] = {
      {"glyph bitmaps", kGlyphBitmapMode, false, 5, 5},
      {"glyph bitmaps under a settings block", kGlyphBitmapMode, true, 2, 4},
      {"characters", kCharacterMode, false, 2, 2},
      {"characters under a settings block", kCharacterMode, true, 2, 4},
      {"items 166 and 167 set", {{ITM_zdmQualityFuncTextBitmapSupport, 1}, {ITM_zdmQualityFuncTextBitmap, 1}}, false,
       2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record_ = DefaultRecordWith(c.items);
    ASSERT_TRUE(StartJob(u"Text", reinterpret_cast<DEVMODEW*>(record_.data())));
    auto* pdev = reinterpret_cast<Pdev*>(dc_->Pdev());
    pdev->settingsBlock = c.settingsBlock ? 1 : 0;
    EXPECT_TRUE(Play(harness::Page{{TextOp(u"Ab"), temporary}}));
    zuntdecode::Options keep;
    keep.keepRecordBytes = true;
    const auto decoded = EndJob(keep);
    ASSERT_TRUE(decoded.ok()) << decoded.dump;
    ASSERT_EQ(decoded.pages.size(), 1u);
    std::vector<int> methods;
    for (const auto& r : decoded.pages[0].records)
      if (r.opcode == 0x50 || r.opcode == 0x56) methods.push_back(MethodOf(r));
    EXPECT_EQ(methods, (std::vector<int>{c.plainMethod, c.temporaryMethod})) << decoded.dump;
  }
}

// Character text: strings where the glyphs keep one baseline and steps fit 16 bits,
// characters elsewhere, with their cells above the baseline along the turned up axis.
TEST_F(TextOutputTest, CharacterStringsAndCharacters) {
  Operation fixed = TextOp(u"ABC");
  fixed.textOptions = {};
  fixed.textOptions.charInc = 30;
  Operation reversed = fixed;
  reversed.textOptions.reversed = true;
  Operation raised = TextOp(u"ABC");
  raised.textOptions.at = {{0, 0}, {30, -1}, {60, 0}};
  Operation far = TextOp(u"AB", 100, 300);
  far.textOptions.at = {{0, 0}, {65536, 0}};
  Operation turned = TextOp(u"AB");
  turned.font.rotation = 90;
  turned.textOptions.at = {{0, 0}, {0, -40}};
  struct Case {
    const char* what;
    Operation op;
    long strings, characters;
  };
  for (const Case& c : {Case{"fixed", fixed, 1, 0}, {"reversed", reversed, 1, 0}, {"proportional", TextOp(u"ABC"), 1, 0},
                        {"raised", raised, 0, 3}, {"far", far, 0, 2}, {"turned", turned, 0, 2}}) {
    SCOPED_TRACE(c.what);
    const auto records = PrintOne({c.op}, kCharacterMode);
    EXPECT_EQ(Count(records, 0x52), c.strings) << dump_;
    EXPECT_EQ(Count(records, 0x51), c.characters) << dump_;
    const auto strings = Only(records, 0x52);
    if (c.what == std::string("fixed") || c.what == std::string("reversed")) {
      ASSERT_EQ(strings.size(), 1u);
      EXPECT_EQ(strings[0].bytes[2], 0);  // one shared advance
      EXPECT_EQ(I16(strings[0], 36), c.op.textOptions.reversed ? -30 : 30);
      EXPECT_EQ(I32(strings[0], 24), I32(strings[0], 8));   // at the background's left
      EXPECT_EQ(I32(strings[0], 28), I32(strings[0], 12));  // and top
    }
    if (c.what == std::string("turned")) {
      // Escapement 90: the cell point is the position moved left by the ascent.
      const auto fonts = Only(records, 0x50);
      ASSERT_EQ(fonts.size(), 1u);
      EXPECT_EQ(I16(fonts[0], 8), 90);
      const auto chars = Only(records, 0x51);
      const std::int32_t ascent = 200 - I32(chars[0], 24);
      EXPECT_GT(ascent, 30);
      EXPECT_EQ(I32(chars[0], 28), 300);
      EXPECT_EQ(I32(chars[1], 24), 200 - ascent);
      EXPECT_EQ(I32(chars[1], 28), 260);
    }
  }
}

TEST_F(TextOutputTest, EscapementOfTurnedAndPosterSizedFonts) {
  struct Case {
    double em, rotation;
    int escapement;
  };
  // An em of 8 × 2,048 pixels: the baseline's 16-bit direction would wrap without halving.
  for (const Case& c : {Case{16384, 0, 0}, {40, 30, 30}, {40, 330, 330}, {16384, 30, 30}}) {
    Operation op = TextOp(u"-", 100, 20000, c.em);
    op.font.rotation = c.rotation;
    const auto fonts = Only(PrintOne({op}, kCharacterMode), 0x50);
    ASSERT_EQ(fonts.size(), 1u) << dump_;
    EXPECT_EQ(I16(fonts[0], 8), c.escapement) << c.em << " " << c.rotation;
    if (c.em > 10000 && c.rotation == 0) {
      EXPECT_EQ(I16(fonts[0], 12), 16384);  // cell height
    }
  }
}

// Outline glyphs: one 0x51 with path data per glyph with ink; a glyph the engine cannot
// deliver fails the call. A fixed pitch places glyph i at glyph 0 + i × ulCharInc over
// batches.
TEST_F(TextOutputTest, OutlineGlyphs) {
  Operation op = TextOp(u"IIIIIII");
  op.font.fsType = 4;
  op.textOptions = {};
  op.textOptions.charInc = 25;
  op.textOptions.batch = 3;
  Operation failing = TextOp(u"AB", 200, 500);
  failing.font.fsType = 4;
  failing.failGlyphs = {36};  // 'A' in DejaVu Sans
  const auto records = PrintOne({op, failing}, kCharacterMode);
  EXPECT_EQ(played_, std::vector<bool>{false});
  const auto chars = Only(records, 0x51);
  ASSERT_EQ(chars.size(), 7u) << dump_;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    EXPECT_EQ(chars[i].bytes[2], 1);
    EXPECT_EQ(I32(chars[i], 8) - I32(chars[0], 8), static_cast<std::int32_t>(25 * i)) << i;
    EXPECT_EQ(I32(chars[i], 24), I32(chars[i], 8));
  }
}

// Glyph bitmaps in the string path: downloads once a page, then items only.
TEST_F(TextOutputTest, GlyphStringsDownloadOncePerPage) {
  const auto pages = Print({harness::Page{{TextOp(u"ABA"), TextOp(u"ABA", 200, 400)}}, harness::Page{{TextOp(u"A")}}},
                           kGlyphBitmapMode);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Opcodes(pages[0]), (std::vector<std::uint8_t>{0x40, 0x30, 0x32, 0x31, 0x56, 0x54, 0x54, 0x55, 0x55}))
      << dump_;
  const auto strings = Only(pages[0], 0x55);
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(I16(strings[0], 32), 3);
  EXPECT_EQ(strings[0].bytes[2], 8);
  // The next page flushed the cache: its glyphs are downloaded again.
  EXPECT_EQ(Count(pages[1], 0x54), 1) << dump_;
  EXPECT_EQ(Count(pages[1], 0x56), 1) << dump_;
}

// Per-glyph bitmaps (turned text): a reference of 64 bytes on the second use; records
// with bitmaps keep the plain flags after a hit. "EUDC" and mirrored text never use the
// cache.
TEST_F(TextOutputTest, GlyphBitmapsOneByOne) {
  Operation turned = TextOp(u"AAB");
  turned.font.rotation = 30;
  Operation eudc = TextOp(u"AA", 200, 500);
  eudc.font.family = u"EUDC";
  Operation mirrored = TextOp(u"AA", 200, 600);
  mirrored.font.mirrored = true;
  const auto records = PrintOne({turned, eudc, mirrored}, kGlyphBitmapMode);
  const auto kept = Only(records, 0x53);
  ASSERT_EQ(kept.size(), 3u) << dump_;
  EXPECT_EQ(kept[0].bytes[2], 8);
  EXPECT_EQ(kept[1].size, 64u);
  EXPECT_EQ(kept[1].bytes[2], 0x48);
  EXPECT_EQ(kept[2].bytes[2], 8);
  EXPECT_GT(kept[2].size, 64u);
  EXPECT_EQ(Count(records, 0x57), 4) << dump_;
  EXPECT_EQ(Count(records, 0x54), 0);
}

// What the printer rebuilds from the records is the engine's bitmap of each glyph.
// A glyph without ink (the space) goes raw, with compression 0, on the per-glyph path.
TEST_F(TextOutputTest, ABlankGlyphIsSentRaw) {
  Operation turned = TextOp(u"A A");
  turned.font.rotation = 30;
  const auto records = PrintOne({turned}, kGlyphBitmapMode);
  const auto glyphs = Only(records, 0x53);
  ASSERT_EQ(glyphs.size(), 3u) << dump_;
  const auto& blank = glyphs[1];
  EXPECT_EQ(I16(blank, 60), u' ');
  EXPECT_EQ(blank.bytes[62], 0);  // raw
  const std::uint32_t rows = static_cast<std::uint32_t>(I32(blank, 48)),
                      rowBytes = static_cast<std::uint32_t>((I32(blank, 44) + 7) / 8);
  EXPECT_EQ(static_cast<std::uint32_t>(I32(blank, 52)), rows * rowBytes);
  EXPECT_TRUE(std::all_of(blank.bytes.begin() + 64, blank.bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

// A download pass that finds no memory flushes the glyph cache and sends the string glyph
// by glyph with its bitmaps; the next string downloads its glyphs again.
TEST_F(TextOutputTest, AFailedDownloadFlushesTheCacheAndSendsEachGlyph) {
  Operation failing = TextOp(u"CD", 200, 400);
  failing.failAllocationAt = 1;  // the first glyph's buffer in the download pass
  const auto records = PrintOne({TextOp(u"AB"), failing, TextOp(u"AB", 200, 500)}, kGlyphBitmapMode);
  std::vector<std::uint8_t> glyphRecords;
  for (const auto& r : records)
    if (r.opcode >= 0x53 && r.opcode <= 0x57 && r.opcode != 0x56) glyphRecords.push_back(r.opcode);
  EXPECT_EQ(glyphRecords, (std::vector<std::uint8_t>{0x54, 0x54, 0x55, 0x57, 0x57, 0x54, 0x54, 0x55})) << dump_;
  EXPECT_EQ(played_, std::vector<bool>{true});
}

TEST_F(TextOutputTest, DecodedGlyphsAreFreeTypesBitmaps) {
  const std::u16string text = u"The quick brown fox, 0123456789!";
  Operation turned = TextOp(text, 200, 600, 50);
  turned.font.rotation = 15;
  const auto records = PrintOne({TextOp(text, 200, 300, 50), TextOp(text, 200, 400, 13), turned}, kGlyphBitmapMode);
  std::map<std::pair<double, std::uint16_t>, zuntdecode::GlyphImage> seen;
  int checked = 0;
  auto check = [&](double em, double rotation, const zuntdecode::GlyphImage& image) {
    engine::Font::Overrides o;
    o.rotation = rotation;
    auto font = engine::Font::Open("DejaVuSans.ttf", em, o);
    HGLYPH g = zunt::engine::Font::Open("DejaVuSans.ttf", em)->GlyphOf(image.code);
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font->Get(), FO_GLYPHBITS, 1, &g, reinterpret_cast<PVOID*>(&gd)), 1u);
    const GLYPHBITS* gb = gd->gdf.pgb;
    ASSERT_EQ(image.cx, gb->sizlBitmap.cx);
    ASSERT_EQ(image.cy, gb->sizlBitmap.cy);
    const std::vector<std::uint8_t> bits(gb->aj, gb->aj + image.bits.size());
    EXPECT_EQ(image.bits, bits) << "code " << image.code;
    ++checked;
  };
  double em = 50;
  int downloadsSeen = 0;
  for (const auto& r : records) {
    if (r.opcode == 0x55) em = ++downloadsSeen == 1 ? 13 : 50;  // the first string ends the 50-pixel downloads
    auto image = zuntdecode::GlyphOf(r);
    if (!image) continue;
    if (r.opcode == 0x54) check(em, 0, *image);
    else check(50, 15, *image);
  }
  EXPECT_GT(checked, 40);
}

TEST_F(TextOutputTest, DeviceFontHooksAnswerAsForNoFont) {
  for (bool raster : {false, true}) {
    record_ = DefaultRecordWith({{ITM_zdmImagePrint, raster ? 1u : 0u}});
    ASSERT_TRUE(StartJob(u"Fonts", reinterpret_cast<DEVMODEW*>(record_.data())));
    EXPECT_EQ(dc_->Raster(), raster);
    EXPECT_EQ(dc_->DevInfo().cFonts, 0u);
    auto tree = reinterpret_cast<PFN_DrvQueryFontTree>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvQueryFontTree)));
    ULONG_PTR id = 77;
    SetLastError(0);
    auto* pairs = static_cast<const FD_KERNINGPAIR*>(tree(dc_->Pdev(), 0, 1, QFT_KERNPAIRS, &id));
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].wcFirst, 0);
    EXPECT_EQ(pairs[0].wcSecond, 0);
    EXPECT_EQ(pairs[0].fwdKern, 0);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(tree(dc_->Pdev(), 0, 1, QFT_GLYPHSET, &id), nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(tree(dc_->Pdev(), 0, 1, 9, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    auto widths = reinterpret_cast<PFN_DrvQueryAdvanceWidths>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvQueryAdvanceWidths)));
    auto font = engine::Font::Open("DejaVuSans.ttf", 20);
    EXPECT_TRUE(widths(dc_->Pdev(), font->Get(), QAW_GETWIDTHS, nullptr, nullptr, 0));
    HGLYPH g = 36;
    USHORT width = 0;
    EXPECT_FALSE(widths(dc_->Pdev(), font->Get(), QAW_GETWIDTHS, &g, &width, 1));
    EXPECT_FALSE(widths(dc_->Pdev(), font->Get(), 7, &g, &width, 1));
    auto query = reinterpret_cast<PFN_DrvQueryFont>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvQueryFont)));
    id = 5;
    EXPECT_EQ(query(dc_->Pdev(), 0, 1, &id), nullptr);
    EXPECT_EQ(id, 0u);
    auto data = reinterpret_cast<PFN_DrvQueryFontData>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvQueryFontData)));
    EXPECT_EQ(static_cast<ULONG>(data(dc_->Pdev(), font->Get(), 2, 36, nullptr, nullptr, 0)), FD_ERROR);
    auto mode = reinterpret_cast<PFN_DrvGetGlyphMode>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvGetGlyphMode)));
    EXPECT_EQ(mode(dc_->Pdev(), font->Get()), static_cast<ULONG>(FO_GLYPHBITS));
    EndJob();
  }
}

}  // namespace
}  // namespace zunt::test
