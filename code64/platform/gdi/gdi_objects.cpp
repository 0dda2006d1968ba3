// The GDI object table: handles, kinds, deletion and counts.
#include "gdi/gdi_objects.h"

#include "base/errors.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace zunt::win::gdi {
namespace {

// One lock guards both the map and next. It isn't recursive, so code holding it must not call
// FindObject or AddObject. Handles run 0x40010, 0x40014, 0x40018 and aren't reused after deletion.
struct Table {
  std::mutex lock;
  std::map<HANDLE, std::shared_ptr<GdiObject>> objects;
  uintptr_t next = 0x40010;
};

Table& Objects() {
  static auto* table = new Table;  // outlives modules detached at exit
  return *table;
}

}  // namespace

// The object is visible to other threads once inserted, so its kind and fields must be set before
// the call.
HANDLE AddObject(std::shared_ptr<GdiObject> object) {
  Table& t = Objects();
  std::lock_guard guard(t.lock);
  const HANDLE handle = reinterpret_cast<HANDLE>(t.next);
  t.next += 4;
  t.objects.emplace(handle, std::move(object));
  return handle;
}

// Kind 0 matches any object. The returned pointer keeps the object alive after its handle is
// deleted. Failure sets no last error; that is left to callers.
std::shared_ptr<GdiObject> FindObject(HANDLE handle, DWORD kind) {
  Table& t = Objects();
  std::lock_guard guard(t.lock);
  const auto it = t.objects.find(handle);
  if (it == t.objects.end() || (kind && it->second->kind != kind)) return nullptr;
  return it->second;
}

std::shared_ptr<BitmapObject> FindBitmap(HANDLE handle) {
  // The kind test makes the downcast valid, and a null result stays null.
  return std::static_pointer_cast<BitmapObject>(FindObject(handle, OBJ_BITMAP));
}

bool EraseObject(HANDLE handle) {
  Table& t = Objects();
  std::lock_guard guard(t.lock);
  return t.objects.erase(handle) != 0;
}

// Refusing invalid pixels here means bitmaps added this way have a usable surface.
HBITMAP AddBitmap(raster::Bitmap pixels, bool dibSection) {
  if (!pixels.Valid()) return nullptr;
  auto object = std::make_shared<BitmapObject>();
  object->kind = OBJ_BITMAP;
  object->pixels = std::move(pixels);
  object->dibSection = dibSection;
  return AddObject(std::move(object));
}

}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;
namespace raster = zunt::raster;

BOOL WINAPI DeleteObject(HANDLE object) {
  if (IsStock(object)) return TRUE;  // stock objects stay
  Table& t = Objects();
  // Held from lookup to erase, so no other thread can remove the entry in between. DCs are refused
  // here and go through EraseObject instead.
  std::lock_guard guard(t.lock);
  const auto it = t.objects.find(object);
  if (it == t.objects.end() || it->second->kind == OBJ_DC || it->second->kind == OBJ_MEMDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  t.objects.erase(it);
  return TRUE;
}

DWORD WINAPI GetObjectType(HANDLE object) {
  auto found = FindObject(object, 0);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->kind;
}

int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) {
  auto found = FindObject(object, 0);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (found->kind == OBJ_FONT) {
    if (!buffer) return sizeof(LOGFONTW);
    // A short buffer gets the front part of the LOGFONTW: 28 bytes hold everything before the face
    // name. Bitmaps below are copied whole or not at all.
    const int n = std::min<int>(size, sizeof(LOGFONTW));
    if (n <= 0) return 0;
    std::memcpy(buffer, &static_cast<FontObject&>(*found).logFont, static_cast<size_t>(n));
    return n;
  }
  if (found->kind == OBJ_BITMAP) {
    const raster::Surface& s = static_cast<BitmapObject&>(*found).pixels.View();
    BITMAP bm{0, s.width, s.height, static_cast<LONG>(s.stride), 1,
              static_cast<WORD>(raster::BitsPerPixel(s.format)), nullptr};
    // Only a DIB section exposes its pixels. The pointer is borrowed and is good only while the
    // bitmap object lives.
    if (static_cast<BitmapObject&>(*found).dibSection) bm.bmBits = s.bits;
    if (!buffer) return sizeof bm;
    if (size < static_cast<int>(sizeof bm)) return 0;
    std::memcpy(buffer, &bm, sizeof bm);
    return sizeof bm;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<FontObject>();
  object->kind = OBJ_FONT;
  object->logFont = *font;
  // The caller's name may fill the whole array, so the last character is forced to zero to end it.
  object->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return AddObject(std::move(object));
}

UINT WINAPI ZuntGdiObjectCount(DWORD kind) {
  Table& t = Objects();
  std::lock_guard guard(t.lock);
  UINT count = 0;
  // Kind 0 counts all kinds, DCs included. The condition adds 1 or 0, and stock objects add 0.
  for (const auto& [handle, object] : t.objects) count += (!kind || object->kind == kind) && !object->stock;
  return count;
}
