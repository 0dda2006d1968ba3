// samples/new-user.script as a new user runs it on a freshly installed sample printer: the
// job set up and kept as a preset, its tile picked, and the paper page drawn before and
// after A2 in landscape, with the preview following.
#include "render.h"  // ReadPng, Compare
#include "run_host.h"
#include "support/machine_fixture.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class NewUserScriptTest : public MachineTest {
 protected:
  std::string Dir() const { return MachineRoot() + "/pictures"; }
};

TEST_F(NewUserScriptTest, ThePaperPreviewFollowsThePaperAndOrientation) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r =
      RunHost("sheet --out '" + Dir() + "' --script '" + std::string(ZUNT_SOURCE_DIR) + "/samples/new-user.script'");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* line : {"  picture \"new-user-1-presets\" on page 1001: ",
                           "  picture \"new-user-2-paper-before\" on page 1002: ",
                           "  picture \"new-user-3-paper-after\" on page 1002: ",
                           "  dmOrientation (item 7): 1 -> 2\n", "  dmPaperSize (item 8): 1 -> 66\n",
                           "  zdmOutputTrayID (item 53): 0 -> 41\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  std::string error;
  const auto before = zuntrender::ReadPng(Dir() + "/new-user-2-paper-before.png", &error);
  const auto after = zuntrender::ReadPng(Dir() + "/new-user-3-paper-after.png", &error);
  const auto closing = zuntrender::ReadPng(Dir() + "/1002-paper.png", &error);
  ASSERT_TRUE(before.Valid() && after.Valid() && closing.Valid()) << error;
  // The band of the paper page that holds the preview (below the copies, above the
  // buttons): it follows A2 in landscape, and the picture taken between two actions shows
  // it as the page drawn when the sheet closed, after nothing more changed it.
  const auto band = [](const zunt::raster::Bitmap& image) {
    zunt::raster::Surface view = image.View();
    const std::int32_t top = view.height * 63 / 100, bottom = view.height * 89 / 100;
    view.bits = view.Row(top);
    view.height = bottom - top;
    return view;
  };
  EXPECT_GT(zuntrender::Compare(band(before), band(after)).differing, 0u);
  EXPECT_EQ(zuntrender::Compare(band(after), band(closing)).differing, 0u);
}

}  // namespace
}  // namespace zunt::test
