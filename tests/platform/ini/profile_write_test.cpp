#include "profile_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "files/files.h"
#include "ini/ini.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

class ProfileWrite : public zunt::test::ProfileTest {
 protected:
  void SetAttributes(DWORD attributes) const {
    unsigned char bytes[4] = {static_cast<unsigned char>(attributes), static_cast<unsigned char>(attributes >> 8),
                              static_cast<unsigned char>(attributes >> 16),
                              static_cast<unsigned char>(attributes >> 24)};
    ASSERT_EQ(setxattr(HostPath().c_str(), "user.zunt.attributes", bytes, 4, 0), 0);
  }
};

constexpr const char16_t* F = u"test.ini";

// Each case: the file before (null: no file), the call, its result, the file after (null:
// still no file).
TEST_F(ProfileWrite, EditsAsWindowsMakesThem) {
  struct Case {
    const char* what;
    const char* before;
    std::function<BOOL()> call;
    BOOL result;
    const char* after;
  } cases[] = {
      {"a value is replaced, the key keeps its spelling and other lines stay", "; c\r\n[Main]\r\n KEY = old\r\nz=1\r\n",
       [] { return WritePrivateProfileStringW(u"main", u"key", u" new ", F); }, TRUE,
       "; c\r\n[Main]\r\nKEY= new \r\nz=1\r\n"},
      {"a new key goes after the last line of its section",
       "[A]\r\nx=1\r\n;note\r\n\r\n[B]\r\ny=2\r\n",
       [] { return WritePrivateProfileStringW(u"A", u"z", u"3", F); }, TRUE,
       "[A]\r\nx=1\r\n;note\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
      {"a new section goes at the end", "[A]\r\nx=1",
       [] { return WritePrivateProfileStringW(u"B", u"k", u"v", F); }, TRUE, "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"a missing file is created", nullptr, [] { return WritePrivateProfileStringW(u"S", u"k", u"", F); }, TRUE,
       "[S]\r\nk=\r\n"},
      {"line ends of other lines are kept", "[A]\nx=1\n",
       [] { return WritePrivateProfileStringW(u"a", u"y", u"2", F); }, TRUE, "[A]\nx=1\ny=2\r\n"},
      {"a null value deletes the key", "[A]\r\nx=1\r\ny=2\r\nX=3\r\n",
       [] { return WritePrivateProfileStringW(u"A", u"x", nullptr, F); }, TRUE, "[A]\r\ny=2\r\n"},
      {"a null key deletes the section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
       [] { return WritePrivateProfileStringW(u"a", nullptr, u"ignored", F); }, TRUE, "[B]\r\ny=2\r\n"},
      {"deleting from a missing file creates nothing", nullptr,
       [] { return WritePrivateProfileStringW(u"A", u"x", nullptr, F); }, TRUE, nullptr},
      {"all null is a flush, reported as FALSE", "[A]\r\n",
       [] { return WritePrivateProfileStringW(nullptr, nullptr, nullptr, F); }, FALSE, "[A]\r\n"},
      {"no section", "[A]\r\n", [] { return WritePrivateProfileStringW(nullptr, u"k", u"v", F); }, FALSE,
       "[A]\r\n"},
      {"a line break in a value is refused", "[A]\r\n",
       [] { return WritePrivateProfileStringW(u"A", u"k", u"1\r\n[B]", F); }, FALSE, "[A]\r\n"},
      {"'=' in a key is refused", "[A]\r\n", [] { return WritePrivateProfileStringW(u"A", u"k=x", u"1", F); },
       FALSE, "[A]\r\n"},
      {"']' in a section is refused", "[A]\r\n", [] { return WritePrivateProfileStringW(u"A]x", u"k", u"1", F); },
       FALSE, "[A]\r\n"},
      {"a section is replaced, its closing blank line kept", "[A]\r\nx=1\r\n;c\r\n\r\n[B]\r\n",
       [] { return WritePrivateProfileSectionW(u"a", u"p=1\0q = 2\0\0", F); }, TRUE,
       "[A]\r\np=1\r\nq = 2\r\n\r\n[B]\r\n"},
      {"an empty section keeps its header", "[A]\r\nx=1\r\n[B]\r\n",
       [] { return WritePrivateProfileSectionW(u"A", u"\0", F); }, TRUE, "[A]\r\n[B]\r\n"},
      {"a new section from lines", "[A]\r\n", [] { return WritePrivateProfileSectionW(u"N", u"k=v\0\0", F); }, TRUE,
       "[A]\r\n[N]\r\nk=v\r\n"},
      {"null lines delete the section", "[A]\r\nx=1\r\n[B]\r\n",
       [] { return WritePrivateProfileSectionW(u"A", nullptr, F); }, TRUE, "[B]\r\n"},
      {"a header among the lines is refused", "[A]\r\n",
       [] { return WritePrivateProfileSectionW(u"A", u"k=v\0[B]\0\0", F); }, FALSE, "[A]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) SetText(c.before);
    else Remove();
    EXPECT_EQ(c.call(), c.result);
    if (c.after) EXPECT_EQ(Text(), c.after);
    else EXPECT_FALSE(Exists());
  }
}

TEST_F(ProfileWrite, WrittenValuesReadBack) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sec", u"Key", u"\"quoted\"", F));
  ASSERT_TRUE(WritePrivateProfileStringW(u"sec", u"Other", u"  12  ", F));
  WCHAR buffer[32];
  EXPECT_EQ(GetPrivateProfileStringW(u"SEC", u"key", u"", buffer, 32, F), 6u);
  EXPECT_EQ(std::u16string(buffer), u"quoted");
  EXPECT_EQ(GetPrivateProfileIntW(u"Sec", u"other", 0, F), 12u);
  EXPECT_EQ(Text(), "[Sec]\r\nKey=\"quoted\"\r\nOther=  12  \r\n");
}

// A write edits the text this process wrote last only while the file holds its bytes: a
// change made meanwhile by another program, of the same size and in the same moment, is
// kept, and a file removed is made afresh.
TEST_F(ProfileWrite, AWriteAfterAChangeElsewhereKeepsTheChange) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"one", F));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"j", u"x", F));
  EXPECT_EQ(Text(), "[S]\r\nk=one\r\nj=x\r\n");
  SetText("[S]\r\nk=two\r\nj=x\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"i", u"y", F));
  EXPECT_EQ(Text(), "[S]\r\nk=two\r\nj=x\r\ni=y\r\n");
  Remove();
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"h", u"z", F));
  EXPECT_EQ(Text(), "[S]\r\nh=z\r\n");
  // Nothing to change leaves the kept text as the file holds it.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"h", u"z", F));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"g", u"w", F));
  EXPECT_EQ(Text(), "[S]\r\nh=z\r\ng=w\r\n");
}

// A file written again and again through the text kept from the last write (a full name)
// holds exactly what the last writes left, however much the earlier values weighed, and
// its lines, comments and line ends survive.
TEST_F(ProfileWrite, ManyWritesThroughTheKeptTextLeaveTheLastValues) {
  constexpr const char16_t* full = u"C:\\Windows\\test.ini";
  SetText("; c\n[A]\r\n k = 0 \r\n\r\n[B]\nx=1\r\n[C]\r\ny=2");
  std::string last, lastSection;
  for (int i = 0; i < 300; ++i) {
    const std::string value = std::to_string(i) + std::string(997, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"K", std::u16string(value.begin(), value.end()).c_str(), full));
    last = value;
    if (i % 50 == 0) {
      // A section written whole, then a key deleted, between the value writes.
      const std::string line = "z=" + std::to_string(i);
      std::u16string lines(line.begin(), line.end());
      lines += u'\0';
      lines += u"w=1";
      lines += u'\0';
      ASSERT_TRUE(WritePrivateProfileSectionW(u"B", lines.c_str(), full));
      ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"w", nullptr, full));
      lastSection = line;
    }
  }
  EXPECT_EQ(Text(), "; c\n[A]\r\nk=" + last + "\r\n\r\n[B]\n" + lastSection + "\r\n[C]\r\ny=2");
  WCHAR buffer[2048];
  EXPECT_EQ(GetPrivateProfileSectionW(u"A", buffer, 2048, full), 3u + last.size());
  EXPECT_EQ(std::u16string(buffer), u"k=" + std::u16string(last.begin(), last.end()));
}

// Several writes made as one give the file the single calls give it one after another,
// in one rewrite; one write the single call refuses refuses them all.
TEST_F(ProfileWrite, SeveralWritesAsOneEqualTheSingleCalls) {
  const std::string before = "; c\r\n[Main]\r\n KEY = old\r\nz=1\r\n\r\n[Gone]\r\nq=1\r\n[Tail]\r\nt=1";
  const ZUNT_PROFILE_WRITE writes[] = {
      {u"main", u"key", u" new "}, {u"Main", u"added", u"2"}, {u"main", u"z", nullptr},
      {u"gone", nullptr, nullptr},  {u"New", u"k", u"v"},     {u"new", u"K", u"w"},
  };
  SetText(before);
  for (const auto& w : writes) ASSERT_TRUE(WritePrivateProfileStringW(w.lpAppName, w.lpKeyName, w.lpString, F));
  const std::string oneByOne = Text();

  SetText(before);
  struct stat was {};
  ASSERT_EQ(stat(HostPath().c_str(), &was), 0);
  ASSERT_TRUE(ZuntWritePrivateProfileStrings(writes, 6, F));
  EXPECT_EQ(Text(), oneByOne);
  struct stat now {};
  ASSERT_EQ(stat(HostPath().c_str(), &now), 0);
  EXPECT_NE(now.st_ino, was.st_ino);  // replaced whole, as a single write replaces it

  const ZUNT_PROFILE_WRITE refused[] = {{u"Main", u"ok", u"1"}, {u"Main", u"k=x", u"1"}};
  EXPECT_FALSE(ZuntWritePrivateProfileStrings(refused, 2, F));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Text(), oneByOne);
  EXPECT_TRUE(ZuntWritePrivateProfileStrings(nullptr, 0, F));
  EXPECT_FALSE(ZuntWritePrivateProfileStrings(writes, 1, u"C:\\Missing\\p.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ProfileWrite, ReadOnlyFileRefusesWritesAndAttributesSurvive) {
  SetText("[A]\r\nx=1\r\n");
  SetAttributes(0x1);  // read-only
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"x", u"2", F));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(WritePrivateProfileSectionW(u"A", nullptr, F));
  EXPECT_EQ(Text(), "[A]\r\nx=1\r\n");

  SetAttributes(0x20);  // archive: writable, and kept by the rewrite
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"x", u"2", F));
  unsigned char bytes[4] = {};
  ASSERT_EQ(getxattr(HostPath().c_str(), "user.zunt.attributes", bytes, 4), 4);
  EXPECT_EQ(bytes[0], 0x20);
}

TEST_F(ProfileWrite, PathsAndFailures) {
  // A path names its own folder; a missing folder fails the write and creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", u"v", u"c:\\users\\PUBLIC\\p.ini"));
  EXPECT_EQ(ReadAll(MachineRoot() + "/drives/c/Users/Public/p.ini"), "[A]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", u"C:\\Missing\\p.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A null file name is WIN.INI in the Windows folder.
  EXPECT_TRUE(WritePrivateProfileStringW(u"windows", u"k", u"v", nullptr));
  EXPECT_EQ(ReadAll(MachineRoot() + "/drives/c/Windows/win.ini"), "[windows]\r\nk=v\r\n");
}

TEST_F(ProfileWrite, CodePages) {
  // Characters the code page lacks become '?', and the name written that way is found again.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"k\u4e2d", u"x\u4e2dy", F));
  EXPECT_EQ(Text(), "[A]\r\nk?=x?y\r\n");
  WCHAR buffer[32];
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"k\u4e2d", u"", buffer, 32, F), 3u);
  EXPECT_EQ(std::u16string(buffer), u"x?y");

  // Double-byte text, including characters whose second byte is '\' or ']'-like.
  ASSERT_TRUE(zunt::win::SetMachineSetting("acp", "932"));
  Remove();
  const std::u16string value = u"\u65e5\u672c\u8a9e\u8868\u30bd";  // 日本語表ソ
  ASSERT_TRUE(WritePrivateProfileStringW(u"\u30bd\u30d5\u30c8", u"\u540d\u524d", value.c_str(), F));
  EXPECT_EQ(Text(), "[\x83\x5c\x83\x74\x83\x67]\r\n\x96\xbc\x91\x4f=\x93\xfa\x96\x7b\x8c\xea\x95\x5c\x83\x5c\r\n");
  EXPECT_EQ(GetPrivateProfileStringW(u"\u30bd\u30d5\u30c8", u"\u540d\u524d", u"", buffer, 32, F), value.size());
  EXPECT_EQ(std::u16string(buffer), value);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 32, F), 4u);
  EXPECT_EQ(std::u16string(buffer), u"\u30bd\u30d5\u30c8");
}

TEST_F(ProfileWrite, OtherProcessesSeeEveryWrite) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Shared", u"parent", u"1", F));
  // Children write their own keys at the same time: each write is whole, none is lost.
  constexpr int kChildren = 4, kKeys = 15;
  std::vector<pid_t> pids;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int n = 0; ok && n < kKeys; ++n) {
        std::u16string key = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"_" +
                             std::u16string(1, static_cast<char16_t>(u'a' + n));
        ok = WritePrivateProfileStringW(u"Shared", key.c_str(), u"v", F) == TRUE;
      }
      _exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::u16string buffer(4096, u'#');
  DWORD length = GetPrivateProfileStringW(u"Shared", nullptr, u"", buffer.data(), 4096, F);
  size_t keys = 0;
  for (DWORD i = 0; i < length; ++i) keys += buffer[i] == 0;
  EXPECT_EQ(keys, 1u + kChildren * kKeys);
  EXPECT_EQ(GetPrivateProfileIntW(u"SHARED", u"C3_O", 0, F), 0u);  // written "v": not a number
  WCHAR value[4];
  EXPECT_EQ(GetPrivateProfileStringW(u"SHARED", u"C3_O", u"", value, 4, F), 1u);
}

// Writers killed in the middle of a write: the file stays whole, its folder shows nothing
// else, and what they left in the machine's temporary folder goes at the next machine
// open or at the first write of another process.
TEST_F(ProfileWrite, KilledWritersLeaveNothingBesideTheFile) {
  auto listing = [] {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(u"C:\\Windows\\*", &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  };
  // Each writer its own file, so that each is inside a write most of the time.
  constexpr int kWriters = 20;
  auto fileOf = [](int i) { return u"C:\\Windows\\w" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".ini"; };
  ASSERT_TRUE(WritePrivateProfileStringW(u"Big", u"k", u"start", F));
  for (int i = 0; i < kWriters; ++i) ASSERT_TRUE(WritePrivateProfileStringW(u"Big", u"k", u"start", fileOf(i).c_str()));
  const std::vector<std::u16string> before = listing();
  const std::u16string big(200000, u'x');  // long writes, so that kills land inside them

  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::u16string file = i == 0 ? std::u16string(F) : fileOf(i);
      std::u16string value = big;
      for (char16_t c = 0;; ++c) {  // a new value each time, so that every call rewrites the file
        value.back() = static_cast<char16_t>(u'a' + c % 26);
        WritePrivateProfileStringW(u"Big", u"k", value.c_str(), file.c_str());
      }
    }
    pids.push_back(pid);
  }
  for (int i = 0; i < kWriters; ++i) {
    usleep(static_cast<useconds_t>(3000 + 1500 * i));
    kill(pids[static_cast<size_t>(i)], SIGKILL);
    waitpid(pids[static_cast<size_t>(i)], nullptr, 0);
  }
  EXPECT_EQ(listing(), before);
  std::u16string value(200010, u'#');
  const DWORD length = GetPrivateProfileStringW(u"Big", u"k", u"", value.data(), 200010, F);
  EXPECT_TRUE(length == 5 || length == big.size()) << length;  // the file is whole

  const std::string temp = MachineRoot() + "/tmp";
  auto tempFiles = [&] {
    size_t n = 0;
    if (DIR* dir = opendir(temp.c_str())) {
      while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
      closedir(dir);
    }
    return n;
  };
  // A write of a new process clears them; so does opening the machine again.
  if (pid_t pid = fork(); pid == 0) _exit(WritePrivateProfileStringW(u"Big", u"k", u"end", F) ? 0 : 1);
  else waitpid(pid, nullptr, 0);
  EXPECT_EQ(tempFiles(), 0u);
  EXPECT_EQ(GetPrivateProfileStringW(u"Big", u"k", u"", value.data(), 16, F), 3u);

  // By age or by owner: a file of a live owner stays until it is an hour old; names this
  // layer does not make are never touched.
  const std::string mine = temp + "/" + std::to_string(getpid()) + "-abcdef";
  const std::string old = temp + "/" + std::to_string(getpid()) + "-ghijkl";
  const std::string other = temp + "/notes.txt";
  for (const std::string& path : {mine, old, other}) std::ofstream(path) << "x";
  const struct timespec twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), twoHoursAgo, 0), 0);
  ASSERT_TRUE(ZuntMachineCreate(MachineRoot().c_str()));
  EXPECT_EQ(access(mine.c_str(), F_OK), 0);
  EXPECT_NE(access(old.c_str(), F_OK), 0);
  EXPECT_EQ(access(other.c_str(), F_OK), 0);
}

}  // namespace
