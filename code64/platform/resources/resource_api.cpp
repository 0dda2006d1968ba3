// FindResourceW and its kin over the compiled resource set of a module, and the loaders of
// bitmaps, icons and cursors.
#include "base/errors.h"
#include "base/handles.h"
#include "files/files.h"
#include "gdi/dib.h"
#include "gdi/gdi_objects.h"
#include "modules/module_registry.h"
#include "modules/modules.h"
#include "raster/blit.h"
#include "raster/stretch.h"
#include "resources/icons.h"
#include "resources/resource_script.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace zunt::win::res {
namespace raster = zunt::raster;
namespace {

// Compiled sets by the module's script and archive; kept for the process's life, so the
// resource pointers handed out stay valid (as a module's resources do while it is loaded).
struct SetCache {
  // Guards both containers below. The compiled sets themselves do not change after they are
  // stored, so they are read without it.
  std::mutex lock;
  std::map<std::tuple<const char*, const BYTE*, std::string>, std::unique_ptr<ResourceSet>> sets;
  // The resources of all the compiled sets, whether or not a caller has asked for them, so that a
  // handle can be checked before it is followed as a pointer.
  std::set<const Resource*> handedOut;
};

SetCache& Cache() {
  // Allocated and not deleted, so code that runs while the process shuts down can still use it.
  static auto* cache = new SetCache;
  return *cache;
}

// Returns the module's compiled resources, compiling them at first use; a null module means the
// program itself. The result is null if the module has no script. The pointer outlives the lock
// because sets are held by unique_ptr and not erased.
const ResourceSet* SetOf(HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  const char* script = nullptr;
  std::span<const BYTE> files;
  if (!ModuleResources(module, script, files) || !script) return nullptr;
  const BYTE* archive = files.empty() ? nullptr : files.data();
  SetCache& cache = Cache();
  // Held while compiling as well, so two threads asking for the same module do not compile it
  // twice and end up with different pointers.
  std::lock_guard guard(cache.lock);
  // The script's text is part of the key besides the addresses. If another script later sits at
  // the same address, it gets its own set instead of the old one.
  auto key = std::make_tuple(script, archive, std::string(script));
  auto it = cache.sets.find(key);
  if (it == cache.sets.end()) {
    std::map<std::string, std::span<const BYTE>> pictures;
    if (archive) ParseFileArchive(files, pictures);
    auto set = std::make_unique<ResourceSet>(CompileResourceScript(script, pictures));
    // Registered before the set can be returned, so Known accepts each pointer that Lookup gives
    // out.
    for (const auto& [k, r] : set->resources) cache.handedOut.insert(r.get());
    it = cache.sets.emplace(std::move(key), std::move(set)).first;
  }
  return it->second.get();
}

// Finds a resource by type and name and sets a different error for a missing argument, a module
// without resources and a name that is not there. The result belongs to the cache and must not be
// freed.
const Resource* Lookup(HMODULE module, LPCWSTR type, LPCWSTR name) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceSet* set = SetOf(module);
  if (!set) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const Resource* r = set->Find(IdOf(type), IdOf(name));
  if (!r) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return r;
}

// Compares addresses only and does not read through the handle, so a made-up HRSRC is answered
// with false.
bool Known(HRSRC resource) {
  SetCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  return cache.handedOut.count(reinterpret_cast<const Resource*>(resource)) != 0;
}

// Pixels in the display's 32-bit format.
raster::Bitmap ToDisplay(const raster::Surface& source, int width = 0, int height = 0) {
  // Made at the source's size. It is the target of a plain copy; when the size changes, it only
  // tells the translation table and the stretch which format to produce.
  raster::Bitmap out(raster::Format::Bpp32, source.width, source.height);
  if (!out.Valid()) return out;
  const std::vector<uint32_t> table = raster::TranslationTable(source, out.View());
  // Both sizes must be positive to scale. With 0 for either one, the picture keeps its own size.
  if (width > 0 && height > 0 && (width != source.width || height != source.height)) {
    raster::Stretch stretch;
    stretch.sourceRect = source.Bounds();
    stretch.width = width;
    stretch.height = height;
    stretch.sourceTable = table;
    return raster::StretchToFormat(source, stretch, out.View());
  }
  raster::Blit blit;
  blit.dest = out.View().Bounds();
  blit.source = &source;
  blit.sourceTable = table;
  raster::BitBlt(out.View(), blit);
  return out;
}

HBITMAP BitmapFromDib(const gdi::DibView& dib, int cx, int cy, bool dibSection) {
  raster::Bitmap pixels = gdi::DecodeDib(dib);
  if (!pixels.Valid()) return nullptr;
  // A DIB section at the picture's own size keeps the decoded format. Once it has to be scaled it
  // goes through ToDisplay and ends up with 32 bits, like an ordinary bitmap.
  if (dibSection && (cx <= 0 || cy <= 0 || (cx == dib.width && cy == dib.height)))
    return gdi::AddBitmap(std::move(pixels), true);
  return gdi::AddBitmap(ToDisplay(pixels.View(), cx, cy), dibSection);
}

// Icons and cursors.

struct IconObject {
  raster::Bitmap color;  // 32 bits
  raster::Bitmap mask;   // 1 bit, 1 where the screen shows through
  bool icon = true;
  // Filled for cursors only. For icons GetIconInfo reports the centre instead.
  POINT hotspot{};
  // Shared images ignore DestroyIcon and DestroyCursor and are left out of ZuntUserIconCount.
  bool shared = false;
};

struct IconTable {
  std::mutex lock;
  // Held by shared_ptr so that a caller can copy the reference under the lock and go on using the
  // image after another thread destroys the handle.
  std::map<HANDLE, std::shared_ptr<IconObject>> icons;
  // Finds the handle of a shared image again by module, kind (true for icons) and name. The size
  // is not part of the key, so the first size loaded is the one later shared loads get.
  std::map<std::tuple<HMODULE, bool, ResourceId>, HANDLE> shared;
  // Handles are numbers from a counter and not addresses: 0x60010, 0x60014 and so on. A destroyed
  // handle is not given out again, so a stale one is simply not found.
  uintptr_t next = 0x60010;
};

IconTable& Icons() {
  static auto* table = new IconTable;
  return *table;
}

// Takes the table's lock itself. A caller must not hold it already, because std::mutex cannot be
// locked twice by one thread.
HANDLE AddIcon(std::shared_ptr<IconObject> icon) {
  IconTable& t = Icons();
  std::lock_guard guard(t.lock);
  const HANDLE handle = reinterpret_cast<HANDLE>(t.next);
  t.next += 4;
  t.icons.emplace(handle, std::move(icon));
  return handle;
}

// An RT_ICON or RT_CURSOR image: the DIB of twice the height with its AND mask.
std::shared_ptr<IconObject> DecodeIconImage(const Resource& image, bool icon) {
  // A copy, because the hotspot is cut off and the header edited below, while the resource's own
  // bytes are handed out to callers and must stay as they are.
  std::vector<BYTE> data = image.data;
  auto object = std::make_shared<IconObject>();
  object->icon = icon;
  // A cursor image starts with its hotspot, two 16-bit numbers, ahead of the bitmap header. They
  // are removed so that the rest reads like an icon.
  if (!icon) {
    if (data.size() < 4) return nullptr;
    WORD x, y;
    std::memcpy(&x, data.data(), 2);
    std::memcpy(&y, data.data() + 2, 2);
    object->hotspot = {x, y};
    data.erase(data.begin(), data.begin() + 4);
  }
  if (data.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data.data(), sizeof header);
  // The height counts the colour rows and the mask rows together, so it must be positive and even:
  // 64 stands for a 32-row picture.
  if (header.biHeight <= 0 || (header.biHeight & 1)) return nullptr;
  // Written back halved, so that the DIB parser takes in the colour rows only and the mask is what
  // follows them.
  header.biHeight /= 2;
  std::memcpy(data.data(), &header, sizeof header);
  gdi::DibView dib;
  if (!gdi::ParsePackedDib(data.data(), data.size(), dib)) return nullptr;
  raster::Bitmap pixels = gdi::DecodeDib(dib);
  if (!pixels.Valid()) return nullptr;
  object->color = ToDisplay(pixels.View());
  const size_t maskStride = raster::StrideFor(raster::Format::Bpp1, dib.width);
  // The mask starts right behind the colour bits. This points into data, which therefore must not
  // be resized from here on.
  const BYTE* maskBits = dib.bits + dib.bitsSize;
  const size_t available = static_cast<size_t>(data.data() + data.size() - maskBits);
  // An image whose mask is cut short is refused whole, before any row is read past the end.
  if (available < maskStride * static_cast<size_t>(dib.height)) return nullptr;
  object->mask = raster::Bitmap(raster::Format::Bpp1, dib.width, dib.height, {{0, 0, 0}, {255, 255, 255}});
  const raster::Surface& m = object->mask.View();
  // DIB rows run from the bottom up while the surface runs from the top down, so the rows are
  // flipped: with 32 rows, row 0 is taken from stored row 31. The smaller of the two strides
  // limits each copy.
  for (LONG row = 0; row < dib.height; ++row)
    std::memcpy(m.Row(row), maskBits + static_cast<size_t>(dib.height - 1 - row) * maskStride,
                std::min<size_t>(maskStride, static_cast<size_t>(m.stride)));
  return object;
}

// The image of a group closest to the wanted size, the deeper one among equals.
std::shared_ptr<IconObject> LoadGroup(HMODULE module, LPCWSTR name, bool icon, int cx, int cy) {
  const Resource* group = Lookup(module, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR, name);
  if (!group) return nullptr;
  const std::vector<BYTE>& d = group->data;
  if (d.size() < 6) return nullptr;
  WORD count;
  std::memcpy(&count, d.data() + 4, 2);
  // Six bytes of header, then 14 for each entry, so 3 images need 48 bytes. Checking this once
  // covers the reads in the loop.
  if (d.size() < 6 + size_t{count} * 14) return nullptr;
  // Without a wanted size the standard 32 by 32 is looked for.
  const int wantX = cx > 0 ? cx : 32, wantY = cy > 0 ? cy : 32;
  int best = -1;
  long bestScore = 0;
  WORD bestBits = 0;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = d.data() + 6 + i * 14;
    int width, height;
    WORD bits;
    if (icon) {
      // The size is stored in one byte, which cannot hold 256, so 0 stands for it.
      width = e[0] ? e[0] : 256;
      height = e[1] ? e[1] : 256;
      std::memcpy(&bits, e + 6, 2);
    } else {
      WORD w, h;
      std::memcpy(&w, e, 2);
      std::memcpy(&h, e + 2, 2);
      width = w;
      // A cursor entry counts the mask rows too, so 64 means a height of 32.
      height = h / 2;
      std::memcpy(&bits, e + 6, 2);
    }
    // The sum of the differences in width and height. When 32 by 32 is wanted, both 16 by 16 and
    // 48 by 48 score 32; the one with more bits wins, and if those are equal too, the earlier
    // entry stays.
    const long score = std::labs(width - wantX) + std::labs(height - wantY);
    if (best < 0 || score < bestScore || (score == bestScore && bits > bestBits)) {
      best = i;
      bestScore = score;
      bestBits = bits;
    }
  }
  // Happens for a group with no entries, where the loop never runs.
  if (best < 0) return nullptr;
  WORD id;
  // The last two bytes of an entry give the number of the RT_ICON or RT_CURSOR resource that holds
  // the pixels.
  std::memcpy(&id, d.data() + 6 + best * 14 + 12, 2);
  const Resource* image = Lookup(module, icon ? RT_ICON : RT_CURSOR, MAKEINTRESOURCEW(id));
  if (!image) return nullptr;
  auto object = DecodeIconImage(*image, icon);
  if (!object) SetLastError(ERROR_INVALID_DATA);
  return object;
}

// The marks of the message-box icons, 5 x 7 cells, drawn three pixels a cell.
constexpr const char* kMarkQuestion[7] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
// In all three marks the strings must be five characters long and seven in number, as the drawing
// loop indexes them without looking for an end.
constexpr const char* kMarkExclamation[7] = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
constexpr const char* kMarkInformation[7] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};

// The shapes of the four message-box icons: a red disc with a white cross (hand), a blue
// disc with a white question mark or "i", a yellow triangle with a black "!". Other
// system icons and the cursors stay empty (every pixel shows the background).
void DrawSystemIcon(WORD id, const raster::Surface& color, const raster::Surface& mask) {
  const raster::Rgb red{200, 30, 30}, blue{30, 80, 200}, yellow{250, 200, 20}, white{255, 255, 255}, black{0, 0, 0};
  const char* const* mark = id == 32514 ? kMarkQuestion : id == 32515 ? kMarkExclamation : kMarkInformation;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Doubling keeps the sums in whole numbers, as the centre lies between two pixels at 15.5: x
      // 0 gives -31 and x 31 gives 31.
      const int dx = 2 * x - 31, dy = 2 * y - 31;  // twice the distance from the centre
      bool inside = false;
      raster::Rgb ink{};
      if (id == 32515) {
        // Apex at (15.5, 2), base from 1 to 30 at y 29.
        inside = y >= 2 && y <= 29 && std::abs(dx) <= (y - 2) * 29 / 27 + 1;
        ink = yellow;
      } else {
        // Radius 30 in doubled units, so the disc is 15 pixels from centre to edge.
        inside = dx * dx + dy * dy <= 30 * 30;
        ink = id == 32513 ? red : blue;
      }
      if (!inside) continue;
      if (id == 32513) {
        // The two diagonals make the cross. Each is three pixels wide in a row and runs from x 9
        // to 22, which keeps it inside the disc.
        if (std::abs(x - y) <= 1 && x > 8 && x < 23) ink = white;
        if (std::abs(x + y - 31) <= 1 && x > 8 && x < 23) ink = white;
      } else {
        // Finds the mark's cell for this pixel. The mark covers x 8 to 22 and 21 rows, starting at
        // y 8 in the triangle and y 6 in the discs.
        const int cx = (x - 8) / 3, cy = (y - (id == 32515 ? 8 : 6)) / 3;
        // The lower bounds are tested on x and y and not on the cell, because division rounds
        // towards zero: x 7 also gives cell 0 and would widen the mark. The tests come before the
        // array is read.
        if (x >= 8 && y >= (id == 32515 ? 8 : 6) && cx < 5 && cy < 7 && mark[cy][cx] == '#')
          ink = id == 32515 ? black : white;
      }
      raster::WritePixel(color, x, y, raster::RgbToPixel(color, ink));
      // Clears the mask bit so that the pixel is drawn; pixels outside the shape keep their 1 and
      // show the background.
      raster::WritePixel(mask, x, y, 0);
    }
}

// The system's icons and cursors: plain shapes of the standard size.
std::shared_ptr<IconObject> SystemImage(WORD id, bool icon) {
  const bool known = icon ? (id >= 32512 && id <= 32518)
                          : ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651));
  if (!known) return nullptr;
  auto object = std::make_shared<IconObject>();
  object->icon = icon;
  object->color = raster::Bitmap(raster::Format::Bpp32, 32, 32);
  // The mask starts with all bits set, so an image that is not drawn on is fully transparent.
  object->mask = raster::Bitmap(raster::Format::Bpp1, 32, 32, {{0, 0, 0}, {255, 255, 255}}, 0xFF);
  if (icon && id >= 32513 && id <= 32516) DrawSystemIcon(id, object->color.View(), object->mask.View());
  object->shared = true;
  return object;
}

// Common path of the icon and cursor loaders. A shared load returns the handle made earlier for
// the same name; otherwise a new image is made and entered in the table. A null instance means the
// system's images, which are known by number only.
HANDLE LoadIconOrCursor(HINSTANCE instance, LPCWSTR name, bool icon, int cx, int cy, bool shared) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceId key = IdOf(name);
  if (shared) {
    IconTable& t = Icons();
    std::lock_guard guard(t.lock);
    const auto it = t.shared.find({instance, icon, key});
    if (it != t.shared.end()) return it->second;
  }
  std::shared_ptr<IconObject> object =
      instance ? LoadGroup(instance, name, icon, cx, cy) : (key.id ? SystemImage(key.id, icon) : nullptr);
  if (!object) {
    if (!instance) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Overwrites the flag SystemImage set, so a system image loaded without sharing is the caller's
  // own and can be destroyed.
  object->shared = shared;
  const HANDLE handle = AddIcon(object);
  if (shared) {
    // The lock is taken again only now, since AddIcon above needs it for itself.
    IconTable& t = Icons();
    std::lock_guard guard(t.lock);
    t.shared[{instance, icon, key}] = handle;
  }
  return handle;
}

bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>& data) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The limit of 256 MiB bounds the memory used and also keeps the size within the DWORD that
  // ReadFile takes.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= (256 << 20);
  if (ok) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file counts as read without a call. Reading fewer bytes than the size found is a
    // failure, so the parser never sees a tail of zeros.
    ok = data.empty() || (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
                          read == data.size());
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

// The pointers lead into the image held by the table. They can be used only as long as the icon is
// not destroyed, for the lock is released on return.
bool IconPixels(HICON icon, const raster::Bitmap** color, const raster::Bitmap** mask) {
  IconTable& t = Icons();
  std::lock_guard guard(t.lock);
  const auto it = t.icons.find(icon);
  if (it == t.icons.end()) return false;
  *color = &it->second->color;
  *mask = &it->second->mask;
  return true;
}

}  // namespace zunt::win::res

using namespace zunt::win;
using namespace zunt::win::res;
namespace raster = zunt::raster;

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return reinterpret_cast<HRSRC>(const_cast<Resource*>(Lookup(module, type, name)));
}

// The language is ignored, so a name leads to the same resource whatever is asked for. The type
// comes before the name here, the other way round from FindResourceW.
HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD) {
  return FindResourceW(module, name, type);
}

BOOL WINAPI EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback, LONG_PTR param) {
  if (!type || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ResourceSet* set = SetOf(module);
  if (!set) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  const ResourceId wanted = IdOf(type);
  // The names first, so that a callback that loads resources meets no lock held.
  std::vector<ResourceId> names;
  for (const auto& [key, resource] : set->resources)
    if (key.first == wanted) names.push_back(key.second);
  if (names.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // Not const, because the callback takes a writable string pointer. A text name points into this
  // list and lasts only for the enumeration, so a callback that wants to keep it must copy it.
  for (ResourceId& name : names) {
    LPWSTR shown = name.id ? MAKEINTRESOURCEW(name.id) : name.name.data();
    if (!callback(module, type, shown, param)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}

// Returns the address of the resource's bytes in the cache. There is no separate memory object,
// which is why LockResource can hand back its argument.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  if (!resource || !Known(resource)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<BYTE*>(reinterpret_cast<const Resource*>(resource)->data.data());
}

LPVOID WINAPI LockResource(HGLOBAL resource) { return resource; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  if (!resource || !Known(resource)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(reinterpret_cast<const Resource*>(resource)->data.size());
}

// There is nothing to free, as the bytes belong to the cache. For this call FALSE is the Windows
// result for success.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const Resource* r = Lookup(instance, RT_BITMAP, name);
  if (!r) return nullptr;
  gdi::DibView dib;
  if (!gdi::ParsePackedDib(r->data.data(), r->data.size(), dib)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return BitmapFromDib(dib, 0, 0, false);
}

// Loads shared and at the standard size, so repeated calls give the same handle and the caller
// need not destroy it.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) { return LoadIconOrCursor(instance, name, true, 0, 0, true); }

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return LoadIconOrCursor(instance, name, false, 0, 0, true);
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) {
    gdi::DibView dib;
    // Declared outside the branch because dib refers to these bytes until BitmapFromDib has
    // decoded them.
    std::vector<BYTE> file;
    if (flags & LR_LOADFROMFILE) {
      // A number in place of a name cannot be a path, so it is turned away before being read as a
      // string.
      if (IS_INTRESOURCE(name) || !ReadWholeFile(name, file)) return nullptr;
      if (!gdi::ParseBmpFile(file.data(), file.size(), dib)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
      }
    } else {
      const Resource* r = Lookup(instance, RT_BITMAP, name);
      if (!r) return nullptr;
      if (!gdi::ParsePackedDib(r->data.data(), r->data.size(), dib)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
      }
    }
    return BitmapFromDib(dib, cx, cy, (flags & LR_CREATEDIBSECTION) != 0);
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    if (flags & LR_LOADFROMFILE) {
      SetLastError(ERROR_NOT_SUPPORTED);  // Stand-in (not Windows): icon files load from modules only
      return nullptr;
    }
    // Without LR_SHARED each call makes a new image, which the caller has to destroy.
    return LoadIconOrCursor(instance, name, type == IMAGE_ICON, cx, cy, (flags & LR_SHARED) != 0);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

namespace {

// The kind of image is not checked; the two exported calls differ only in the error they set for
// an unknown handle.
BOOL DestroyIconOrCursor(HANDLE handle, DWORD error) {
  IconTable& t = Icons();
  std::lock_guard guard(t.lock);
  const auto it = t.icons.find(handle);
  if (it == t.icons.end()) {
    SetLastError(error);
    return FALSE;
  }
  // A shared image stays in the table and the call still reports success, since other users may
  // hold the same handle. Erasing drops the table's reference, and a GetIconInfo in progress keeps
  // its own.
  if (!it->second->shared) t.icons.erase(it);  // shared ones live with their module
  return TRUE;
}

}  // namespace

BOOL WINAPI DestroyIcon(HICON icon) { return DestroyIconOrCursor(icon, ERROR_INVALID_ICON_HANDLE); }
BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIconOrCursor(cursor, ERROR_INVALID_CURSOR_HANDLE); }

BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  std::shared_ptr<IconObject> object;
  {
    // Only the reference is taken under the lock, so the pixels are copied without holding up
    // other threads.
    IconTable& t = Icons();
    std::lock_guard guard(t.lock);
    const auto it = t.icons.find(icon);
    if (it != t.icons.end()) object = it->second;
  }
  if (!object || !info) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  // Makes bitmaps of their own, with palette and pixels, so the caller can change or delete them
  // without touching the icon.
  auto copy = [](const raster::Bitmap& b) {
    const raster::Surface& s = b.View();
    raster::Bitmap out(s.format, s.width, s.height, std::vector<raster::Rgb>(s.palette.begin(), s.palette.end()));
    for (int32_t y = 0; y < s.height; ++y) std::memcpy(out.View().Row(y), s.Row(y), static_cast<size_t>(s.stride));
    return out;
  };
  info->fIcon = object->icon;
  // An icon's hotspot is its centre, 16 for a width of 32; a cursor reports the one stored in its
  // image.
  info->xHotspot = object->icon ? static_cast<DWORD>(object->color.View().width / 2) : object->hotspot.x;
  info->yHotspot = object->icon ? static_cast<DWORD>(object->color.View().height / 2) : object->hotspot.y;
  info->hbmMask = gdi::AddBitmap(copy(object->mask), false);
  info->hbmColor = gdi::AddBitmap(copy(object->color), false);
  return TRUE;
}

// Counts the icons and cursors that a caller still has to destroy. Shared ones stay in the table
// by design and would only blur the number.
UINT WINAPI ZuntUserIconCount(void) {
  IconTable& t = Icons();
  std::lock_guard guard(t.lock);
  return static_cast<UINT>(std::count_if(t.icons.begin(), t.icons.end(), [](const auto& e) { return !e.second->shared; }));
}
