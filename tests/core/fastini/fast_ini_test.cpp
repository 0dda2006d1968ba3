// Whole-file INI access: reading a file once, section and key lookups that resume where
// the last one ended, building a section block and rewriting the file with it first.
#include "storage/fast_ini.h"
#include "support/machine_fixture.h"

#include "windows.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

using FastIniTest = MachineTest;

constexpr char16_t kFile[] = u"C:\\ProgramData\\settings.zsd";

void WriteBytes(const WCHAR* path, const std::string& bytes) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(f);
}

std::string ReadBytes(const WCHAR* path) {
  char* buffer = FastIniReadFile(path);
  std::string bytes = buffer ? buffer : "(none)";
  FastIniFree(buffer);
  return bytes;
}

// A file buffer that goes back through FastIniFree.
struct Loaded {
  explicit Loaded(const std::string& text) {
    WriteBytes(kFile, text);
    buffer = FastIniReadFile(kFile);
  }
  ~Loaded() { FastIniFree(buffer); }
  char* buffer = nullptr;
};

TEST_F(FastIniTest, ReadFileNeedsAnAbsolutePathAndReadsAMissingFileAsEmptyWithoutCreatingIt) {
  EXPECT_EQ(FastIniReadFile(u"settings.zsd"), nullptr);
  EXPECT_EQ(FastIniReadFile(nullptr), nullptr);
  for (const char16_t* missing : {kFile, u"C:\\ProgramData\\NoFolder\\settings.zsd"}) {
    char* buffer = FastIniReadFile(missing);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], '\0');
    FastIniFree(buffer);
    EXPECT_EQ(GetFileAttributesW(missing), INVALID_FILE_ATTRIBUTES);
  }
  Loaded loaded("[A]\r\nk=v");  // no final line end: still terminated
  ASSERT_NE(loaded.buffer, nullptr);
  EXPECT_STREQ(loaded.buffer, "[A]\r\nk=v");
}

TEST_F(FastIniTest, FindSectionMatchesTheWholeNameIgnoringCase) {
  Loaded loaded("x=1\r\n[Printer Two]\r\na=2\r\n[printer]\r\nb=3\r\n[Last]");
  const char* buf = loaded.buffer;
  struct Case {
    const char16_t* name;
    const char* expected;  // the text from the section start, or null
  } cases[] = {
      {u"PRINTER", "b=3\r\n[Last]"},
      {u"printer two", "a=2\r\n[printer]\r\nb=3\r\n[Last]"},
      {u"Printer T", nullptr},  // a prefix of a header is no match
      {u"Last", ""},            // header on the last line, no line end
      {u"Missing", nullptr},
  };
  for (const Case& c : cases) {
    const char* start = FastIniFindSection(c.name, buf);
    if (!c.expected) {
      EXPECT_EQ(start, nullptr) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    } else {
      ASSERT_NE(start, nullptr);
      EXPECT_STREQ(start, c.expected);
    }
  }
}

TEST_F(FastIniTest, LookupsInWriteOrderAdvanceWithoutWrapping) {
  for (const char* eol : {"\r\n", "\n"}) {
    const std::string e(eol);
    Loaded loaded("[Other]" + e + "k1=wrong" + e + "[P]" + e + "k1=one" + e + "K2=two" + e + "k3=three" + e +
                  "[Next]" + e + "k4=no" + e);
    const char* section = FastIniFindSection(u"P", loaded.buffer);
    ASSERT_NE(section, nullptr);
    std::uint32_t position = 0;
    WCHAR out[16];
    const std::string afterFirst = "k1=one" + e;
    EXPECT_EQ(FastIniGetString(u"k1", u"d", out, 16, section, &position), 3);
    EXPECT_EQ(std::u16string(out), u"one");
    EXPECT_EQ(position, afterFirst.size());  // at the start of the next key line
    EXPECT_EQ(FastIniGetString(u"k2", u"d", out, 16, section, &position), 3);  // letter case differs
    EXPECT_EQ(std::u16string(out), u"two");
    EXPECT_EQ(FastIniGetString(u"k3", u"d", out, 16, section, &position), 5);
    EXPECT_EQ(std::u16string(out), u"three");
    const std::uint32_t atEnd = position;
    // A missing key: one full circle, the default, and the position stays put.
    EXPECT_EQ(FastIniGetString(u"k4", u"dflt", out, 16, section, &position), 0);
    EXPECT_EQ(std::u16string(out), u"dflt");
    EXPECT_EQ(position, atEnd);
    // An earlier key is found by wrapping to the section start.
    EXPECT_EQ(FastIniGetString(u"k1", u"d", out, 16, section, &position), 3);
    EXPECT_EQ(position, afterFirst.size());
  }
}

TEST_F(FastIniTest, KeyLinesMatchOnlyTheKeyDirectlyFollowedByEquals) {
  Loaded loaded("[P]\r\nsize =1\r\nsizes=2\r\nempty=\r\nnum=-42\r\nlong=abcdefghij\r\nlast=9");
  const char* section = FastIniFindSection(u"P", loaded.buffer);
  ASSERT_NE(section, nullptr);
  struct Case {
    const char16_t* key;
    std::uint32_t capacity;
    std::uint16_t count;
    const char16_t* text;
  } cases[] = {
      {u"size", 16, 0, u"d"},       // a blank before '=' is part of the key
      {u"empty", 16, 0, u"d"},      // an empty value reads as the default
      {u"long", 5, 4, u"abcd"},     // cut to capacity - 1
      {u"last", 16, 1, u"9"},       // last line without a line end
      {u"sizes", 16, 1, u"2"},
  };
  for (const Case& c : cases) {
    std::uint32_t position = 0;
    WCHAR out[16];
    EXPECT_EQ(FastIniGetString(c.key, u"d", out, c.capacity, section, &position), c.count);
    EXPECT_EQ(std::u16string(out), c.text);
  }
  std::uint32_t position = 0;
  EXPECT_EQ(FastIniGetInt(u"num", 5, section, &position), -42);
  EXPECT_EQ(FastIniGetInt(u"empty", 5, section, &position), 5);
  // Numbers beyond 32 bits saturate rather than wrap.
  Loaded big("[N]\r\nhigh=9999999999\r\nlow=-99999\r\nedge=2147483648\r\nblank=  12x\r\n");
  const char* numbers = FastIniFindSection(u"N", big.buffer);
  ASSERT_NE(numbers, nullptr);
  position = 0;
  EXPECT_EQ(FastIniGetInt(u"high", 0, numbers, &position), INT32_MAX);
  EXPECT_EQ(FastIniGetInt(u"low", 0, numbers, &position), -99999);
  EXPECT_EQ(FastIniGetInt(u"edge", 0, numbers, &position), INT32_MAX);
  EXPECT_EQ(FastIniGetInt(u"blank", 0, numbers, &position), 12);
  // No section: the default, and the position goes back to the start.
  position = 12;
  WCHAR out[4];
  EXPECT_EQ(FastIniGetString(u"num", u"x", out, 4, nullptr, &position), 0);
  EXPECT_EQ(std::u16string(out), u"x");
  EXPECT_EQ(position, 0u);
}

// One lookup of a script: the key, and the position set before it (kKeep: where the last
// lookup left it).
constexpr std::uint32_t kKeep = UINT32_MAX;
struct Lookup {
  const char16_t* key;
  std::uint32_t position = kKeep;
};

// What a lookup gave: the count, the text and the position it left.
struct Answer {
  std::uint16_t count;
  std::u16string text;
  std::uint32_t position;
  bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << a.count << " '" << std::string(a.text.begin(), a.text.end()) << "' at " << a.position;
}

TEST(FastIniCursorTest, ACursorAnswersEveryLookupAsTheScanFromThePositionDoes) {
  const std::string e = "\r\n";
  const std::string before = "[Before]" + e + "k1=before" + e;
  const std::string body = "k1=one" + e + "K2=two" + e + "k3=" + e + "dup=first" + e + "k4=four" + e +
                           "dup=second" + e + "=novalue" + e + "noequals" + e + "k5 =spaced" + e + "a=b=c" + e +
                           "empty=\r" + e + "lone=x\ry" + e + "dup=" + e + "last=end";
  const std::u16string longKey(600, u'x');
  struct Case {
    const char* name;
    std::string text;  // the file; the section is [P]
    std::vector<Lookup> script;
  } cases[] = {
      {"in order", before + "[P]" + e + body + e + "[After]" + e + "k9=after",
       {{u"k1"}, {u"k2"}, {u"k3"}, {u"dup"}, {u"k4"}, {u"dup"}, {u"k5 "}, {u"a"}, {u"last"}}},
      {"out of order and missing", before + "[P]" + e + body + e + "[After]" + e + "k9=after",
       {{u"last"}, {u"k4"}, {u"k1"}, {u"nothere"}, {u"k9"}, {u"K3"}, {u"k2"}, {u"k5"}, {u"noequals"}, {u""},
        {u"novalue"}, {u"lone"}, {u"empty"}, {u"LAST"}, {u"missing"}}},
      {"duplicates from every position", before + "[P]" + e + body + e,
       {{u"dup", 0}, {u"dup"}, {u"dup"}, {u"dup"}, {u"dup"}, {u"k4", 0}, {u"dup"}, {u"k1"}, {u"DUP"}, {u"last"},
        {u"dup"}}},
      {"names that match across a line or an equals sign", before + "[P]" + e + body + e,
       {{u"nothere"}, {u"a=b"}, {u"k1=one\r\nK2"}, {u"k1"}, {u"a=b"}, {u"dup=first\r\nk4"}, {u"k1=o"}}},
      {"positions that are no line's start", before + "[P]" + e + body + e + "[After]" + e + "k9=after" + e,
       {{u"nothere", 3}, {u"k1", 3}, {u"k2", 130}, {u"k9", 136}, {u"nothere", 140}, {u"k9", 127}, {u"k4", 2}, {u"nothere"},
        {u"dup", 1}}},
      {"the end without a line end", "[P]" + e + "k1=one" + e + "k2=two",
       {{u"k2"}, {u"nothere"}, {u"k1"}, {u"k2"}, {u"k2"}, {u"nothere", 0}, {u"k1", 14}}},
      {"an empty section", before + "[P]" + e + "[After]" + e + "k9=after", {{u"k9"}, {u"k9", 0}, {u"k1"}}},
      {"a header on the last line", before + "[P]", {{u"k1"}, {u"nothere"}}},
      {"a key too long", "[P]" + e + std::string(600, 'x') + "=1" + e,
       {{u"nothere"}, {longKey.c_str()}}},
  };
  for (const Case& c : cases) {
    const char* section = FastIniFindSection(u"P", c.text.c_str());
    ASSERT_NE(section, nullptr) << c.name;
    // The scan, a cursor left to itself, and one whose index a first missing key made.
    std::uint32_t scanPosition = 0;
    FastIniCursor cursor(section);
    FastIniCursor indexed(section);
    WCHAR out[16];
    ASSERT_EQ(FastIniGetString(u"zdmNotInAnySection", u"d", out, 16, indexed), 0);
    ASSERT_TRUE(indexed.Indexed());
    ASSERT_EQ(indexed.position(), 0u);
    for (std::size_t step = 0; step < c.script.size(); ++step) {
      const Lookup& l = c.script[step];
      if (l.position != kKeep) scanPosition = cursor.position() = indexed.position() = l.position;
      Answer scanned{};
      scanned.count = FastIniGetString(l.key, u"dflt", out, 16, section, &scanPosition);
      scanned.text = out;
      scanned.position = scanPosition;
      for (FastIniCursor* read : {&cursor, &indexed}) {
        Answer got{};
        got.count = FastIniGetString(l.key, u"dflt", out, 16, *read);
        got.text = out;
        got.position = read->position();
        EXPECT_EQ(got, scanned) << c.name << ", step " << step << (read == &indexed ? ", indexed" : "");
      }
      // Numbers come through the same lookup.
      std::uint32_t numberPosition = scanPosition;
      FastIniCursor numbers(section);
      numbers.position() = numberPosition;
      EXPECT_EQ(FastIniGetInt(l.key, -7, numbers), FastIniGetInt(l.key, -7, section, &numberPosition)) << c.name;
      EXPECT_EQ(numbers.position(), numberPosition) << c.name;
    }
  }
  // A few answers spelled out, so the table cannot agree on a wrong answer.
  const std::string text = "[P]" + e + body + e;
  FastIniCursor cursor(FastIniFindSection(u"P", text.c_str()));
  WCHAR out[16];
  const auto lookup = [&](const char16_t* key) {
    const std::uint16_t count = FastIniGetString(key, u"dflt", out, 16, cursor);
    return std::to_string(count) + ":" + std::string(out, out + std::char_traits<WCHAR>::length(out)) + "@" +
           std::to_string(cursor.position());
  };
  EXPECT_EQ(lookup(u"nothere"), "0:dflt@0");
  EXPECT_TRUE(cursor.Indexed());
  EXPECT_EQ(lookup(u"DUP"), "5:first@32");     // the first at or after the position
  EXPECT_EQ(lookup(u"dup"), "6:second@53");
  EXPECT_EQ(lookup(u"dup"), "0:dflt@117");     // the next is empty: missing, and the lookup moves on
  EXPECT_EQ(lookup(u"dup"), "5:first@32");     // none after the position: the first from the start
  EXPECT_EQ(lookup(u"k3"), "0:dflt@21");       // an empty value
  EXPECT_EQ(lookup(u"nothere"), "0:dflt@21");  // a miss keeps the position
  EXPECT_EQ(lookup(u"a=b"), "1:c@92");
  EXPECT_EQ(lookup(u"lone"), "1:x@111");       // a lone CR ends the value, not the line
}

TEST_F(FastIniTest, TheBlockHoldsCrLfLinesAndRefusesWhatDoesNotFit) {
  std::vector<char> block(kFastIniBlockCapacity, 0);
  std::uint32_t length = 0;
  ASSERT_TRUE(FastIniBeginSection(&length, u"", block.data()));  // an empty name adds nothing
  EXPECT_EQ(length, 0u);
  ASSERT_TRUE(FastIniBeginSection(&length, u"Office ,2,", block.data()));
  ASSERT_TRUE(FastIniAppendKey(&length, u"zdmA", u"1", block.data()));
  ASSERT_TRUE(FastIniAppendKey(&length, u"zdmB", u"", block.data()));
  ASSERT_TRUE(FastIniAppendKey(&length, u"", u"ignored", block.data()));
  ASSERT_TRUE(FastIniAppendKey(&length, u"wdmText", u"a\r\n[x]\nb", block.data()));  // no forged lines
  EXPECT_EQ(std::string(block.data(), length), "[Office ,2,]\r\nzdmA=1\r\nzdmB=\r\nwdmText=a  [x] b\r\n");

  // A line that would pass the capacity is refused whole.
  std::vector<char> small(12, 0);
  length = 0;
  ASSERT_TRUE(FastIniAppendKey(&length, u"k", u"12345", small.data(), 12));  // 9 bytes
  EXPECT_FALSE(FastIniAppendKey(&length, u"k", u"1", small.data(), 12));     // 5 more
  EXPECT_EQ(length, 9u);
  EXPECT_FALSE(FastIniBeginSection(&length, u"S", small.data(), 12));
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(small[9], '\0');
}

TEST_F(FastIniTest, ReplaceSectionPutsTheNewBlockFirstAndKeepsTheRest) {
  DriverContext ctx{};
  ContextWorkArea work{};
  ctx.work = &work;
  const std::string block = "[P]\r\nk=new\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"first", "[P]\r\nk=old\r\n[B]\r\nb=1\r\n", block + "[B]\r\nb=1\r\n"},
      {"later", "[A]\r\na=1\r\n[p]\r\nk=old\r\nj=2\r\n[B]\r\nb=1", block + "[A]\r\na=1\r\n[B]\r\nb=1"},
      {"last", "[A]\r\na=1\r\n[P]\r\nk=old", block + "[A]\r\na=1\r\n"},
      {"absent", "[A]\r\na=1\r\n[PX]\r\nz=9", block + "[A]\r\na=1\r\n[PX]\r\nz=9"},
      {"empty", "", block},
  };
  for (const Case& c : cases) {
    WriteBytes(kFile, c.before);
    EXPECT_TRUE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), static_cast<std::uint32_t>(block.size())))
        << c.name;
    EXPECT_EQ(ReadBytes(kFile), c.after) << c.name;
  }
  EXPECT_FALSE(FastIniReplaceSection(nullptr, kFile, u"P", block.data(), 1));
  EXPECT_FALSE(FastIniReplaceSection(&ctx, kFile, nullptr, block.data(), 1));
}

TEST_F(FastIniTest, ARefusedRewriteLeavesTheFileAndStoresTheError) {
  DriverContext ctx{};
  ContextWorkArea work{};
  ctx.work = &work;
  const std::string before = "[A]\r\na=1\r\n[P]\r\nk=old\r\n";
  WriteBytes(kFile, before);
  // Another opener without sharing: neither the read nor the rewrite may proceed.
  HANDLE holder = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::string block = "[P]\r\nk=new\r\n";
  EXPECT_FALSE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), static_cast<std::uint32_t>(block.size())));
  EXPECT_EQ(work.lastError, static_cast<std::int32_t>(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);
  EXPECT_EQ(ReadBytes(kFile), before);
}

// A section of a thousand keys, several of them long strings, as a plain save writes it.
std::vector<std::pair<std::u16string, std::u16string>> ThousandKeys() {
  std::vector<std::pair<std::u16string, std::u16string>> keys;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    std::u16string value = i % 10 == 0 ? std::u16string(250, u'A' + i % 26) : std::u16string(n.begin(), n.end());
    keys.emplace_back(u"zdmKey" + std::u16string(n.begin(), n.end()), value);
  }
  return keys;
}

TEST_F(FastIniTest, AThousandKeysPastThirtyTwoKilobytesSaveWholeAndReadInOrderWithoutAWrap) {
  DriverContext ctx{};
  ContextWorkArea work{};
  ctx.work = &work;
  WriteBytes(kFile, "[Other]\r\nx=1\r\n");
  const auto keys = ThousandKeys();
  FastIniBlock block;
  ASSERT_TRUE(block.BeginSection(u"P"));
  for (const auto& [key, value] : keys) ASSERT_TRUE(block.AppendKey(key.c_str(), value.c_str()));
  ASSERT_GT(block.size(), kFastIniBlockCapacity);
  ASSERT_TRUE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), block.size()));
  EXPECT_EQ(ReadBytes(kFile), std::string(block.data(), block.size()) + "[Other]\r\nx=1\r\n");

  Loaded loaded(ReadBytes(kFile));
  const char* section = FastIniFindSection(u"P", loaded.buffer);
  ASSERT_NE(section, nullptr);
  std::uint32_t position = 0;
  WCHAR out[300];
  for (const auto& [key, value] : keys) {
    const std::uint32_t before = position;
    ASSERT_EQ(FastIniGetString(key.c_str(), u"", out, 300, section, &position), value.size());
    EXPECT_EQ(std::u16string(out), value);
    // Found on the line at the position: the position moves by exactly that line.
    EXPECT_EQ(position - before, key.size() + 1 + value.size() + 2);
  }
  // A missing key circles the section once and leaves the position where it was.
  const std::uint32_t atEnd = position;
  EXPECT_EQ(FastIniGetString(u"zdmMissing", u"none", out, 300, section, &position), 0);
  EXPECT_EQ(std::u16string(out), u"none");
  EXPECT_EQ(position, atEnd);
}

// The names in the file's folder, to see that no new file is left behind.
std::vector<std::u16string> FolderNames() {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"C:\\ProgramData\\*", &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

TEST_F(FastIniTest, AFailedRewriteLeavesTheOldFileWholeAndNoNewFileBehind) {
  DriverContext ctx{};
  ContextWorkArea work{};
  ctx.work = &work;
  const std::string before = "[A]\r\na=1\r\n[P]\r\nk=old\r\n";
  WriteBytes(kFile, before);
  const auto namesBefore = FolderNames();
  const std::string block = "[P]\r\nk=new\r\n";

  FastIniFailNextRewriteWrite();  // fails after the new file was created
  EXPECT_FALSE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), static_cast<std::uint32_t>(block.size())));
  EXPECT_EQ(work.lastError, static_cast<std::int32_t>(ERROR_WRITE_FAULT));
  EXPECT_EQ(ReadBytes(kFile), before);
  EXPECT_EQ(FolderNames(), namesBefore);

  // A read-only file fails as creating it would, and stays as it was.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), static_cast<std::uint32_t>(block.size())));
  EXPECT_EQ(work.lastError, static_cast<std::int32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes(kFile), before);
  EXPECT_EQ(FolderNames(), namesBefore);
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));

  // The next rewrite goes through.
  EXPECT_TRUE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), static_cast<std::uint32_t>(block.size())));
  EXPECT_EQ(ReadBytes(kFile), block + "[A]\r\na=1\r\n");
  EXPECT_EQ(FolderNames(), namesBefore);
}

TEST_F(FastIniTest, ARewriteKeepsTheFilesAttributesAndSecurity) {
  DriverContext ctx{};
  ContextWorkArea work{};
  ctx.work = &work;
  WriteBytes(kFile, "[P]\r\nk=old\r\n");
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Everyone may read, nobody else is named: a descriptor no new file would get.
  SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  std::vector<std::uint8_t> acl(256);
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, FILE_ALL_ACCESS, everyone));
  FreeSid(everyone);
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
  ASSERT_TRUE(SetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, &descriptor));
  const auto dacl = [] {
    DWORD needed = 0;
    GetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<std::uint8_t> bytes(needed);
    GetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, bytes.data(), needed, &needed);
    return bytes;
  };
  const auto daclBefore = dacl();

  const std::string block = "[P]\r\nk=new\r\n";
  ASSERT_TRUE(FastIniReplaceSection(&ctx, kFile, u"P", block.data(), static_cast<std::uint32_t>(block.size())));
  EXPECT_EQ(ReadBytes(kFile), block);
  EXPECT_EQ(GetFileAttributesW(kFile), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(dacl(), daclBefore);
}

TEST_F(FastIniTest, AProfileWriteOfAnotherProcessWaitsForTheRewritesLock) {
  WriteBytes(kFile, "[A]\r\na=1\r\n");
  // Forked before the lock is taken: a child holding the parent's lock description
  // would hold the lock itself.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    _exit(WritePrivateProfileStringW(u"A", u"b", u"2", kFile) ? 0 : 1);
  }
  void* lock = ZuntLockProfileFile(kFile);
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  usleep(300 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);  // still waiting for the lock
  EXPECT_EQ(ReadBytes(kFile), "[A]\r\na=1\r\n");
  ZuntUnlockProfileFile(lock);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(kFile), "[A]\r\na=1\r\nb=2\r\n");
  close(go[0]);
  close(go[1]);
}

TEST(FastIniBlockTest, FindSectionBlockNeverReadsPastTheContent) {
  // Content without a terminating zero, ending inside a header.
  const std::string text = "[A]\r\na=1\r\n[B]\r\nb=2\r\n[Bx";
  const std::vector<char> content(text.begin(), text.end());
  const auto length = static_cast<std::uint32_t>(content.size());
  std::uint32_t blockLength = 99;
  const char* found = FastIniFindSectionBlock("b", content.data(), length, &blockLength);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found, blockLength), "[B]\r\nb=2\r\n");
  EXPECT_EQ(FastIniFindSectionBlock("Bx", content.data(), length, &blockLength), nullptr);
  EXPECT_EQ(blockLength, 0u);
  found = FastIniFindSectionBlock("A", content.data(), length, &blockLength);
  EXPECT_EQ(found, content.data());
  EXPECT_EQ(blockLength, 10u);
}

}  // namespace
}  // namespace zunt::test
