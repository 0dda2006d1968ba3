// Colour profiles and transforms: opening from memory, building from a logical colour
// space, translating pixels, and every handle released exactly once.
#include "base/errors.h"
#include "mscms/icm.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <vector>

namespace {

// The bytes of an sRGB profile, as a printer's or a monitor's profile is handed over.
std::vector<BYTE> SrgbProfileBytes() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // Two calls are needed: with a null buffer Little CMS just stores the needed size, and the
  // second call on line two steps below fills a vector of exactly that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<BYTE> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// The parameter is a non-const reference because PROFILE holds a plain writable pointer to the
// data. The vector must stay alive and unresized until the call returns.
HPROFILE Open(std::vector<BYTE>& bytes) {
  PROFILE p{PROFILE_MEMBUFFER, bytes.data(), static_cast<DWORD>(bytes.size())};
  return OpenColorProfileW(&p, PROFILE_READ, 1, 3);
}

// Gives a space whose header fields are filled in and whose end points and gammas stay zero. That
// is enough for LCS_sRGB; a calibrated space needs the caller to set those fields as well.
LOGCOLORSPACEW Space(LONG type) {
  LOGCOLORSPACEW s{};
  s.lcsSignature = LCS_SIGNATURE;
  s.lcsVersion = 0x400;
  s.lcsSize = sizeof(s);
  s.lcsCSType = type;
  s.lcsIntent = LCS_GM_IMAGES;
  return s;
}

TEST(ColorManagement, ProfilesOpenFromMemoryOnly) {
  // Handle counts are compared with this starting value, so handles that were already live do not
  // disturb the checks.
  const size_t live = ZuntLiveColorHandles();
  std::vector<BYTE> good = SrgbProfileBytes(), junk(200, 0x5A), none;
  struct Case {
    const char* what;
    PROFILE profile;
    DWORD error;  // 0: opens
  } cases[] = {
      {"an sRGB profile", {PROFILE_MEMBUFFER, good.data(), static_cast<DWORD>(good.size())}, 0},
      {"no bytes", {PROFILE_MEMBUFFER, good.data(), 0}, ERROR_INVALID_PARAMETER},
      {"no buffer", {PROFILE_MEMBUFFER, nullptr, 10}, ERROR_INVALID_PARAMETER},
      {"not a profile", {PROFILE_MEMBUFFER, junk.data(), static_cast<DWORD>(junk.size())}, ERROR_INVALID_PROFILE},
      {"a file name", {PROFILE_FILENAME, const_cast<char16_t*>(u"sRGB.icm"), 18}, ERROR_NOT_SUPPORTED},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the error left by the previous case, so that a refusal which sets no error cannot
    // pass on an old value.
    SetLastError(0);
    HPROFILE h = OpenColorProfileW(&c.profile, PROFILE_READ, 1, 3);
    if (!c.error) {
      ASSERT_TRUE(h);
      EXPECT_EQ(ZuntLiveColorHandles(), live + 1);
      EXPECT_TRUE(CloseColorProfile(h));
      // The handle value is used again on purpose: a closed handle has to be recognised as dead,
      // and the count below must not drop a second time.
      EXPECT_FALSE(CloseColorProfile(h));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    } else {
      EXPECT_FALSE(h);
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Holds for both branches: an opened profile has been closed by now, and a refused one must
    // not have left a handle behind.
    EXPECT_EQ(ZuntLiveColorHandles(), live);
  }
  EXPECT_FALSE(OpenColorProfileW(nullptr, PROFILE_READ, 1, 3));
}

TEST(ColorManagement, TransformsTranslateAndAreDeletedOnce) {
  const size_t live = ZuntLiveColorHandles();
  std::vector<BYTE> bytes = SrgbProfileBytes();
  HPROFILE dest = Open(bytes);
  ASSERT_TRUE(dest);
  bytes.assign(bytes.size(), 0);  // the profile keeps its own copy

  LOGCOLORSPACEW srgb = Space(LCS_sRGB);
  HTRANSFORM t = CreateColorTransformW(&srgb, dest, nullptr, BEST_MODE);
  ASSERT_TRUE(t);
  // sRGB to sRGB keeps colours; blue, green, red order in and out.
  const BYTE in[6] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  BYTE out[6] = {};
  // Two pixels in one row, three bytes each, fill the six bytes: 00 00 FF is pure red in this
  // order and FF FF FF is white. The tolerance of 1 below leaves room for rounding in the
  // transform.
  ASSERT_TRUE(TranslateBitmapBits(t, const_cast<BYTE*>(in), BM_BGRTRIPLETS, 2, 1, 0, out, BM_BGRTRIPLETS, 0, nullptr, 0));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], in[i], 1) << i;
  // The destination profile is RGB, so asking for four-channel CMYK output has to fail instead of
  // writing eight bytes into a six-byte buffer.
  EXPECT_FALSE(TranslateBitmapBits(t, const_cast<BYTE*>(in), BM_BGRTRIPLETS, 2, 1, 0, out, BM_CMYKQUADS, 0, nullptr, 0));

  // Calibrated RGB from end points (sRGB's primaries) and a gamma of 2.2.
  LOGCOLORSPACEW calibrated = Space(LCS_CALIBRATED_RGB);
  // FXPT2DOT30 has 30 fraction bits, so 1.0 is 1 << 30. For example 0.4124 becomes 442811128, with
  // the rest cut off.
  auto fx = [](double v) { return static_cast<FXPT2DOT30>(v * (1 << 30)); };
  calibrated.lcsEndpoints = {{fx(0.4124), fx(0.2126), fx(0.0193)},
                             {fx(0.3576), fx(0.7152), fx(0.1192)},
                             {fx(0.1805), fx(0.0722), fx(0.9505)}};
  // The gammas are 16.16 fixed point: 2.2 * 65536 is 144179.2, stored as 144179.
  calibrated.lcsGammaRed = calibrated.lcsGammaGreen = calibrated.lcsGammaBlue = static_cast<DWORD>(2.2 * 65536);
  HTRANSFORM c = CreateColorTransformW(&calibrated, dest, nullptr, NORMAL_MODE);
  ASSERT_TRUE(c);
  // Three handles are open here: the destination profile and the two transforms. Profiles and
  // transforms share one count.
  EXPECT_EQ(ZuntLiveColorHandles(), live + 3);

  LOGCOLORSPACEW unsigned_ = Space(LCS_sRGB);
  // The space is otherwise the valid one used above, so the refusal can come from the signature
  // alone.
  unsigned_.lcsSignature = 0;
  SetLastError(0);
  EXPECT_FALSE(CreateColorTransformW(&unsigned_, dest, nullptr, BEST_MODE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A live handle of the wrong kind is refused too. The expected error differs from the one just
  // checked, so it must have been set by this call.
  EXPECT_FALSE(CreateColorTransformW(&srgb, reinterpret_cast<HPROFILE>(t), nullptr, BEST_MODE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_FALSE(DeleteColorTransform(t));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The refusal must also leave the profile open, which the successful CloseColorProfile below
  // confirms.
  EXPECT_FALSE(DeleteColorTransform(dest));  // a profile is not a transform
  EXPECT_TRUE(DeleteColorTransform(c));
  EXPECT_TRUE(CloseColorProfile(dest));
  EXPECT_EQ(ZuntLiveColorHandles(), live);
}

}  // namespace
