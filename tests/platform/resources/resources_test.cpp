// Module resources: the package's and the test module's templates, bitmaps, icons and
// cursors through FindResourceW and the loaders; damaged parts refused, the rest kept.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "dialogs/winmenu.h"
#include "gdi/gdi_objects.h"
#include "modules/resources.h"
#include "resources/resource_script.h"
#include "resources/winres.h"
#include "windows.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace raster = zunt::raster;

// A DLGTEMPLATEEX read back: the header fields and each control's id, class and text.
struct ParsedControl {
  DWORD id;
  DWORD style;
  WORD classAtom;
  std::u16string className, text;
};
struct ParsedDialog {
  DWORD style;
  DWORD exStyle;
  WORD count;
  short cx, cy;
  std::u16string caption, face;
  WORD points;
  std::vector<ParsedControl> controls;
};

class Reader {
 public:
  Reader(const BYTE* p, size_t n) : p_(p), end_(p + n) {}
  template <typename T>
  T Get() {
    T v{};
    EXPECT_LE(sizeof v, static_cast<size_t>(end_ - p_));
    if (sizeof v <= static_cast<size_t>(end_ - p_)) std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  std::u16string Text() {
    std::u16string s;
    for (WORD c; (c = Get<WORD>()) != 0 && p_ <= end_;) s += static_cast<char16_t>(c);
    return s;
  }
  void Align(const BYTE* base) {
    while ((p_ - base) % 4) ++p_;
  }

 private:
  const BYTE* p_;
  const BYTE* end_;
};

ParsedDialog ParseTemplate(const BYTE* data, size_t size) {
  Reader r(data, size);
  ParsedDialog d{};
  EXPECT_EQ(r.Get<WORD>(), 1);
  EXPECT_EQ(r.Get<WORD>(), 0xFFFF);
  r.Get<DWORD>();
  d.exStyle = r.Get<DWORD>();
  d.style = r.Get<DWORD>();
  d.count = r.Get<WORD>();
  r.Get<short>();
  r.Get<short>();
  d.cx = r.Get<short>();
  d.cy = r.Get<short>();
  r.Text();  // menu
  r.Text();  // class
  d.caption = r.Text();
  if (d.style & 0x40) {
    d.points = r.Get<WORD>();
    r.Get<WORD>();
    r.Get<WORD>();
    d.face = r.Text();
  }
  for (WORD i = 0; i < d.count; ++i) {
    r.Align(data);
    ParsedControl c{};
    r.Get<DWORD>();
    r.Get<DWORD>();
    c.style = r.Get<DWORD>();
    for (int k = 0; k < 4; ++k) r.Get<short>();
    c.id = r.Get<DWORD>();
    const WORD first = r.Get<WORD>();
    if (first == 0xFFFF) {
      c.classAtom = r.Get<WORD>();
    } else {
      c.className = std::u16string(1, static_cast<char16_t>(first)) + r.Text();
    }
    c.text = r.Text();
    EXPECT_EQ(r.Get<WORD>(), 0);
    d.controls.push_back(c);
  }
  return d;
}

class Resources : public zunt::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    package_ = LoadLibraryW(u"zuntrus.dll");
    test_ = LoadLibraryW(u"zunttestres.dll");
    ASSERT_NE(package_, nullptr);
    ASSERT_NE(test_, nullptr);
    objects_ = ZuntGdiObjectCount(0);
  }
  void TearDown() override {
    EXPECT_EQ(ZuntGdiObjectCount(0), objects_) << "GDI objects leaked";
    EXPECT_EQ(ZuntUserIconCount(), 0u) << "icons leaked";
    FreeLibrary(test_);
    FreeLibrary(package_);
  }
  static ParsedDialog Template(HMODULE module, LPCWSTR name) {
    HRSRC found = FindResourceW(module, name, RT_DIALOG);
    EXPECT_NE(found, nullptr);
    if (!found) return {};
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return ParseTemplate(data, SizeofResource(module, found));
  }
  HMODULE package_ = nullptr;
  HMODULE test_ = nullptr;
  UINT objects_ = 0;
};

TEST_F(Resources, PackageKeepsItsStringsAndGainsTheProgressDialog) {
  WCHAR text[32];
  ASSERT_EQ(LoadStringW(package_, 41, text, 32), 2);
  EXPECT_EQ(std::u16string(text), u"A4");

  const ParsedDialog progress = Template(package_, MAKEINTRESOURCEW(4006));
  EXPECT_EQ(progress.caption, u"Printing Preferences");
  EXPECT_EQ(progress.face, u"MS Shell Dlg");
  EXPECT_EQ(progress.points, 8);
  EXPECT_TRUE(progress.style & 0x40);  // DS_SETFONT follows from the font line
  ASSERT_EQ(progress.count, 1);
  EXPECT_EQ(progress.controls[0].id, 5005u);
  EXPECT_EQ(progress.controls[0].classAtom, 0x82);  // STATIC by its atom
  EXPECT_EQ(progress.controls[0].style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
}

// The preset tiles' shortcut menu is a menu resource of both language libraries: one
// popup whose entries are "Manage..." (20003) and "Change..." (20002) in that order, the
// places the presets module greys by. A menu section without a popup is refused.
TEST_F(Resources, TheTilesMenuIsAMenuOfEachLanguage) {
  for (const auto& [library, manage] : {std::pair{u"zuntrus.dll", u"&Manage presets..."},
                                        {u"zuntrgm.dll", u"Voreinstellungen &verwalten..."}}) {
    HMODULE module = LoadLibraryW(library);
    ASSERT_NE(module, nullptr);
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(20001));
    ASSERT_NE(menu, nullptr);
    HMENU entries = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(entries), 2);
    EXPECT_EQ(GetMenuItemID(entries, 0), 20003u);
    EXPECT_EQ(GetMenuItemID(entries, 1), 20002u);
    WCHAR text[64] = {};
    GetMenuStringW(entries, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), manage);
    DestroyMenu(menu);
    FreeLibrary(module);
  }
  EXPECT_EQ(LoadMenuW(package_, MAKEINTRESOURCEW(20999)), nullptr);

  namespace res = zunt::win::res;
  const res::ResourceSet set = res::CompileResourceScript(
      "[Menu 5]\nItem=Orphan,1\n[Menu 6]\n[Menu 7]\nPopup=P\nItem=No id\n[Menu 8]\nPopup=P\nItem=Kept,3\n", {});
  ASSERT_EQ(set.refused.size(), 3u);
  EXPECT_EQ(set.refused[0], "line 2: bad menu line Item");
  EXPECT_EQ(set.refused[1], "line 4: menu without a Popup");
  EXPECT_EQ(set.refused[2], "line 6: bad menu line Item");
  EXPECT_EQ(set.Find(res::ResourceId{4, {}}, res::ResourceId{5, {}}), nullptr);
  EXPECT_NE(set.Find(res::ResourceId{4, {}}, res::ResourceId{8, {}}), nullptr);
}

// Every page the generator wrote is a template of its language library: a control class or
// style the script compiler does not know would leave the page out, and its sheet could not
// show it.
TEST_F(Resources, EveryGeneratedPageIsATemplateOfItsLanguageLibrary) {
  for (const auto& [file, library] : {std::pair{"dialogs_us.strings", u"zuntrus.dll"}, {"dialogs_gm.strings", u"zuntrgm.dll"}}) {
    HMODULE module = LoadLibraryW(library);
    ASSERT_NE(module, nullptr) << file;
    std::ifstream in(std::string(ZUNT_PAGE_DIALOGS_DIR) + "/" + file);
    ASSERT_TRUE(in) << file;
    int pages = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("[Dialog ", 0) != 0) continue;
      const int id = std::stoi(line.substr(8));
      ++pages;
      EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << file << ": page " << id;
    }
    EXPECT_GT(pages, 10) << file;
    FreeLibrary(module);
  }
}

TEST_F(Resources, TemplatesKeepControlOrderClassesAndStyles) {
  const ParsedDialog d = Template(test_, MAKEINTRESOURCEW(100));
  EXPECT_EQ(d.exStyle, static_cast<DWORD>(WS_EX_CONTEXTHELP));
  EXPECT_EQ(d.cx, 240);
  ASSERT_EQ(d.count, 13);
  struct Expected {
    DWORD id;
    WORD atom;
    std::u16string className, text;
  };
  const Expected expected[] = {
      {0xFFFFFFFF, 0x82, u"", u"&Copies:"}, {1001, 0x81, u"", u""}, {1002, 0x80, u"", u"&Collate"},
      {1003, 0x80, u"", u"Portrait"}, {1004, 0x80, u"", u"Landscape"}, {1005, 0x85, u"", u""},
      {1006, 0x83, u"", u""}, {1007, 0x84, u"", u""}, {1008, 0, u"msctls_trackbar32", u""},
      {1009, 0, u"SysTabControl32", u""}, {1010, 0, u"SysTreeView32", u""}, {1, 0x80, u"", u"OK"},
      {2, 0x80, u"", u"Cancel"}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(d.controls[i].id, expected[i].id) << i;
    EXPECT_EQ(d.controls[i].classAtom, expected[i].atom) << i;
    EXPECT_EQ(d.controls[i].className, expected[i].className) << i;
    EXPECT_EQ(d.controls[i].text, expected[i].text) << i;
  }
  EXPECT_FALSE(d.controls[9].style & WS_VISIBLE);  // NOT WS_VISIBLE
  EXPECT_EQ(d.controls[1].style & 0x2000u, 0x2000u);  // ES_NUMBER

  // By name in any case and by "#id"; the refused templates are absent, not half there.
  EXPECT_NE(FindResourceW(test_, u"named", RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceW(test_, u"#100", RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceW(test_, MAKEINTRESOURCEW(101), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(test_, MAKEINTRESOURCEW(102), RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceW(test_, MAKEINTRESOURCEW(100), RT_BITMAP), nullptr);
  EXPECT_EQ(SizeofResource(test_, reinterpret_cast<HRSRC>(&objects_)), 0u);  // not a resource handle
  EXPECT_EQ(LoadResource(test_, nullptr), nullptr);
}

TEST_F(Resources, BitmapsOfEveryDepthLoadAtTheirSize) {
  struct Case {
    HMODULE* module;
    LPCWSTR name;
    LONG width, height;
    WORD dibBits;
  };
  const Case cases[] = {{&test_, MAKEINTRESOURCEW(10), 48, 48, 4},
                        {&test_, MAKEINTRESOURCEW(11), 64, 48, 4},  // RLE4
                        {&test_, MAKEINTRESOURCEW(12), 32, 32, 1},
                        {&test_, MAKEINTRESOURCEW(13), 64, 40, 8},
                        {&package_, MAKEINTRESOURCEW(6001), 50, 69, 8},
                        {&package_, u"WaterMarkPage", 48, 64, 24}};
  for (const Case& c : cases) {
    HBITMAP bitmap = LoadBitmapW(*c.module, c.name);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    EXPECT_EQ(info.bmBitsPixel, 32);  // compatible with the display
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_TRUE(DeleteObject(bitmap));
    // The resource itself is the packed DIB as the file holds it.
    HRSRC found = FindResourceW(*c.module, c.name, RT_BITMAP);
    ASSERT_NE(found, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(*c.module, found)));
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biBitCount, c.dibBits);
  }
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(LoadBitmapW(package_, MAKEINTRESOURCEW(6999)), nullptr);
  EXPECT_EQ(LoadBitmapW(test_, MAKEINTRESOURCEW(15)), nullptr);  // the truncated file was refused
}

TEST_F(Resources, PixelsOfLoadedBitmapsAreWhereTheFileDrawsThem) {
  HBITMAP duplex = LoadBitmapW(test_, MAKEINTRESOURCEW(11));
  HBITMAP staple = LoadBitmapW(test_, MAKEINTRESOURCEW(12));
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(staple, nullptr);
  const raster::Surface& d = zunt::win::gdi::FindBitmap(duplex)->pixels.View();
  const raster::Surface& s = zunt::win::gdi::FindBitmap(staple)->pixels.View();
  struct Probe {
    const raster::Surface* surface;
    int x, y;
    raster::Rgb rgb;
  };
  const Probe probes[] = {
      {&d, 0, 0, {192, 192, 192}},   // background
      {&d, 6, 6, {0, 0, 0}},         // top-left corner of the left page
      {&d, 10, 8, {255, 255, 255}},  // inside the page
      {&d, 31, 10, {0, 0, 255}},     // the binding mark on the long edge
      {&s, 4, 4, {255, 255, 255}},   // the page outline
      {&s, 16, 16, {0, 0, 0}},
  };
  for (const Probe& p : probes) {
    const raster::Rgb got = raster::PixelToRgb(*p.surface, raster::ReadPixel(*p.surface, p.x, p.y));
    EXPECT_EQ(got, p.rgb) << p.x << "," << p.y;
  }
  DeleteObject(duplex);
  DeleteObject(staple);
}

TEST_F(Resources, IconsAndCursorsAreSharedAndPickTheSizeAsked) {
  HCURSOR hot = LoadCursorW(package_, MAKEINTRESOURCEW(8000));
  ASSERT_NE(hot, nullptr);
  EXPECT_EQ(LoadCursorW(package_, MAKEINTRESOURCEW(8000)), hot);
  EXPECT_NE(LoadCursorW(package_, MAKEINTRESOURCEW(8001)), nullptr);
  EXPECT_EQ(LoadCursorW(package_, MAKEINTRESOURCEW(8002)), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), nullptr);

  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(hot, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 0u);
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  HICON small = static_cast<HICON>(LoadImageW(package_, MAKEINTRESOURCEW(7900), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(ZuntUserIconCount(), 1u);
  ASSERT_TRUE(GetIconInfo(small, &info));
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_FALSE(DestroyIcon(small));
  EXPECT_EQ(LoadIconW(test_, MAKEINTRESOURCEW(21)), nullptr);  // the image runs past its file
}

TEST_F(Resources, BitmapFilesLoadThroughTheMachinesFiles) {
  const std::string source = zunt::test::PackageDir() + "/../tests/platform/resources/data/tray_paper.bmp";
  FILE* in = std::fopen(source.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<BYTE> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  HANDLE file = CreateFileW(u"C:\\tray.bmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);

  HBITMAP dib = static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\tray.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(dib, nullptr);
  BITMAP bm{};
  GetObjectW(dib, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);  // a DIB section keeps the file's format
  EXPECT_NE(bm.bmBits, nullptr);
  HBITMAP scaled = static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\tray.bmp", IMAGE_BITMAP, 32, 20, LR_LOADFROMFILE));
  ASSERT_NE(scaled, nullptr);
  GetObjectW(scaled, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 20);
  DeleteObject(dib);
  DeleteObject(scaled);
  EXPECT_EQ(LoadImageW(nullptr, u"C:\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

// A data-file load reads a resource module's strings and pictures out of its file, running
// nothing of it: they read as a load of the module as code reads them. A file replaced
// between two loads gives the new file's resources; a load made before keeps its own
// until it is freed.
TEST_F(Resources, DataFileLoadsReadTheFileAsItStandsAtTheLoad) {
  auto install = [](const char* module, const std::u16string& windowsPath) {
    zunt::win::MappedPath mapped;
    ASSERT_EQ(zunt::win::MapWindowsPath(windowsPath, mapped), static_cast<DWORD>(ERROR_SUCCESS));
    std::filesystem::copy_file(zunt::test::ModuleDir() + "/" + module, mapped.host,
                               std::filesystem::copy_options::overwrite_existing);
  };
  auto text = [](HMODULE m, UINT id) {
    WCHAR buffer[64];
    return std::u16string(buffer, LoadStringW(m, id, buffer, 64));
  };
  auto bitmap = [](HMODULE m, WORD id) {
    HRSRC found = FindResourceW(m, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!found) return std::vector<BYTE>();
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(m, found)));
    return std::vector<BYTE>(data, data + SizeofResource(m, found));
  };
  const std::u16string path = zunt::win::DriverDirectory() + u"\\zuntlang.dll";
  ASSERT_NO_FATAL_FAILURE(install("zunttestres.so", path));
  HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(data, nullptr) << GetLastError();
  EXPECT_NE(data, test_);
  EXPECT_EQ(text(data, 1), u"First string");
  EXPECT_EQ(text(data, 1), text(test_, 1));
  for (WORD id : {10, 11, 14}) {
    EXPECT_FALSE(bitmap(data, id).empty()) << id;
    EXPECT_EQ(bitmap(data, id), bitmap(test_, id)) << id;
  }
  EXPECT_EQ(Template(data, MAKEINTRESOURCEW(100)).controls.size(), Template(test_, MAKEINTRESOURCEW(100)).controls.size());
  EXPECT_EQ(GetProcAddress(data, "ZuntResourceScript"), nullptr);  // nothing of a data file is code

  // A link added to the file leaves its content as it was: a new load is the standing one,
  // though the link, a tick of the file system's clock later, changed the file's times.
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    zunt::win::MappedPath mapped;
    ASSERT_EQ(zunt::win::MapWindowsPath(path, mapped), static_cast<DWORD>(ERROR_SUCCESS));
    std::filesystem::create_hard_link(mapped.host, mapped.host + ".link");
    HMODULE linked = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(linked, data);
    EXPECT_TRUE(FreeLibrary(linked));
    std::filesystem::remove(mapped.host + ".link");
  }

  // Replaced in place while that load stands: the standing load keeps what it read, a new
  // load reads the new file.
  ASSERT_NO_FATAL_FAILURE(install("zuntrus.so", path));
  HMODULE replaced = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, data);
  EXPECT_EQ(text(replaced, 13036), text(package_, 13036));
  EXPECT_EQ(text(replaced, 1), text(package_, 1));
  EXPECT_EQ(text(data, 1), u"First string");
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(replaced));

  // Replaced by another file under the name, between two loads.
  zunt::win::MappedPath mapped;
  ASSERT_EQ(zunt::win::MapWindowsPath(path, mapped), static_cast<DWORD>(ERROR_SUCCESS));
  std::filesystem::copy_file(zunt::test::ModuleDir() + "/zunttestres.so", mapped.host + ".new");
  std::filesystem::rename(mapped.host + ".new", mapped.host);
  HMODULE again = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(text(again, 1), u"First string");
  EXPECT_EQ(bitmap(again, 10), bitmap(test_, 10));
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_FALSE(FreeLibrary(again));

  // A file that is no module is refused.
  std::ofstream(mapped.host, std::ios::trunc) << "not a module";
  EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

}  // namespace
