// Composed paths, name parsing, file helpers and the install-copy matrix against the
// stand-in's file times.
#include "context_test_support.h"
#include "lifecycle/context_life.h"
#include "storage/file_utils.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using PathsTest = SamplePrinterTest;

// FILETIME counts steps of 100 nanoseconds, so the 20000000 added to or taken from this value in
// the tests below is two seconds.
constexpr std::uint64_t kYear2022 = 132854688000000000ull;  // a FILETIME in January 2022
// The closing backslash is part of the value, so a file name can be appended directly.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// A null pointer becomes "(null)", so a test that expects u"" also proves that the function
// returned an empty string and not null.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }
// For failure messages: the ASCII of a wide name.
std::string Narrow(const WCHAR* s) {
  std::string out;
  // Each unit outside ASCII becomes one question mark, and a null name gives an empty string.
  for (; s && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
  return out;
}

// CREATE_ALWAYS empties a file that is already there, so a test can call this again to replace
// both text and time. A writeTime of 0 leaves the time that the write itself produced. The
// function has to return void because ASSERT_NE leaves it with a plain return; the calling test
// then still goes on.
void WriteFileText(const std::u16string& path, const char* text, std::uint64_t writeTime = 0) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(f, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
  // The time is set after the text is written, since a write moves the last-write time to the
  // present.
  if (writeTime) {
    // FILETIME holds the low half first: the cast keeps the lower 32 bits and the shift supplies
    // the upper 32.
    FILETIME t{static_cast<DWORD>(writeTime), static_cast<DWORD>(writeTime >> 32)};
    SetFileTime(f, nullptr, nullptr, &t);
  }
  CloseHandle(f);
}

std::string ReadFileText(const std::u16string& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // An absent file reads as a text no test writes, so a comparison fails with a readable message.
  if (f == INVALID_HANDLE_VALUE) return "(missing)";
  char buffer[64] = {};
  DWORD n = 0;
  // One byte less than the buffer is read, so at most 63 bytes of a file are compared.
  ReadFile(f, buffer, sizeof buffer - 1, &n, nullptr);
  CloseHandle(f);
  return std::string(buffer, n);
}

TEST_F(PathsTest, ComposingInSystemDirectories) {
  WCHAR small[12], fits[17], big[MAX_PATH];
  EXPECT_EQ(Str(PathInWindowsDir(small, 12, u"a.ini")), u"");  // 10 + 1 + 5 + 1 > 12
  // The boundary case: the path has 16 characters and the terminator makes 17, exactly the size
  // given.
  EXPECT_EQ(Str(PathInWindowsDir(fits, 17, u"a.ini")), u"C:\\Windows\\a.ini");
  EXPECT_EQ(Str(PathInSystemDir(big, MAX_PATH, u"a.ini")), u"C:\\Windows\\System32\\a.ini");
  struct Case {
    const char16_t *name, *expect;
  };
  // Each leading "..\" climbs one folder from System32: one step gives C:\Windows, two give C:\. A
  // name without such a step gives an empty result, and so do four steps, which would pass the
  // root.
  for (const Case& c : {Case{u"..\\a.ini", u"C:\\Windows\\a.ini"}, Case{u"..\\..\\a.ini", u"C:\\a.ini"},
                        Case{u"a.ini", u""}, Case{u"..\\..\\..\\..\\a.ini", u""}})
    EXPECT_EQ(Str(PathInSystemDirParent(big, MAX_PATH, c.name)), c.expect) << Narrow(c.name);
  EXPECT_EQ(Str(PathInDriverDir(big, MAX_PATH, u"zuntmodel.ini", Printer())),
            std::u16string(kDriverDir) + u"zuntmodel.ini");
  // The buffer is given visible content first, so an empty string in it can only come from the
  // call.
  big[0] = u'x';
  EXPECT_EQ(Str(PathInDriverDir(big, MAX_PATH, u"a.ini", nullptr)), u"");  // no driver record
}

TEST_F(PathsTest, ExpandingSystemPrefixes) {
  struct Case {
    const char16_t *name, *expect;
    bool result;
  };
  const Case cases[] = {
      {u"%SystemDrive%\\Data\\u.ini", u"C:\\\\Data\\u.ini", true},
      {u"%SYSTEMROOT%\\u.ini", u"C:\\Windows\\\\u.ini", true},
      {u"Data\\u.ini", u"Data\\u.ini", false},
      {u"D:\\u.ini", u"D:\\u.ini", true},
      {u"%TEMP%\\u.ini", u"%TEMP%\\u.ini", false},
  };
  for (const Case& c : cases) {
    // The name is expanded in place, so each case needs a writable copy. The copy below moves the
    // characters without their terminator, which the zero fill supplies.
    WCHAR name[MAX_PATH] = {};
    std::char_traits<WCHAR>::copy(name, c.name, std::char_traits<WCHAR>::length(c.name));
    EXPECT_EQ(PathExpandSystemPrefix(name, MAX_PATH), c.result) << Narrow(c.name);
    EXPECT_EQ(Str(name), c.expect);
  }
}

TEST_F(PathsTest, NameParsing) {
  // Starting at 99 makes it visible that the call really stores 0 when there is no extension.
  std::uint32_t n = 99;
  // The dot in the folder name must not count. With no dot after the last backslash the whole leaf
  // comes back.
  EXPECT_EQ(Str(PathFindExtension(u"C:\\dir.x\\file", &n)), u"file");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Str(PathFindExtension(u"C:\\a\\b.tar.gz", &n)), u"gz");
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(Str(PathFindBaseName(u"C:\\a\\b.tar.gz", &n)), u"b.tar.gz");
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(Str(PathFindLeaf(u"noslash")), u"noslash");
  EXPECT_EQ(PathFindLeaf(nullptr), nullptr);
  // Three letters after the dot pass and four do not; a name that starts with the dot fails as
  // well, since nothing stands before it.
  for (auto [path, expect] : {std::pair{u"a.ini", true}, {u"a.text", false}, {u".ini", false}, {u"a", false}})
    EXPECT_EQ(PathHasShortExtension(path), expect) << Narrow(path);
  WCHAR out[MAX_PATH];
  // A leaf without a dot is replaced as a whole, which matches PathFindExtension returning the
  // leaf itself for such a path.
  ASSERT_TRUE(PathSetQualityExtension(out, u"C:\\dir.x\\file", MAX_PATH));
  EXPECT_EQ(Str(out), u"C:\\dir.x\\zsq");
  ASSERT_TRUE(PathSetQualityExtension(out, u"C:\\d\\user0003.zsd", MAX_PATH));
  EXPECT_EQ(Str(out), u"C:\\d\\user0003.zsq");
  EXPECT_FALSE(PathReplaceExtension(out, MAX_PATH, u"", u"zsq"));
  // C:\long.zsq needs 11 characters and a terminator, 12 in all, and only 8 are offered.
  EXPECT_FALSE(PathReplaceExtension(out, 8, u"C:\\long.zsd", u"zsq"));
}

TEST_F(PathsTest, FileHelpersReportWhatReallyHappened) {
  const std::u16string file = u"C:\\ProgramData\\f.txt";
  WriteFileText(file, "0123456789");
  // Windows refuses to delete a read-only file, so PathDeleteFile has to clear the attributes
  // before it deletes, and has to restore both when the delete fails.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  // Held open without sharing: the delete fails, is reported, and the attributes come back.
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::uint8_t bytes[32] = {};
  EXPECT_EQ(FileReadBytes(held, bytes, sizeof bytes), 10);  // fewer than asked
  EXPECT_EQ(FileWriteBytes(held, bytes, 4), -1);             // opened for reading only
  EXPECT_FALSE(PathDeleteFile(file.c_str()));
  EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  CloseHandle(held);
  // The file is still read-only here; with the blocking handle closed, the same call now succeeds.
  // The repeat below reports false because nothing is left to delete.
  EXPECT_TRUE(PathDeleteFile(file.c_str()));
  EXPECT_FALSE(PathDeleteFile(file.c_str()));
  EXPECT_FALSE(PathFileExists(file.c_str()));

  WriteFileText(u"C:\\ProgramData\\m1.tmp", "a");
  WriteFileText(u"C:\\ProgramData\\m2.tmp", "b");
  // This folder matches the same pattern as the two files, to show that only files are removed.
  CreateDirectoryW(u"C:\\ProgramData\\m3.tmp", nullptr);
  EXPECT_TRUE(PathDeleteMatching(u"C:\\ProgramData\\*.tmp"));
  EXPECT_FALSE(PathFileExists(u"C:\\ProgramData\\m1.tmp"));
  EXPECT_NE(GetFileAttributesW(u"C:\\ProgramData\\m3.tmp"), INVALID_FILE_ATTRIBUTES);  // folders stay
  // Only the folder still matches, and a call that deletes no file returns false.
  EXPECT_FALSE(PathDeleteMatching(u"C:\\ProgramData\\*.tmp"));
  // A pattern without a folder is refused: it lists the current folder, and its matches
  // would be deleted at the drive's root.
  WriteFileText(u"C:\\Windows\\System32\\m4.tmp", "c");
  // Files of this name lie in both places a bare pattern could reach, so a wrong delete in either
  // would show.
  WriteFileText(u"C:\\m4.tmp", "d");
  // C:m4.tmp has a drive but no backslash, so it is relative to that drive's current folder and is
  // refused like the others.
  for (const WCHAR* bare : {u"*.tmp", u"m4.tmp", u"C:m4.tmp"}) EXPECT_FALSE(PathDeleteMatching(bare));
  EXPECT_TRUE(PathFileExists(u"C:\\m4.tmp"));
  EXPECT_TRUE(PathFileExists(u"C:\\Windows\\System32\\m4.tmp"));

  WriteFileText(u"C:\\ProgramData\\plain", "x");
  EXPECT_FALSE(PathCreateDirectory(u"C:\\ProgramData\\plain"));  // a file is not a folder
  // The folder has existed since the pattern test above: finding it already there counts as
  // success.
  EXPECT_TRUE(PathCreateDirectory(u"C:\\ProgramData\\m3.tmp"));
  EXPECT_FALSE(PathFileExists(u"C:\\ProgramData\\m3.tmp"));
}

TEST_F(PathsTest, CompareWriteTimes) {
  const std::u16string a = u"C:\\ProgramData\\a", b = u"C:\\ProgramData\\b";
  WriteFileText(a, "a", kYear2022);
  WriteFileText(b, "b", kYear2022 + 20000000);
  // With 1 the first file must be the older one; with 0 the two times must be equal. A missing
  // file makes the comparison false.
  EXPECT_TRUE(PathCompareWriteTimes(a.c_str(), b.c_str(), 1));
  EXPECT_FALSE(PathCompareWriteTimes(b.c_str(), a.c_str(), 1));
  EXPECT_FALSE(PathCompareWriteTimes(a.c_str(), b.c_str(), 0));
  EXPECT_FALSE(PathCompareWriteTimes(a.c_str(), u"C:\\ProgramData\\none", 1));
  WriteFileText(b, "b", kYear2022);
  EXPECT_TRUE(PathCompareWriteTimes(a.c_str(), b.c_str(), 0));
}

TEST_F(PathsTest, InstallCopyMatrix) {
  constexpr std::uint64_t kSource = kYear2022;
  enum Target { Missing, Older, Same, Newer };
  struct Case {
    std::uint16_t type;
    int mode;
    Target target;
    bool result;
    // The text left in the target tells whether the copy happened, which the result alone does
    // not: type 1 keeps an existing target and still returns true.
    const char* after;
  };
  // Type 1 copies only when the target is missing. Type 2 in mode 0 copies whenever the times
  // differ; in mode 1 it copies only over a missing or older target. Equal times give false in
  // both modes.
  const Case cases[] = {
      {1, 0, Missing, true, "source"}, {1, 0, Older, true, "target"}, {1, 0, Newer, true, "target"},
      {2, 0, Missing, true, "source"}, {2, 0, Older, true, "source"}, {2, 0, Same, false, "target"},
      {2, 0, Newer, true, "source"},  // mode 0 replaces a newer target too
      {2, 1, Missing, true, "source"}, {2, 1, Older, true, "source"}, {2, 1, Same, false, "target"},
      {2, 1, Newer, false, "target"},
  };
  ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  WriteFileText(std::u16string(kDriverDir) + u"src.ini", "source", kSource);
  const std::u16string target = u"C:\\ProgramData\\t.ini";
  for (const Case& c : cases) {
    // Each case starts without a target, so Missing is real and no text survives from the case
    // before.
    DeleteFileW(target.c_str());
    if (c.target == Older) WriteFileText(target, "target", kSource - 20000000);
    if (c.target == Same) WriteFileText(target, "target", kSource);
    if (c.target == Newer) WriteFileText(target, "target", kSource + 20000000);
    EXPECT_EQ(PathInstallFileEx(target.c_str(), u"src.ini", c.type, ctx.get(), c.mode), c.result)
        << "type " << c.type << " mode " << c.mode << " target " << c.target;
    EXPECT_EQ(ReadFileText(target), c.after) << "type " << c.type << " mode " << c.mode << " target " << c.target;
  }
  // A missing source copies nothing; the same file is in place.
  EXPECT_FALSE(PathInstallFile(u"C:\\ProgramData\\none.ini", nullptr, 2, ctx.get()));
  EXPECT_TRUE(PathInstallFile((std::u16string(kDriverDir) + u"src.ini").c_str(), nullptr, 2, ctx.get()));
  // A relative target lands in the system directory, replacing only a missing or older one.
  EXPECT_TRUE(PathInstallToSystemDir(u"src.ini", nullptr, 2, ctx.get()));
  EXPECT_EQ(ReadFileText(u"C:\\Windows\\System32\\src.ini"), "source");
  EXPECT_FALSE(PathInstallToSystemDir(u"src.ini", nullptr, 2, ctx.get()));  // up to date
  // Copies between absolute names compare the two times.
  EXPECT_FALSE(PathCopyIfDifferent(u"relative.ini", target.c_str(), 2));
  // The target comes first and the source second. The installed copy has the source's write time,
  // so nothing is copied.
  EXPECT_FALSE(PathCopyIfDifferent(u"C:\\Windows\\System32\\src.ini", (std::u16string(kDriverDir) + u"src.ini").c_str(), 2));
  WriteFileText(target, "newer", kSource + 20000000);
  // The target is two seconds newer and is still overwritten: here a difference is enough,
  // whichever file is older.
  EXPECT_TRUE(PathCopyIfDifferent(target.c_str(), (std::u16string(kDriverDir) + u"src.ini").c_str(), 2));
  EXPECT_EQ(ReadFileText(target), "source");
}

}  // namespace
}  // namespace zunt::test
