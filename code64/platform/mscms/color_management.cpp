// Colour profiles and transforms as handles over Little CMS 2. A transform is built from
// a logical colour space (sRGB, or calibrated RGB from its end points and gammas) to a
// destination profile, optionally proofed through a target profile.
#include "base/errors.h"
#include "mscms/icm.h"
#include "raster/drawing_libraries.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

namespace lib = zunt::raster::lib;  // Little CMS, loaded at the first profile or transform
using zunt::win::SetCallError;

// Keeps colour profiles and colour transforms behind numeric handles and runs bitmap rows through
// a transform. A profile is opened from memory, looked up by its handle when a transform is built,
// and no longer needed by that transform afterwards. The transform's entry also records its output
// colour space, which decides the pixel formats a bitmap call may ask for. One process-wide table
// holds both kinds of handle under one lock. Failures return null or FALSE and set the call error.
struct Transform {
  cmsHTRANSFORM transform = nullptr;
  cmsColorSpaceSignature output = cmsSigRgbData;
};

struct Handles {
  std::mutex lock;
  // Profiles and transforms draw from this one counter, so the first handle is 0x5104 and the next
  // 0x5108, whichever kind each is. A profile handle is therefore not found among the transforms.
  std::uintptr_t next = 0x5100;
  std::unordered_map<std::uintptr_t, cmsHPROFILE> profiles;
  std::unordered_map<std::uintptr_t, Transform> transforms;
};
Handles& State() {
  static Handles* h = new Handles();  // outlives every static destructor that may close one
  return *h;
}
// The caller must hold the lock, because the counter is a plain integer that two threads could
// otherwise read and raise together.
HANDLE NewHandleLocked(Handles& h) {
  h.next += 4;
  return reinterpret_cast<HANDLE>(h.next);
}
// The entry of a handle in one of the maps, with the lock held; null for an unknown one.
template <class Map>
typename Map::mapped_type* FindLocked(Map& map, const void* handle) {
  auto it = map.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == map.end() ? nullptr : &it->second;
}
// Takes a handle's entry out of one of the maps; nothing for an unknown handle.
template <class Map>
std::optional<typename Map::mapped_type> Take(Map& map, const void* handle) {
  std::lock_guard<std::mutex> g(State().lock);
  auto it = map.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == map.end()) return std::nullopt;
  // Lookup, copy and erase happen under one lock, so of two threads closing the same handle only
  // one gets the entry and goes on to free it.
  std::optional<typename Map::mapped_type> entry(it->second);
  map.erase(it);
  return entry;
}
cmsHPROFILE ProfileLocked(Handles& h, HPROFILE p) {
  cmsHPROFILE* found = FindLocked(h.profiles, p);
  return found ? *found : nullptr;
}

// Two integer bits including the sign and 30 fraction bits: 0x40000000 gives 1.0 and 0x20000000
// gives 0.5.
double Fixed2Dot30(FXPT2DOT30 v) { return static_cast<double>(v) / (1 << 30); }

// The source profile of a logical colour space; null for a kind not known here.
cmsHPROFILE SourceProfile(const LOGCOLORSPACEW& space) {
  // The Windows default space is treated as sRGB; end points and gammas in the record are ignored
  // for both kinds.
  if (space.lcsCSType == LCS_sRGB || space.lcsCSType == LCS_WINDOWS_COLOR_SPACE) return lib::cmsCreate_sRGBProfile();
  if (space.lcsCSType != LCS_CALIBRATED_RGB) return nullptr;
  // Little CMS takes chromaticities rather than XYZ, so each value is divided by its sum: X
  // 0.9505, Y 1.0, Z 1.0890 add up to 3.0395 and give x 0.3127, y 0.3290.
  auto xyY = [](const CIEXYZ& c) {
    cmsCIEXYZ xyz{Fixed2Dot30(c.ciexyzX), Fixed2Dot30(c.ciexyzY), Fixed2Dot30(c.ciexyzZ)};
    cmsCIExyY out{};
    lib::cmsXYZ2xyY(&out, &xyz);
    return out;
  };
  const CIEXYZTRIPLE& e = space.lcsEndpoints;
  // The white point is where the three primaries meet at full strength.
  const CIEXYZ white{e.ciexyzRed.ciexyzX + e.ciexyzGreen.ciexyzX + e.ciexyzBlue.ciexyzX,
                     e.ciexyzRed.ciexyzY + e.ciexyzGreen.ciexyzY + e.ciexyzBlue.ciexyzY,
                     e.ciexyzRed.ciexyzZ + e.ciexyzGreen.ciexyzZ + e.ciexyzBlue.ciexyzZ};
  const cmsCIExyY whitePoint = xyY(white);
  const cmsCIExyYTRIPLE primaries{xyY(e.ciexyzRed), xyY(e.ciexyzGreen), xyY(e.ciexyzBlue)};
  // 16.16 fixed point: 0x00020000 is 131072, and 131072 / 65536 gives a gamma of 2.0. A gamma of
  // zero falls back to 1.0, a linear curve, in the loop below.
  const double gammas[3] = {space.lcsGammaRed / 65536.0, space.lcsGammaGreen / 65536.0, space.lcsGammaBlue / 65536.0};
  cmsToneCurve* curves[3] = {};
  for (int i = 0; i < 3; ++i) curves[i] = lib::cmsBuildGamma(nullptr, gammas[i] > 0 ? gammas[i] : 1.0);
  cmsHPROFILE profile = curves[0] && curves[1] && curves[2] ? lib::cmsCreateRGBProfile(&whitePoint, &primaries, curves)
                                                            : nullptr;
  // The profile holds its own copies of the curves, so they are freed whether or not it was
  // created; a curve that failed to build is null and is skipped.
  for (cmsToneCurve* c : curves)
    if (c) lib::cmsFreeToneCurve(c);
  return profile;
}

cmsUInt32Number Intent(LONG gamutMatch) {
  switch (gamutMatch) {
    case LCS_GM_BUSINESS: return INTENT_SATURATION;
    case LCS_GM_GRAPHICS: return INTENT_RELATIVE_COLORIMETRIC;
    case LCS_GM_ABS_COLORIMETRIC: return INTENT_ABSOLUTE_COLORIMETRIC;
    // LCS_GM_IMAGES lands here, as does any value not listed.
    default: return INTENT_PERCEPTUAL;
  }
}

// The 8-bit layout of a profile's colour space; 0 for one not offered here.
cmsUInt32Number Layout(cmsColorSpaceSignature space) {
  switch (space) {
    case cmsSigRgbData: return TYPE_RGB_8;
    case cmsSigCmykData: return TYPE_CMYK_8;
    case cmsSigGrayData: return TYPE_GRAY_8;
    default: return 0;
  }
}

}  // namespace

WINAPI_EXPORT HPROFILE WINAPI OpenColorProfileW(PPROFILE pProfile, DWORD dwDesiredAccess, DWORD, DWORD) {
  // Exactly one of the two access values is accepted; a combination such as 3 is refused.
  if (!pProfile || (dwDesiredAccess != PROFILE_READ && dwDesiredAccess != PROFILE_READWRITE)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // ZUNT-DEPARTURE: profiles open from memory only; a file name is refused.
  if (pProfile->dwType != PROFILE_MEMBUFFER) {
    SetCallError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!pProfile->pProfileData || pProfile->cbDataSize == 0) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The data is copied: the caller may free its buffer once the profile is open.
  cmsHPROFILE profile = lib::cmsOpenProfileFromMem(pProfile->pProfileData, pProfile->cbDataSize);
  if (!profile) {
    SetCallError(ERROR_INVALID_PROFILE);
    return nullptr;
  }
  // The lock is taken only now, so parsing the profile data does not hold up other calls.
  Handles& h = State();
  std::lock_guard<std::mutex> g(h.lock);
  HANDLE handle = NewHandleLocked(h);
  h.profiles.emplace(reinterpret_cast<std::uintptr_t>(handle), profile);
  return handle;
}

WINAPI_EXPORT BOOL WINAPI CloseColorProfile(HPROFILE hProfile) {
  // The entry leaves the table before the profile is closed, so a second close of the same handle
  // finds nothing and reports ERROR_INVALID_HANDLE.
  const std::optional<cmsHPROFILE> profile = Take(State().profiles, hProfile);
  if (!profile) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  lib::cmsCloseProfile(*profile);
  return TRUE;
}

WINAPI_EXPORT HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW pLogColorSpace, HPROFILE hDestProfile,
                                                      HPROFILE hTargetProfile, DWORD dwFlags) {
  if (!pLogColorSpace || pLogColorSpace->lcsSignature != LCS_SIGNATURE) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  cmsHPROFILE source = SourceProfile(*pLogColorSpace);
  if (!source) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The low two bits are a number, not separate flags: 3 is best, 1 is proof, and 2 or 0 leaves
  // Little CMS at its default precision.
  const cmsUInt32Number quality = (dwFlags & 3) == BEST_MODE   ? cmsFLAGS_HIGHRESPRECALC
                                  : (dwFlags & 3) == PROOF_MODE ? cmsFLAGS_LOWRESPRECALC
                                                                : 0;
  Handles& h = State();
  // Held until the transform exists, so that another thread cannot close the destination or target
  // profile while Little CMS reads it.
  std::lock_guard<std::mutex> g(h.lock);
  cmsHPROFILE dest = ProfileLocked(h, hDestProfile);
  cmsHPROFILE target = hTargetProfile ? ProfileLocked(h, hTargetProfile) : nullptr;
  // A target handle is optional, but one that is given must be known. The source profile belongs
  // to this call and has to be closed on this early exit too.
  if (!dest || (hTargetProfile && !target)) {
    lib::cmsCloseProfile(source);
    SetCallError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // With a target the colours go to the target as the destination would show them.
  cmsHPROFILE output = target ? target : dest;
  Transform t;
  t.output = lib::cmsGetColorSpace(output);
  const cmsUInt32Number layout = Layout(t.output);
  const cmsUInt32Number intent = Intent(pLogColorSpace->lcsIntent);
  // A colour space without a layout leaves the transform null, which ends in
  // ERROR_INVALID_TRANSFORM below.
  if (layout) {
    // When proofing, the destination is the simulated device and the target receives the output.
    // The caller's intent maps colours into the destination, and relative colorimetric carries
    // them on to the target. Without cmsFLAGS_SOFTPROOFING Little CMS would ignore the simulated
    // device.
    t.transform = target ? lib::cmsCreateProofingTransform(source, TYPE_RGB_8, target, layout, dest, intent,
                                                      INTENT_RELATIVE_COLORIMETRIC, quality | cmsFLAGS_SOFTPROOFING)
                         : lib::cmsCreateTransform(source, TYPE_RGB_8, dest, layout, intent, quality);
  }
  // A finished transform does not depend on its profiles, so the source can go now and the caller
  // may close the others.
  lib::cmsCloseProfile(source);
  if (!t.transform) {
    SetCallError(ERROR_INVALID_TRANSFORM);
    return nullptr;
  }
  HANDLE handle = NewHandleLocked(h);
  h.transforms.emplace(reinterpret_cast<std::uintptr_t>(handle), t);
  return handle;
}

WINAPI_EXPORT BOOL WINAPI DeleteColorTransform(HTRANSFORM hxform) {
  const std::optional<Transform> t = Take(State().transforms, hxform);
  if (!t) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  lib::cmsDeleteTransform(t->transform);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI TranslateBitmapBits(HTRANSFORM hColorTransform, PVOID pSrcBits, BMFORMAT bmInput,
                                              DWORD dwWidth, DWORD dwHeight, DWORD dwInputStride, PVOID pDestBits,
                                              BMFORMAT bmOutput, DWORD dwOutputStride, PBMCALLBACKFN pfnCallBack,
                                              LONG_PTR ulCallbackData) {
  Transform t;
  {
    Handles& h = State();
    std::lock_guard<std::mutex> g(h.lock);
    const Transform* found = FindLocked(h.transforms, hColorTransform);
    if (!found) {
      SetCallError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Copied out so that the lock is free during the conversion. The callback may then call other
    // functions here without blocking on a mutex its own thread holds.
    t = *found;
  }
  const bool inOk = bmInput == BM_RGBTRIPLETS || bmInput == BM_BGRTRIPLETS;
  // The bitmap format must match the space the transform was built for: a CMYK transform writes
  // four bytes per pixel, an RGB one three.
  const bool outOk = (t.output == cmsSigRgbData && (bmOutput == BM_RGBTRIPLETS || bmOutput == BM_BGRTRIPLETS)) ||
                     (t.output == cmsSigCmykData && bmOutput == BM_CMYKQUADS);
  if (!pSrcBits || !pDestBits || !inOk || !outOk) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::size_t outPixel = bmOutput == BM_CMYKQUADS ? 4 : 3;
  // Rounds a row up to a multiple of four: 5 pixels take 15 bytes, and (15 + 3) with the low two
  // bits cleared is 16.
  const std::size_t inStride = dwInputStride ? dwInputStride : (std::size_t{dwWidth} * 3 + 3) & ~std::size_t{3};
  const std::size_t outStride = dwOutputStride ? dwOutputStride : (dwWidth * outPixel + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> rgb(std::size_t{dwWidth} * 3), out(std::size_t{dwWidth} * outPixel);
  for (DWORD y = 0; y < dwHeight; ++y) {
    const auto* in = static_cast<const std::uint8_t*>(pSrcBits) + y * inStride;
    for (DWORD x = 0; x < dwWidth; ++x) {
      const bool swap = bmInput == BM_BGRTRIPLETS;
      // The transform was built for RGB byte order, so BGR input is turned round first: bytes 10,
      // 20, 30 become 30, 20, 10.
      rgb[3 * x] = in[3 * x + (swap ? 2 : 0)];
      rgb[3 * x + 1] = in[3 * x + 1];
      rgb[3 * x + 2] = in[3 * x + (swap ? 0 : 2)];
    }
    lib::cmsDoTransform(t.transform, rgb.data(), out.data(), dwWidth);
    auto* dest = static_cast<std::uint8_t*>(pDestBits) + y * outStride;
    if (bmOutput == BM_BGRTRIPLETS) {
      for (DWORD x = 0; x < dwWidth; ++x) {
        dest[3 * x] = out[3 * x + 2];
        dest[3 * x + 1] = out[3 * x + 1];
        dest[3 * x + 2] = out[3 * x];
      }
    } else {
      // Only the pixels are written; padding bytes at the end of a destination row keep their old
      // contents.
      std::copy(out.begin(), out.end(), dest);
    }
    // The callback gets the count of finished rows, from 1 to dwHeight. Zero stops the call, even
    // after the last row, and the rows already written stay.
    if (pfnCallBack && !pfnCallBack(y + 1, dwHeight, ulCallbackData)) {
      SetCallError(ERROR_CANCELLED);
      return FALSE;
    }
  }
  return TRUE;
}

WINAPI_EXPORT size_t WINAPI ZuntLiveColorHandles() {
  Handles& h = State();
  std::lock_guard<std::mutex> g(h.lock);
  return h.profiles.size() + h.transforms.size();
}
