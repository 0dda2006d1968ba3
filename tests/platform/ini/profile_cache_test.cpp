// A process keeps the INI texts it read; every change made elsewhere must still show at
// the next read. Each case lets the file settle first, so that the parent's read is kept
// and only the check against the file can notice the change.
#include "profile_fixture.h"

#include "base/errors.h"
#include "base/handles.h"
#include "base/machine.h"
#include "files/files.h"
#include "ini/ini.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The sanitizers' allocator hooks, where the build has them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

// Blocks allocated less blocks freed on this thread while counting.
thread_local bool tCounting = false;
thread_local long tBlocks = 0;
void CountMalloc(const volatile void*, std::size_t) {
  if (tCounting) ++tBlocks;
}
void CountFree(const volatile void*) {
  if (tCounting) --tBlocks;
}

class ProfileCache : public zunt::test::ProfileTest {
 protected:
  // Long enough for a file's change time to count as settled.
  static void Settle() { usleep(80 * 1000); }

  static std::u16string Read(const char16_t* file, const char16_t* key = u"k") {
    WCHAR value[64];
    GetPrivateProfileStringW(u"S", key, u"<none>", value, 64, file);
    return value;
  }

  // Runs `body` in a child process: 0 when it answered true.
  static int InChild(const std::function<bool()>& body) {
    return zunt::test::ExitCodeInChild([&] { return body() ? 0 : 1; });
  }
};

// Writers of every kind, each making a change of the same size as the text it replaces,
// so only the file's identity or times can tell.
TEST_F(ProfileCache, ChangesByAnotherProcessShowAtTheNextRead) {
  const std::string host = HostPath();
  struct Case {
    const char* name;
    std::function<bool()> write;
    std::u16string expected;
  };
  const Case cases[] = {
      {"profile write", [] { return WritePrivateProfileStringW(u"S", u"k", u"two", u"test.ini") == TRUE; }, u"two"},
      {"write in place through a file handle",
       [] {
         HANDLE file = CreateFileW(u"C:\\Windows\\test.ini", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         if (file == INVALID_HANDLE_VALUE) return false;
         DWORD done = 0;
         const bool ok = WriteFile(file, "[S]\r\nk=two\r\n", 12, &done, nullptr) && done == 12;
         CloseHandle(file);
         return ok;
       },
       u"two"},
      {"another program", [host] { return static_cast<bool>(std::ofstream(host, std::ios::binary) << "[S]\r\nk=two\r\n"); },
       u"two"},
      {"deleted", [] { return DeleteFileW(u"C:\\Windows\\test.ini") == TRUE; }, u"<none>"},
  };
  // Each writer once after the file settled, and once at once (the text read is then kept
  // only as a recent one, whose bytes decide).
  for (const bool settle : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(settle ? "settled" : "new");
      SetText("[S]\r\nk=one\r\n");
      if (settle) Settle();
      ASSERT_EQ(Read(kFile), u"one");
      ASSERT_EQ(Read(kFile), u"one");  // now from what this process kept
      ASSERT_EQ(InChild(c.write), 0);
      EXPECT_EQ(Read(kFile), c.expected);
      EXPECT_EQ(Read(u"C:\\WINDOWS\\TEST.INI"), c.expected);
    }
  }
}

// A missing file is remembered as missing only while the folders on its way stand as
// they were: a file made later by another process, in another case, or a folder made
// on its way, is found at the next read.
TEST_F(ProfileCache, FilesMadeLaterByAnotherProcessAreFound) {
  constexpr const char16_t* kDeep = u"C:\\Later\\Folder\\late.ini";
  Settle();
  ASSERT_EQ(Read(u"late.ini"), u"<none>");
  ASSERT_EQ(Read(u"late.ini"), u"<none>");
  ASSERT_EQ(Read(kDeep), u"<none>");
  ASSERT_EQ(Read(kDeep), u"<none>");
  ASSERT_EQ(InChild([] { return WritePrivateProfileStringW(u"S", u"k", u"made", u"LATE.INI") == TRUE; }), 0);
  EXPECT_EQ(Read(u"late.ini"), u"made");
  ASSERT_EQ(InChild([] { return CreateDirectoryW(u"C:\\Later", nullptr) == TRUE; }), 0);
  ASSERT_EQ(Read(kDeep), u"<none>");
  Settle();
  ASSERT_EQ(Read(kDeep), u"<none>");
  ASSERT_EQ(InChild([] {
              return CreateDirectoryW(u"C:\\Later\\FOLDER", nullptr) &&
                     WritePrivateProfileStringW(u"S", u"k", u"deep", u"C:\\Later\\FOLDER\\LATE.ini");
            }),
            0);
  EXPECT_EQ(Read(kDeep), u"deep");
}

// The text is decoded in the machine's ANSI code page: a switch made by another process
// decodes the same bytes anew.
TEST_F(ProfileCache, CodePageSwitchOfAnotherProcessDecodesAnew) {
  SetText("[S]\r\nk=\x83\x41\r\n");  // "ƒA" in 1252, one katakana letter in 932
  Settle();
  ASSERT_EQ(Read(kFile), u"\u0192A");
  ASSERT_EQ(Read(kFile), u"\u0192A");
  ASSERT_EQ(InChild([] { return ZuntMachineSetSetting("acp", "932") == TRUE; }), 0);
  EXPECT_EQ(Read(kFile), u"\u30a2");
}

// A write into a folder that a read found missing fails without looking again only while
// that answer stands: once the folder is made, by another process or this one, the write
// goes through.
TEST_F(ProfileCache, AWriteIntoAFolderFoundMissingGoesThroughOnceTheFolderIsMade) {
  constexpr const char16_t* kDeep = u"C:\\Made\\Later\\late.ini";
  constexpr const char16_t* kNear = u"C:\\Near\\near.ini";
  Settle();
  ASSERT_EQ(Read(kDeep), u"<none>");
  ASSERT_EQ(Read(kNear), u"<none>");
  for (const char16_t* file : {kDeep, kNear}) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
  ASSERT_EQ(InChild([] {
              return CreateDirectoryW(u"C:\\Made", nullptr) && CreateDirectoryW(u"C:\\Made\\Later", nullptr);
            }),
            0);
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"deep", kDeep));
  EXPECT_EQ(Read(kDeep), u"deep");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Near", nullptr));
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"near", kNear));
  EXPECT_EQ(Read(kNear), u"near");
}

// What this process wrote serves its next reads without a parse of the same bytes; the
// bytes in the file still decide, whoever changed them since.
TEST_F(ProfileCache, WhatThisProcessWroteServesItsReadsWhileTheFileHoldsIt) {
  constexpr const char16_t* kFull = u"C:\\Windows\\test.ini";
  SetText("[S]\r\nk=one\r\n; kept as it is\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"two", kFull));
  EXPECT_EQ(Read(kFull), u"two");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"j", u"new", kFull));
  EXPECT_EQ(Read(kFull), u"two");
  EXPECT_EQ(Read(kFull, u"j"), u"new");
  EXPECT_EQ(Text(), "[S]\r\nk=two\r\n; kept as it is\r\nj=new\r\n");
  // Same size, other bytes, at once: the written text no longer stands for the file.
  const std::string host = HostPath();
  ASSERT_EQ(InChild([host] {
              return static_cast<bool>(std::ofstream(host, std::ios::binary)
                                       << "[S]\r\nk=six\r\n; kept as it is\r\nj=old\r\n");
            }),
            0);
  EXPECT_EQ(Read(kFull), u"six");
  EXPECT_EQ(Read(kFull, u"j"), u"old");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"ten", kFull));
  EXPECT_EQ(Text(), "[S]\r\nk=ten\r\n; kept as it is\r\nj=old\r\n");
}

// A write just after a read of a file another program made edits what the read parsed, and
// only while the file still holds the bytes it was parsed from.
TEST_F(ProfileCache, AWriteAfterAReadTakesTheReadTextOnlyForTheSameBytes) {
  constexpr const char16_t* kFull = u"C:\\Windows\\test.ini";
  SetText("; c\n[S]\r\nk=one\r\n");
  EXPECT_EQ(Read(kFull), u"one");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"j", u"new", kFull));
  EXPECT_EQ(Text(), "; c\n[S]\r\nk=one\r\nj=new\r\n");
  EXPECT_EQ(Read(kFull, u"j"), u"new");
  // Read, then changed at once by another program: the write edits the new bytes.
  SetText("[S]\r\nk=two\r\n");
  EXPECT_EQ(Read(kFull), u"two");
  SetText("[S]\r\nk=six\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"T", u"x=1\0", kFull));
  EXPECT_EQ(Text(), "[S]\r\nk=six\r\n[T]\r\nx=1\r\n");
  EXPECT_EQ(Read(kFull), u"six");
}

// A text a read holds is never edited by a write of the same process: readers see one
// whole value or the other while another thread writes.
TEST_F(ProfileCache, WritesOfOneThreadLeaveTheTextsOthersReadWhole) {
  constexpr const char16_t* kFull = u"C:\\Windows\\test.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"aaaa", kFull));
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i)
      WritePrivateProfileStringW(u"S", u"k", i % 2 ? u"aaaa" : u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", kFull);
  });
  int odd = 0;
  for (int i = 0; i < 400; ++i) {
    const std::u16string value = Read(kFull);
    if (value != u"aaaa" && value != u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb") ++odd;
  }
  writer.join();
  EXPECT_EQ(odd, 0);
}

// A process that reads a file another program rewrites, and writes it only now and then,
// holds the same blocks after each round whichever call came last: kept texts are replaced,
// never piled up (a fuzzer's leak check reruns every input that ends holding more).
TEST_F(ProfileCache, AFileReadAndSometimesWrittenHoldsTheSameBlocksAfterEveryRound) {
  if (!&__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "this build has no allocator hooks";
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
  ASSERT_TRUE(installed);
  constexpr const char16_t* kFull = u"C:\\Windows\\test.ini";
  std::vector<long> held;
  tBlocks = 0;
  tCounting = true;
  for (int round = 0; round < 12; ++round) {
    const std::string n = std::to_string(round);
    SetText("[S]\r\nk=" + n + "\r\n[T]\r\nx=" + n + "\r\ny=2\r\n");
    const bool found = Read(kFull) == std::u16string(n.begin(), n.end());
    WCHAR lines[256];
    const DWORD size = GetPrivateProfileSectionW(u"T", lines, 256, kFull);
    // Every third round only reads.
    const bool written = round % 3 == 0 || WritePrivateProfileSectionW(u"T", u"x=1\0y=2\0", kFull);
    held.push_back(tBlocks);
    if (!found || size == 0 || !written) break;
  }
  tCounting = false;
  ASSERT_EQ(held.size(), 12u);
  // The first rounds make the entries; from then on the count stands. The host's change
  // watch may hold one watch more or less, as the kernel's events happen to be drained.
  for (std::size_t round = 3; round < held.size(); ++round)
    EXPECT_LE(std::labs(held[round] - held[2]), 1) << "round " << round;
}

}  // namespace
