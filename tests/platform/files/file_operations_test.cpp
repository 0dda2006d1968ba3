/*
 * Checks the calls that work on names: deleting, making and removing folders, attributes, copying,
 * moving and replacing a file's whole content. A test usually makes one call, looks at its result
 * and last error, and then asks through another call what the file has become. Some tests also
 * step beneath the Windows calls, placing links in the host folder under MachineRoot(), reading a
 * stored extended attribute, or changing a file from a second process. Attributes carry over from
 * step to step within a test, so the order of the calls that set and clear them matters.
 */
#include "file_test_support.h"

#include "base/machine.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zunt::test {
namespace {

class FileOperations : public MachineTest {};

TEST_F(FileOperations, ReadOnlyFileCannotBeDeletedUntilTheAttributeIsCleared) {
  const WCHAR* name = u"C:\\ProgramData\\locked.ini";
  ASSERT_TRUE(WriteWholeFile(name, "[s]\r\nk=v\r\n"));
  ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(DeleteFileW(name));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The refused delete must leave the content whole, and being read-only does not hinder reading.
  EXPECT_EQ(ReadWholeFile(name), "[s]\r\nk=v\r\n");
  ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(name));
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
  // Belongs to the GetFileAttributesW call just above, so no other call may come between them.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOperations, DeleteReportsWhatIsWrong) {
  struct Case {
    const WCHAR* name;
    // A missing file in an existing folder and a missing folder give different errors. A folder is
    // there but is not DeleteFileW's to remove, so it gives a denial.
    DWORD error;
  } cases[] = {
      {u"C:\\ProgramData\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\Missing\\file.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\ProgramData", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(DeleteFileW(c.name));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FileOperations, FolderMustBeEmptyToBeRemoved) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  // Names are compared without regard to case, so "data" collides with "Data".
  EXPECT_FALSE(CreateDirectoryW(u"C:\\data", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Makes one level only; a missing parent is an error and is not created on the way.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\Data", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(WriteWholeFile(u"C:\\Data\\a.txt", "a"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // The name exists but is a file, which is reported differently from a folder that is not empty.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data\\a.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  ASSERT_TRUE(DeleteFileW(u"C:\\Data\\A.TXT"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\DATA"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileOperations, AttributesAreKeptAsWindowsShowsThem) {
  const WCHAR* name = u"C:\\ProgramData\\attr.txt";
  ASSERT_TRUE(WriteWholeFile(name, "x"));
  EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_ARCHIVE);  // new files are marked changed
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData"), FILE_ATTRIBUTE_DIRECTORY);
  struct Case {
    DWORD set;
    // NORMAL means that no other attribute is set, so it vanishes beside others: SYSTEM, ARCHIVE
    // and NORMAL together show as SYSTEM and ARCHIVE. DIRECTORY says what the entry is and cannot
    // be given to a file, so it is dropped.
    DWORD shown;
  } cases[] = {
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFileAttributesW(name, c.set));
    EXPECT_EQ(GetFileAttributesW(name), c.shown) << c.set;
  }
  // Writing marks the file changed again.
  ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL));
  // Opens the file without creating or emptying it, after its attributes were cleared, so the
  // archive bit seen at the end comes from the write.
  HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "y", 1, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileOperations, ReadOnlyBitIsStoredForOtherReaders) {
  const WCHAR* name = u"C:\\ProgramData\\ro.ini";
  ASSERT_TRUE(WriteWholeFile(name, "x"));
  ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY));
  // Gives the host path behind the Windows name, which getxattr needs.
  zunt::win::MappedPath m;
  ASSERT_EQ(zunt::win::MapWindowsPath(name, m), static_cast<DWORD>(ERROR_SUCCESS));
  unsigned char word[4] = {};
  // Reads the stored form directly: exactly 4 bytes, lowest first. FILE_ATTRIBUTE_READONLY is 1,
  // so they are 01 00 00 00. Checking single bytes keeps the result independent of the host's byte
  // order.
  ASSERT_EQ(getxattr(m.host.c_str(), "user.zunt.attributes", word, sizeof word), 4);
  EXPECT_EQ(word[0], 0x01);
  EXPECT_EQ(word[1] | word[2] | word[3], 0);
}

TEST_F(FileOperations, SymbolicLinksShowAsReparsePoints) {
  ASSERT_TRUE(WriteWholeFile(u"C:\\ProgramData\\target.txt", "t"));
  ASSERT_EQ(symlink((MachineRoot() + "/drives/c/ProgramData/target.txt").c_str(),
                    (MachineRoot() + "/drives/c/ProgramData/link.txt").c_str()),
            0);
  // The attributes tell of the link itself, while reading below follows it to the target.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\link.txt") & FILE_ATTRIBUTE_REPARSE_POINT,
            FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(ReadWholeFile(u"C:\\ProgramData\\link.txt"), "t");
}

// Every way of naming a file gives what its plain name gives; a link describes its
// target's size and times but shows as a reparse point.
TEST_F(FileOperations, AttributeDataIsTheSameWhateverTheNamesForm) {
  ASSERT_TRUE(WriteWholeFile(u"C:\\ProgramData\\Data.txt", "data"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\Caf\u00e9", nullptr));
  // Eight bytes, against the four of Data.txt, so the sizes below tell which file a name reached.
  ASSERT_TRUE(WriteWholeFile(u"C:\\ProgramData\\Caf\u00e9\\N\u00e4me.txt", "eight by"));
  ASSERT_EQ(symlink((MachineRoot() + "/drives/c/ProgramData/Data.txt").c_str(),
                    (MachineRoot() + "/drives/c/ProgramData/link.txt").c_str()),
            0);
  auto data = [](const WCHAR* name) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    // Puts a failure into the attribute field, so one comparison covers both outcomes.
    // ERROR_FILE_NOT_FOUND is 2 and shows as 0xDEAD0002.
    if (!GetFileAttributesExW(name, GetFileExInfoStandard, &d)) d.dwFileAttributes = 0xDEAD0000u | GetLastError();
    return d;
  };
  const WIN32_FILE_ATTRIBUTE_DATA plain = data(u"C:\\ProgramData\\Data.txt");
  ASSERT_EQ(plain.nFileSizeLow, 4u);
  ASSERT_EQ(plain.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  const WCHAR* sameFile[] = {u"c:\\programdata\\DATA.TXT", u"C:/ProgramData/Data.txt", u"C:\\ProgramData\\.\\Data.txt",
                             u"C:\\Windows\\..\\ProgramData\\Data.txt", u"C:\\ProgramData\\Data.txt.",
                             u"\\\\?\\C:\\ProgramData\\Data.txt"};
  for (const WCHAR* name : sameFile) {
    const WIN32_FILE_ATTRIBUTE_DATA d = data(name);
    // Compares attributes, all three times and the size together; the structure holds only 32-bit
    // fields and so has no padding. The access time is among them, so do not add a read of the
    // file between taking plain and this loop.
    EXPECT_EQ(std::memcmp(&d, &plain, sizeof d), 0) << std::hex << d.dwFileAttributes;
  }
  const WIN32_FILE_ATTRIBUTE_DATA linked = data(u"C:\\ProgramData\\link.txt");
  // The target's archive bit does not show through the link, although its size and write time do.
  EXPECT_EQ(linked.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(linked.nFileSizeLow, 4u);
  EXPECT_EQ(CompareFileTime(&linked.ftLastWriteTime, &plain.ftLastWriteTime), 0);
  // Ignoring case has to work beyond ASCII too: É finds é and Ä finds ä, in the folder's name as
  // well as in the file's.
  EXPECT_EQ(data(u"C:\\ProgramData\\caf\u00c9\\N\u00c4ME.TXT").nFileSizeLow, 8u);
  EXPECT_EQ(data(u"C:\\ProgramData\\Caf\u00e9\\N\u00e4me.txt").nFileSizeLow, 8u);
  const WIN32_FILE_ATTRIBUTE_DATA folder = data(u"C:\\ProgramData\\Caf\u00e9");
  EXPECT_EQ(folder.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(folder.nFileSizeLow, 0u);
  EXPECT_EQ(data(u"C:\\ProgramData\\Missing.txt").dwFileAttributes, 0xDEAD0000u | ERROR_FILE_NOT_FOUND);
  // A wildcard cannot be part of a name here, so the name is refused as such and not searched for.
  EXPECT_EQ(data(u"C:\\ProgramData\\Da*a.txt").dwFileAttributes, 0xDEAD0000u | ERROR_INVALID_NAME);
}

// A file left alone for a while is described from what the process read before; a
// change of its attributes or creation time, here or in another process, shows at once.
TEST_F(FileOperations, AttributeDataFollowsChangesOfAFileLeftAlone) {
  const WCHAR* name = u"C:\\ProgramData\\settled.txt";
  ASSERT_TRUE(WriteWholeFile(name, "settled"));
  usleep(100'000);  // settled: past the moment a change time can still be given again
  auto data = [name] {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    EXPECT_TRUE(GetFileAttributesExW(name, GetFileExInfoStandard, &d));
    return d;
  };
  EXPECT_EQ(data().dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // Asked twice so that the second answer can come from what the first one read. The change below
  // then has something remembered to get past.
  EXPECT_EQ(data().dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  const pid_t child = fork();
  // The change happens in another process, so nothing in this one's memory is told of it. _exit
  // ends the child without running the exit handlers it inherited from the test program, and its
  // status carries the result back.
  if (child == 0) _exit(SetFileAttributesW(name, FILE_ATTRIBUTE_HIDDEN) ? 0 : 1);
  int status = 0;
  // Waits for the child, so the change is complete before the parent looks again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(data().dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));

  // The child's change made the file fresh again. A second pause and read bring back the settled
  // state before the creation time is changed.
  usleep(100'000);
  EXPECT_EQ(data().dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  const FILETIME created = {0x12345671u, 0x01D00000u};
  // The right to write attributes is enough to set times; no access to the content is asked for.
  HANDLE h = CreateFileW(name, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A null leaves that time as it is, so only the creation time changes.
  ASSERT_TRUE(SetFileTime(h, &created, nullptr, nullptr));
  CloseHandle(h);
  const FILETIME shown = data().ftCreationTime;
  EXPECT_EQ(CompareFileTime(&shown, &created), 0);
}

TEST_F(FileOperations, CopyKeepsContentAttributesAndWriteTime) {
  const WCHAR* from = u"C:\\ProgramData\\from.txt";
  const WCHAR* to = u"C:\\ProgramData\\to.txt";
  ASSERT_TRUE(WriteWholeFile(from, "payload"));
  // A fixed time in the past, so the copy cannot match it merely by being made at about the same
  // moment.
  const FILETIME when = {0x11111117u, 0x01D50000u};
  HANDLE h = CreateFileW(from, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
  CloseHandle(h);
  // Set after the content was written, since a write adds the archive bit.
  ASSERT_TRUE(SetFileAttributesW(from, FILE_ATTRIBUTE_HIDDEN));

  // TRUE refuses an existing target. The first copy passes because there is none, and the same
  // call fails further down.
  ASSERT_TRUE(CopyFileW(from, to, TRUE));
  EXPECT_EQ(ReadWholeFile(to), "payload");
  // The copy takes over the hidden bit and is marked changed as new files are, though the source
  // shows hidden alone.
  EXPECT_EQ(GetFileAttributesW(to), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(to, GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);

  EXPECT_FALSE(CopyFileW(from, to, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  ASSERT_TRUE(SetFileAttributesW(to, FILE_ATTRIBUTE_READONLY));
  // FALSE allows replacing, but not over a read-only target.
  EXPECT_FALSE(CopyFileW(from, to, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(to, FILE_ATTRIBUTE_NORMAL));
  // WriteWholeFile uses CREATE_ALWAYS with normal attributes, which is refused on a hidden file,
  // so the source has to be cleared before it can be rewritten.
  ASSERT_TRUE(SetFileAttributesW(from, FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(WriteWholeFile(from, "second"));
  EXPECT_TRUE(CopyFileW(from, to, FALSE));
  EXPECT_EQ(ReadWholeFile(to), "second");
  EXPECT_FALSE(CopyFileW(u"C:\\ProgramData\\none.txt", to, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOperations, MoveReplacesOnlyWhenAsked) {
  const WCHAR* a = u"C:\\ProgramData\\a.txt";
  const WCHAR* b = u"C:\\ProgramData\\b.txt";
  ASSERT_TRUE(WriteWholeFile(a, "A"));
  ASSERT_TRUE(WriteWholeFile(b, "B"));
  // Set on the source to show that a read-only file can still be moved and that the attribute goes
  // with it.
  ASSERT_TRUE(SetFileAttributesW(a, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(MoveFileW(a, b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadWholeFile(b), "B");
  // Replaces b, which is not read-only itself; the content and attributes found there afterwards
  // are those of a.
  ASSERT_TRUE(MoveFileExW(a, b, MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadWholeFile(b), "A");
  EXPECT_EQ(GetFileAttributesW(b), FILE_ATTRIBUTE_READONLY);  // attributes travel with the file
  EXPECT_EQ(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);

  // A change of case only renames.
  ASSERT_TRUE(MoveFileW(b, u"C:\\ProgramData\\B.TXT"));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"C:\\ProgramData\\b.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The new name already finds the same file, so the move must not fail with ERROR_ALREADY_EXISTS,
  // and the stored spelling has to change.
  EXPECT_EQ(std::u16string(data.cFileName), u"B.TXT");
  FindClose(find);
}

TEST_F(FileOperations, AWholeReplacementIsOneStepKeepsTheFilesOwnDataAndIsRefusedAsARenameOverItWouldBe) {
  const WCHAR* name = u"C:\\ProgramData\\plans.ini";
  ASSERT_TRUE(WriteWholeFile(name, "[old]\r\n"));
  // The hidden bit would make a CREATE_ALWAYS open with normal attributes fail. The replacement
  // has to succeed all the same and keep the bit.
  ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_HIDDEN));
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(GetFileAttributesExW(name, GetFileExInfoStandard, &before));
  const std::string text = "[new]\r\nk=v\r\n";
  ASSERT_TRUE(ZuntReplaceFileWhole(name, text.data(), static_cast<DWORD>(text.size())));
  EXPECT_EQ(ReadWholeFile(name), text);
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExW(name, GetFileExInfoStandard, &after));
  // Hidden alone: unlike an ordinary write, the replacement does not add the archive bit.
  EXPECT_EQ(after.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(CompareFileTime(&after.ftCreationTime, &before.ftCreationTime), 0);
  // A new file is made as a created one is; nothing else is left in the folder or the
  // machine's temporary folder.
  ASSERT_TRUE(ZuntReplaceFileWhole(u"C:\\ProgramData\\new.ini", "x", 1));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\new.ini"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  WIN32_FIND_DATAW found{};
  // The second star also catches names with something after ".ini", such as a working copy left
  // beside the file.
  HANDLE find = FindFirstFileW(u"C:\\ProgramData\\*.ini*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // FindFirstFileW has already delivered one name. The total of 2 stands for plans.ini and
  // new.ini.
  int names = 1;
  while (FindNextFileW(find, &found)) ++names;
  FindClose(find);
  EXPECT_EQ(names, 2);
  EXPECT_TRUE(std::filesystem::is_empty(MachineRoot() + "/tmp"));

  // Refused as a rename over the file is, the file left as it was.
  HANDLE reader = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader shares reading and writing but not deletion, and putting another file in its place
  // needs the latter.
  EXPECT_FALSE(ZuntReplaceFileWhole(name, "y", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(reader);
  // Comes after the reader is closed, so the denial below is due to the attribute and not to
  // sharing.
  ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY));
  struct Case {
    const WCHAR* name;
    DWORD error;
  } cases[] = {
      {name, ERROR_ACCESS_DENIED},
      {u"C:\\ProgramData", ERROR_ACCESS_DENIED},
      {u"C:\\Missing\\new.ini", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ZuntReplaceFileWhole(c.name, "y", 1));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Checked after all the refusals together: none of them may have touched the content.
  EXPECT_EQ(ReadWholeFile(name), text);
}

}  // namespace
}  // namespace zunt::test
