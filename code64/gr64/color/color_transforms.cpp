// DrvIcmCreateColorTransform and DrvIcmDeleteColorTransform over the colour-management
// module. Every pair made is kept, so that a second transform on one PDEV neither leaks
// the first nor has a delete release a transform GDI still uses.
#include "color/color_transforms.h"

#include "entry/pdev_hooks.h"

#include "mscms/icm.h"

#include <algorithm>
#include <new>
#include <vector>

struct ColorTransformSet {
  struct Pair {
    HTRANSFORM transform;
    HPROFILE profile;
  };
  std::vector<Pair> pairs;
};

namespace {

void Release(const ColorTransformSet::Pair& pair) {
  if (pair.transform) DeleteColorTransform(pair.transform);
  if (pair.profile) CloseColorProfile(pair.profile);
}

// Keeps a pair; false when there is no memory to keep it.
bool Keep(Pdev* pdev, ColorTransformSet::Pair pair) {
  if (!pdev->colorTransforms) pdev->colorTransforms = new (std::nothrow) ColorTransformSet();
  if (!pdev->colorTransforms) return false;
  try {
    pdev->colorTransforms->pairs.push_back(pair);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void ColorTransformReleaseAll(Pdev* pdev) {
  if (!pdev->colorTransforms) return;
  for (const auto& pair : pdev->colorTransforms->pairs) Release(pair);
  delete pdev->colorTransforms;
  pdev->colorTransforms = nullptr;
}

void ColorTransformTakeOver(Pdev* from, Pdev* to) {
  if (!from->colorTransforms) return;
  if (!to->colorTransforms) {
    to->colorTransforms = from->colorTransforms;
    from->colorTransforms = nullptr;
    return;
  }
  // Pairs that cannot be moved stay with the old PDEV, which releases them when disabled.
  auto& pairs = from->colorTransforms->pairs;
  while (!pairs.empty() && Keep(to, pairs.back())) pairs.pop_back();
}

extern "C" {

HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID, ULONG,
                                         PVOID pvDestProfile, ULONG cjDestProfile, PVOID, ULONG, DWORD) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return nullptr;
  PROFILE dest{PROFILE_MEMBUFFER, pvDestProfile, cjDestProfile};
  HPROFILE profile = OpenColorProfileW(&dest, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!profile) return nullptr;
  HTRANSFORM transform = CreateColorTransformW(pLogColorSpace, profile, nullptr, BEST_MODE);
  // A profile whose transform could not be made is closed at once; one that cannot be
  // kept is not handed to GDI.
  if (!transform || !Keep(pdev, {transform, profile})) {
    Release({transform, profile});
    return nullptr;
  }
  return transform;
}

BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  Pdev* pdev = PdevFromHandle(dhpdev);
  if (!pdev) return FALSE;
  // A transform this PDEV does not keep (unknown, or deleted before) releases nothing.
  if (!pdev->colorTransforms || !hcmXform) return TRUE;
  auto& pairs = pdev->colorTransforms->pairs;
  const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.transform == hcmXform; });
  if (it != pairs.end()) {
    Release(*it);
    pairs.erase(it);
  }
  return TRUE;
}

}  // extern "C"
