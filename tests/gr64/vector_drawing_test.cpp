// Vector line art of the sample printer through the harness, read back: the drawing
// state sent once per change and again on each page, clips, and path records.
#include "job_fixture.h"

#include "engine/engine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using harness::Figure;
using harness::FixPoint;
using harness::Operation;
using harness::Segment;

// Path coordinates are 28.4 fixed point, so pixel 10 becomes 160.
FixPoint Px(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

// Only three edges are given. Closing the figure supplies the fourth, which is why the expected
// records count three lines for a closed square; an open one ends at its lower left corner.
Figure Square(LONG x, LONG y, LONG edge, bool closed) {
  Figure f;
  f.start = Px(x, y);
  f.segments = {{false, {}, {}, Px(x + edge, y)}, {false, {}, {}, Px(x + edge, y + edge)}, {false, {}, {}, Px(x, y + edge)}};
  f.closed = closed;
  return f;
}

// The colour set here is the one the state test reads back: 200 is 0xC8, hence #C80000.
Operation PathOp(Operation::Kind kind, std::vector<Figure> figures, ULONG fillMode = FP_ALTERNATEMODE) {
  Operation op;
  op.kind = kind;
  op.figures = std::move(figures);
  op.fillMode = fillMode;
  op.color = {200, 0, 0};
  return op;
}
Operation FillOf(std::vector<Figure> figures, ULONG mode = FP_ALTERNATEMODE) {
  return PathOp(Operation::Kind::FillPath, std::move(figures), mode);
}
Operation StrokeOf(std::vector<Figure> figures) { return PathOp(Operation::Kind::StrokePath, std::move(figures)); }
// Sets the clip for the operations that follow it on the page. A given uniq fixes the clip's id,
// so a test can present equal bounds under different ids or one region under the same id.
Operation ClipOf(std::vector<RECTL> rects, std::optional<ULONG> uniq = std::nullopt) {
  Operation op;
  op.kind = Operation::Kind::Clip;
  op.clip = std::move(rects);
  op.clipUniq = uniq;
  return op;
}
Operation NoClip() {
  Operation op;
  op.kind = Operation::Kind::NoClip;
  return op;
}

// Runs a whole job per call of Print and hands back the decoded records. A job that does not start
// gives an empty result, so tests assert the page count before they index a page.
class VectorDrawingTest : public JobTest {
 protected:
  // The drawn records of each page (begin-page and end-page left out), and whether each
  // page played.
  std::vector<std::vector<zuntdecode::Record>> Print(const std::vector<harness::Page>& pages,
                                                     std::vector<BYTE> record = {}) {
    // An empty record means no DEVMODE is passed. The vector is a by-value parameter, so the
    // pointer stays good until the job has ended.
    if (!StartJob(u"Line art", record.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(record.data()))) return {};
    played_.clear();
    for (const auto& page : pages) played_.push_back(Play(page) != FALSE);
    zuntdecode::Options keep;
    // Without this the tests that look into r.bytes would have nothing to read.
    keep.keepRecordBytes = true;
    const auto decoded = EndJob(keep);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    std::vector<std::vector<zuntdecode::Record>> out;
    for (const auto& page : decoded.pages)
      out.emplace_back(page.records.begin() + 1, page.records.end() - 1);
    return out;
  }
  static std::vector<std::uint8_t> Opcodes(const std::vector<zuntdecode::Record>& records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records) out.push_back(r.opcode);
    return out;
  }
  // Takes both path opcodes, because a stroke can switch from one to the other between subpaths.
  static std::vector<std::string> PathTexts(const std::vector<zuntdecode::Record>& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
      if (r.opcode == 0x11 || r.opcode == 0x12) out.push_back(r.text);
    return out;
  }
  std::vector<bool> played_;
};

TEST_F(VectorDrawingTest, StateIsSentWhenItChangesAndAgainOnEachPage) {
  // Two fills in the same colour: the second must add only its path, while the second page must
  // repeat the whole state although nothing changed.
  harness::Page page{{FillOf({Square(10, 10, 50, true)}), FillOf({Square(100, 10, 50, true)})}};
  const auto pages = Print({page, page});
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& records : pages)  // brush, colour, background mode, raster operation, path, path
    EXPECT_EQ(Opcodes(records), (std::vector<std::uint8_t>{0x40, 0x30, 0x32, 0x31, 0x12, 0x12}));
  EXPECT_EQ(pages[0][1].text, "color fg #C80000 bg #FFFFFF");
  EXPECT_EQ(pages[0][3].text, "rop 0xCC");
}

TEST_F(VectorDrawingTest, ClipsAreSentWhenTheyChange) {
  const RECTL box{20, 20, 200, 200};
  // Two separate rectangles cannot go as one rectangle clip, so this region is sent as a path of
  // mode 5.
  const std::vector<RECTL> region{{0, 0, 50, 50}, {60, 60, 90, 90}};
  const Operation fill = FillOf({Square(10, 10, 100, true)});
  struct Case {
    const char* what;
    std::vector<harness::Page> pages;
    std::vector<std::vector<std::string>> clips;  // per page, the clip records in order
  };
  // Rectangles are compared by their bounds, so going from id 7 to id 8 sends nothing new. Regions
  // are compared by clip id, and id 0 never matches, so the region is sent for each fill. A reset
  // is sent only when an earlier clip is still in force. That memory outlasts the page: page 3 of
  // the last case resets the clip of page 2, while page 1 needs no reset.
  const Case cases[] = {
      {"the same rectangle twice", {{{ClipOf({box}), fill, fill}}}, {{"rect clip (20,20)-(200,200)"}}},
      {"equal bounds, another clip id", {{{ClipOf({box}, 7), fill, ClipOf({box}, 8), fill}}},
       {{"rect clip (20,20)-(200,200)"}}},
      {"a region of clip id 0 twice", {{{ClipOf(region, 0), fill, fill}}}, {{"mode 5", "mode 5"}}},
      {"a region of one clip id twice", {{{ClipOf(region, 9), fill, fill}}}, {{"mode 5"}}},
      {"rectangle, none, rectangle",
       {{{ClipOf({box}), fill, NoClip(), fill, ClipOf({box}), fill}}},
       {{"rect clip (20,20)-(200,200)", "clip-reset", "rect clip (20,20)-(200,200)"}}},
      {"no clip on the first page, a reset on the next after a clip",
       {{{fill, fill}}, {{ClipOf({box}), fill}}, {{fill, fill}}},
       {{}, {"rect clip (20,20)-(200,200)"}, {"clip-reset"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = Print(c.pages);
    ASSERT_EQ(pages.size(), c.clips.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::vector<std::string> clips;
      for (const auto& r : pages[i]) {
        // The fills here go out as paths, so a rectangle record can only be a clip. Region clips
        // join the same list below, which keeps the order in which the clips were sent.
        if (r.opcode == 0x10 || r.opcode == 0x37) clips.push_back(r.text);
        if ((r.opcode == 0x12 || r.opcode == 0x11) && r.text.find("mode 5") != std::string::npos) clips.push_back("mode 5");
      }
      EXPECT_EQ(clips, c.clips[i]) << "page " << i + 1;
    }
  }
}

TEST_F(VectorDrawingTest, PathRecords) {
  Figure curved = Square(300, 300, 40, true);
  // The curve ends where the replaced edge ended, at (340,340), so the figure keeps its shape
  // otherwise and counts two lines and one Bézier. Its control points reach x = 350 but the curve
  // itself only 347.5; the expected box ends at 350, so bounds include control points.
  curved.segments[1] = {true, Px(350, 310), Px(350, 330), Px(340, 340)};
  Figure tiny;
  // In sixteenths of a pixel: -8 is -0.5 and must round down to -1, where cutting off the fraction
  // would give 0; 40 is 2.5 and gives 2.
  tiny.start = {-8, -8};
  tiny.segments = {{false, {}, {}, {40, 40}}};
  struct Case {
    const char* what;
    Operation op;
    std::vector<std::string> paths;
  };
  // A fill keeps all its subpaths in one record, since the fill rule needs them together. A stroke
  // sends one record per subpath, each with the box of the whole path: both squares carry
  // (10,10)-(150,60). Once a subpath has a Bézier, the later ones stay in the curve form even when
  // they hold only lines.
  const Case cases[] = {
      {"a closed subpath filled by winding",
       FillOf({Square(10, 10, 50, true)}, FP_WINDINGMODE),
       {"path lines mode 2 closed box (10,10)-(60,60) words 12 subpaths 1 lines 3 beziers 0"}},
      {"two open subpaths filled",
       FillOf({Square(10, 10, 50, false), Square(100, 10, 50, false)}),
       {"path lines mode 1 subpaths box (10,10)-(150,60) words 25 subpaths 2 lines 6 beziers 0"}},
      {"two closed subpaths stroked: a record each",
       StrokeOf({Square(10, 10, 50, true), Square(100, 10, 50, true)}),
       {"path lines mode 0 closed box (10,10)-(150,60) words 12 subpaths 1 lines 3 beziers 0",
        "path lines mode 0 closed box (10,10)-(150,60) words 12 subpaths 1 lines 3 beziers 0"}},
      {"a Bézier in the second subpath: curves from there on",
       StrokeOf({Square(10, 10, 50, true), curved, Square(100, 10, 50, true)}),
       {"path lines mode 0 closed box (10,10)-(350,340) words 12 subpaths 1 lines 3 beziers 0",
        "path curves mode 0 closed box (10,10)-(350,340) words 16 subpaths 1 lines 2 beziers 1",
        "path curves mode 0 closed box (10,10)-(350,340) words 12 subpaths 1 lines 3 beziers 0"}},
      {"bounds in whole pixels, toward minus infinity", StrokeOf({tiny}),
       {"path lines mode 0 box (-1,-1)-(2,2) words 6 subpaths 1 lines 1 beziers 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = Print({harness::Page{{c.op}}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(PathTexts(pages[0]), c.paths);
  }
  // A closed four-point figure: 76 bytes, mode byte 0x0A, word count 12, three segments.
  const auto pages = Print({harness::Page{{cases[0].op}}});
  // The state records come before the path, so the path is the last record of the page.
  const auto& path = pages.at(0).back();
  ASSERT_EQ(path.opcode, 0x12);
  EXPECT_EQ(path.size, 76u);
  // The low three bits are the mode, 2 for a winding fill, and 0x08 marks a closed subpath: 2 + 8
  // = 0x0A.
  EXPECT_EQ(path.bytes[2], 0x0A);
  EXPECT_EQ(path.bytes[24], 12);
  EXPECT_EQ(path.bytes[28], 3);
}

TEST_F(VectorDrawingTest, StrokeAndFillAtOnceCarriesThePenColour) {
  Operation both = PathOp(Operation::Kind::StrokeAndFillPath, {Square(10, 10, 50, true)}, FP_WINDINGMODE);
  both.color = {0, 0, 0};
  both.fillColor = {0, 0, 250};
  LINEATTRS la{};
  // For a geometric pen the width is read from the floating-point member e.
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 4;
  both.line = la;
  const auto pages = Print({harness::Page{{both}}});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(PathTexts(pages[0]),
            (std::vector<std::string>{"path lines mode 4 closed box (10,10)-(60,60) words 12 subpaths 1 lines 3 beziers 0"}));
  bool colour = false;
  // The fill colour takes the foreground place (250 is 0xFA) and the line colour goes in the added
  // pen field. The text must match whole, so a colour record without a pen does not count.
  for (const auto& r : pages[0]) colour |= r.text == "color fg #0000FA bg #FFFFFF pen #000000";
  EXPECT_TRUE(colour);
}

// A hatched pen is GDI's to draw: the hook answers FALSE before it writes a path, and the
// engine's fallback reaches the transfer hook, which fills under the realised hatch.
TEST_F(VectorDrawingTest, AHatchedPenGoesBackToGdi) {
  Operation stroke = StrokeOf({Square(10, 10, 50, true)});
  stroke.hatch = 4;  // a cross hatch
  // Recording has to begin before Print, which runs the job from start to end, and is collected
  // once the job is over.
  engine::StartRecording();
  const auto pages = Print({harness::Page{{stroke}}});
  const auto calls = engine::TakeRecording();
  ASSERT_EQ(pages.size(), 1u);
  for (const auto& r : pages[0]) {
    if (r.opcode == 0x11 || r.opcode == 0x12) {
      // Mode 0 in the low three bits is a plain stroke; other modes may appear, because the
      // fallback drawing is clipped and filled.
      EXPECT_NE(r.bytes[2] & 7, 0) << "a stroke record: " << r.text;
    }
  }
  EXPECT_TRUE(std::any_of(pages[0].begin(), pages[0].end(),
                          [](const auto& r) { return r.opcode == 0x40 && r.text.find("pattern 1-bit") != std::string::npos; }));
  // Each search starts from the previous hit, so this proves the order: the stroke hook, then the
  // engine's stroke, then the transfer hook.
  const auto at = std::find(calls.begin(), calls.end(), "DrvStrokePath");
  ASSERT_NE(at, calls.end());
  const auto engine = std::find(at, calls.end(), "EngStrokePath");
  ASSERT_NE(engine, calls.end());
  EXPECT_NE(std::find(engine, calls.end(), "DrvBitBlt"), calls.end());
}

// A hatch fill GDI cannot realise (no memory for the device brush): DDI_ERROR, which GDI
// reports as the page's failure, with nothing written.
TEST_F(VectorDrawingTest, FailuresGdiReportsFailThePage) {
  Operation fill = FillOf({Square(10, 10, 50, true)});
  fill.hatch = 4;
  struct Case {
    const char* what;
    Operation op;
    const char* failure;
  };
  for (const Case& c : {Case{"a hatch fill GDI cannot realise", fill, "DrvFillPath answered DDI_ERROR"}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StartJob());
    // Armed after the job has started, so the failure falls on a brush made while the page plays.
    engine::FailBrushAllocationAt(c.op.hatch >= 0 ? 1 : 0);
    EXPECT_FALSE(Play(harness::Page{{c.op}}));
    EXPECT_EQ(dc_->Failures(), std::vector<std::string>{c.failure});
    const auto decoded = EndJob();
    // The failed page must still leave a well-formed job that the decoder accepts.
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    ASSERT_EQ(decoded.pages.size(), 1u);
    EXPECT_EQ(decoded.pages[0].records.size(), 2u);  // begin-page and end-page alone
  }
}

// Path-size switch on, 6,000 curves: fills and geometric strokes go to the engine,
// cosmetic strokes still to the printer, and a stroke and fill with a cosmetic pen as a
// fill (the engine's) and a stroke (a record).
TEST_F(VectorDrawingTest, LargePathsWithThePathSizeSwitch) {
  const std::vector<BYTE> record = DefaultRecordWith({{ITM_zdmHidden2Func11, 1}});
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  geometric.elWidth.e = 4;
  Operation fill = FillOf({Square(10, 10, 50, true)});
  Operation cosmetic = StrokeOf({Square(10, 10, 50, true)});
  Operation wide = cosmetic;
  wide.line = geometric;
  Operation both = PathOp(Operation::Kind::StrokeAndFillPath, {Square(10, 10, 50, true)});
  // Zeroed attributes lack LA_GEOMETRIC, which makes the pen cosmetic.
  both.line = LINEATTRS{};
  struct Case {
    const char* what;
    Operation op;
    const char* hook;
    const char* engine;  // the Eng call the hook makes, or null
    std::vector<std::uint8_t> paths;
  };
  // The expected byte 0x08 is mode 0, a stroke, with the closed mark. The last case expects two
  // things of one hook: EngFillPath for the inside and a stroke record for the outline.
  const Case cases[] = {
      {"fill", fill, "DrvFillPath", "EngFillPath", {}},
      {"cosmetic stroke", cosmetic, "DrvStrokePath", nullptr, {0x00 | 0x08}},
      {"geometric stroke", wide, "DrvStrokePath", "EngStrokePath", {}},
      {"stroke and fill, cosmetic pen", both, "DrvStrokeAndFillPath", "EngFillPath", {0x00 | 0x08}},
  };
  // Copied, because the cases are const and the curve count is set on the copy.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // Only the operation's curve count is raised; the figure is still the three-line square, so a
    // stroke that reaches the printer is expected as a 0x12 record.
    c.op.curves = 6000;
    engine::StartRecording();
    const auto pages = Print({harness::Page{{c.op}}}, record);
    const auto calls = engine::TakeRecording();
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::uint8_t> modes;
    for (const auto& r : pages[0])  // the engine's own drawing comes back as clipped rectangles
      if (r.opcode == 0x12 && (r.bytes[2] & 7) != 5) modes.push_back(r.bytes[2]);
    EXPECT_EQ(modes, c.paths);
    const auto hook = std::find(calls.begin(), calls.end(), c.hook);
    ASSERT_NE(hook, calls.end());
    if (c.engine) {
      // Locking and unlocking the surface are not drawing, so they are skipped to find the first
      // engine call that shows who took over the path.
      const auto next = std::find_if(hook + 1, calls.end(), [](const std::string& s) { return s.rfind("Eng", 0) == 0 && s != "EngLockSurface" && s != "EngUnlockSurface"; });
      ASSERT_NE(next, calls.end());
      EXPECT_EQ(*next, c.engine);
    }
  }
}

}  // namespace
}  // namespace zunt::test
