// Transforms handed to drivers: a font's notional-to-device transform and a stroke's
// world-to-device transform.
#include "engine/engine_objects.h"

namespace zunt::engine {

namespace {

class XformImpl final : public Xform {
 public:
  explicit XformImpl(const XFORML& m) { object_.m = m; }
  // The pointer goes into object_, so it is valid only while this XformImpl lives.
  XFORMOBJ* Get() override { return &object_.xo; }
  XformObject object_;
};

}  // namespace

std::unique_ptr<Xform> Xform::Create(const XFORML& matrix) { return std::make_unique<XformImpl>(matrix); }

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  Record("XFORMOBJ_iGetXform");
  if (!pxo) return DDI_ERROR_XFORM;
  // The cast steps from the XFORMOBJ back to the XformObject around it, so pxo must come from Get.
  const XFORML& m = reinterpret_cast<XformObject*>(pxo)->m;
  if (pxform) *pxform = m;
  // The most general kind is tested first: eM11 = 2 with eDx = 5 gives GX_SCALE.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return (m.eDx != 0 || m.eDy != 0) ? GX_OFFSET : GX_IDENTITY;
}
