/*
 * Follows a file handle through its life: how CreateFileW decides between opening and refusing,
 * what reads, writes, seeks, times and mappings then do, and what closing leaves behind. Each test
 * sets up its own files, often with WriteWholeFile, acts through the Windows calls, and checks
 * both the result and the last error. Content is read back with ReadWholeFile, which opens the
 * file anew and shares it for reading only. A handle that can write, or that shares nothing,
 * therefore has to be closed before that check, or the answer is "<missing>".
 */
#include "file_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace zunt::test {
namespace {

class FileHandles : public MachineTest {};

// The folder has to be there already, because CreateFileW makes files but no folders.
constexpr const WCHAR* kFile = u"C:\\ProgramData\\file.txt";

TEST_F(FileHandles, DispositionsGiveWindowsResults) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    // Checked after a successful open too: OPEN_ALWAYS and CREATE_ALWAYS give a handle and still
    // report ERROR_ALREADY_EXISTS when the file was there.
    DWORD error;
    // "<missing>" is what ReadWholeFile returns when it cannot open the file, so a row can tell an
    // absent file from an empty one.
    const char* contentAfter;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    // Clears what the previous row left. The result is ignored, since there may be nothing to
    // delete.
    DeleteFileW(kFile);
    if (c.exists) {
      ASSERT_TRUE(WriteWholeFile(kFile, "old"));
    }
    // A value no row expects. An open that succeeds without setting the last error would leave
    // 12345 and fail the rows that want ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    // Taken at once, before another call can replace it.
    DWORD error = GetLastError();
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(error, c.error);
    // The handle shares nothing, so it must be gone before ReadWholeFile opens the same file.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(ReadWholeFile(kFile), c.contentAfter);
  }
}

TEST_F(FileHandles, MissingFolderIsPathNotFound) {
  HANDLE h = CreateFileW(u"C:\\NoSuchFolder\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  // A missing folder is told apart from a missing file: with CREATE_ALWAYS the file itself need
  // not exist, but its folder must.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileHandles, PathsAreFoundIgnoringCaseAndKeepTheirCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Foo", nullptr));
  ASSERT_TRUE(WriteWholeFile(u"C:\\Foo\\Bar.txt", "content"));
  EXPECT_EQ(ReadWholeFile(u"c:\\FOO\\bar.TXT"), "content");
  // Opening under another case changes nothing of the stored name.
  HANDLE h = CreateFileW(u"C:\\foo\\BAR.TXT", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // This error shows that the other spelling reached the existing file. ERROR_SUCCESS would mean a
  // second file had been made beside it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(h);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"C:\\FOO\\*.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The listing gives the stored spelling, neither that of the pattern nor that of the last open.
  EXPECT_EQ(std::u16string(data.cFileName), u"Bar.txt");
  // A second hit would be another file whose name differs only in case.
  EXPECT_FALSE(FindNextFileW(find, &data));
  FindClose(find);
}

TEST_F(FileHandles, ReadWriteAndPointerReportWhatMoved) {
  HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Offset 6 is the "w" of "hello world", so 5 of the 11 bytes lie ahead.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buffer[32] = {};
  // Asks for 32 bytes and gets the 5 that remain. That is a success, and only n tells how much of
  // the buffer counts. The pointer is then at 11.
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "world");
  // At the end: success with nothing read.
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // From 11, a step of -20 would land at -9. The return value alone is not proof of failure, as it
  // can also be the low half of a valid position, so the error code is checked with it.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER to{}, at{};
  to.QuadPart = -6;
  ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_END));
  // The end is at 11, and 11 - 6 = 5.
  EXPECT_EQ(at.QuadPart, 5);
  // Cuts the file at the pointer, which the seek left at 5, so "hello" remains.
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts as non-zero, so the zero expected below must have been written by GetFileSize.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  EXPECT_EQ(ReadWholeFile(kFile), "hello");
}

TEST_F(FileHandles, HandlesRefuseWhatTheirAccessDoesNotAllow) {
  ASSERT_TRUE(WriteWholeFile(kFile, "data"));
  // Both handles are open at once, so each share mode has to admit the other's access. Without
  // FILE_SHARE_WRITE here the writer would be refused with a sharing violation.
  HANDLE reader = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE writer = CreateFileW(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Starts as 99 to prove that a refused write sets the count to 0 and does not leave it alone.
  DWORD n = 99;
  char c = 0;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Changing times needs the right to write attributes, which GENERIC_READ does not include. The
  // call is refused even though all three times are null and nothing would change.
  EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, nullptr));
  CloseHandle(reader);
  CloseHandle(writer);
  // The closed handle's old value must be refused as a handle, which is a different error from
  // lacking the right to read.
  EXPECT_FALSE(ReadFile(reader, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileHandles, ReadOnlyAndHiddenFilesRefuseOverwriting) {
  ASSERT_TRUE(WriteWholeFile(kFile, "keep"));
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  // Two of these dispositions would empty the file. The content check after the loop shows that
  // the refusal comes before any truncation.
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(ReadWholeFile(kFile), "keep");  // reading still works and nothing was lost

  // Setting attributes replaces the earlier ones, so the file is no longer read-only and the next
  // refusal is due to the hidden bit alone.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_HIDDEN));
  HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // CREATE_ALWAYS may replace a hidden file only when the caller names the hidden attribute as
  // well.
  h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The overwritten file has the attribute that was passed plus the archive bit.
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

// FILE_FLAG_DELETE_ON_CLOSE acts only through a handle that was given: an open refused for
// any reason leaves the file as it was.
TEST_F(FileHandles, ARefusedDeleteOnCloseOpenDeletesNothing) {
  // Fixes the name and the delete-on-close flag, so the cases below differ only in access, sharing
  // and disposition.
  auto open = [](DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(kFile, access, share, nullptr, disposition, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  };
  ASSERT_TRUE(WriteWholeFile(kFile, "keep"));
  EXPECT_EQ(open(GENERIC_READ, FILE_SHARE_DELETE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadWholeFile(kFile), "keep");

  HANDLE holder = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Both opens only read, yet they clash: deleting on close asks for the right to delete, and the
  // holder does not share that.
  EXPECT_EQ(open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The holder has to go before the next case, or its sharing would still be a reason to refuse.
  CloseHandle(holder);
  EXPECT_EQ(ReadWholeFile(kFile), "keep");

  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  // A read-only file may be read but not deleted, so the flag turns an otherwise allowed read into
  // a refusal.
  EXPECT_EQ(open(GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadWholeFile(kFile), "keep");

  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
  HANDLE h = open(GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);  // a given handle deletes
}

TEST_F(FileHandles, FoldersOpenOnlyWithBackupSemantics) {
  HANDLE h = CreateFileW(u"C:\\Windows", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  // The folder exists, so the error is a denial and not a failed lookup. The same call with
  // FILE_FLAG_BACKUP_SEMANTICS succeeds below.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  h = CreateFileW(u"C:\\Windows", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                  nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
}

// The link count tells a file that has a second name elsewhere; an open without any
// access right is enough to ask.
TEST_F(FileHandles, InformationCountsTheFilesNames) {
  ASSERT_TRUE(WriteWholeFile(kFile, "x"));
  // Opens the file anew on each call, so the count is current. It uses EXPECT because an ASSERT
  // cannot stand in a function that returns a value.
  auto links = [] {
    HANDLE h = CreateFileW(kFile, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    return info.nNumberOfLinks;
  };
  EXPECT_EQ(links(), 1u);
  // The second name is a hard link made on the host, in the folder that stands behind
  // C:\ProgramData. DeleteFileW then removes it by its Windows name.
  const std::string host = MachineRoot() + "/drives/c/ProgramData/";
  ASSERT_EQ(link((host + "file.txt").c_str(), (host + "second.txt").c_str()), 0);
  EXPECT_EQ(links(), 2u);
  // Removes one name only. The content stays under the other, and the count goes from 2 back to 1.
  ASSERT_TRUE(DeleteFileW(u"C:\\ProgramData\\second.txt"));
  EXPECT_EQ(links(), 1u);
}

TEST_F(FileHandles, TimesKeep100Nanoseconds) {
  ASSERT_TRUE(WriteWholeFile(kFile, "x"));
  // 2021-04-05 and some odd 100 ns ticks; creation and access differ from the write time.
  const FILETIME written = {0x8B4D2A37u, 0x01D72A1Bu};
  // Two ticks, or 200 ns, after the write time. All three low words are odd, so none of the times
  // is a whole number of microseconds, and storage that rounded to microseconds would change each
  // of them.
  const FILETIME accessed = {0x8B4D2A39u, 0x01D72A1Bu};
  const FILETIME created = {0x12345671u, 0x01D00000u};
  HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The order is creation, access, write, which is not the order of the declarations above.
  ASSERT_TRUE(SetFileTime(h, &created, &accessed, &written));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&w, &written), 0);
  EXPECT_EQ(CompareFileTime(&a, &accessed), 0);
  EXPECT_EQ(CompareFileTime(&c, &created), 0);

  // Asks again by name after the handle is closed, so the times must be kept with the file and not
  // in the handle.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &written), 0);
  EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &created), 0);
  EXPECT_EQ(data.nFileSizeLow, 1u);
  // A third way to the same data: the folder listing has to agree with the handle and with the
  // name.
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(kFile, &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_EQ(CompareFileTime(&found.ftLastWriteTime, &written), 0);
  // Only the low words differ, by 2, which is enough to order the times.
  EXPECT_EQ(CompareFileTime(&written, &accessed), -1);
  EXPECT_EQ(CompareFileTime(&accessed, &written), 1);
}

TEST_F(FileHandles, SystemTimeConversions) {
  struct Case {
    uint64_t ticks;
    // The fields run year, month, day of week, day, hour, minute, second, millisecond, with Sunday
    // as 0. Tick 0 is Monday 1 January 1601, hence {1601, 1, 1, 1, ...}. In the row for 29
    // February 2000 the ticks end in 7890000, which is 789 ms at 10,000 ticks each.
    SYSTEMTIME time;
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125963012967890000ULL, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {133801631990000000ULL, {2024, 12, 2, 31, 23, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    // FILETIME holds the low half first, so the cast keeps the lower 32 bits and the shift
    // supplies the upper ones.
    FILETIME ft = {static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    // Compares all eight fields at once, the day of week included. SYSTEMTIME is made of 16-bit
    // fields only, so no padding can spoil the comparison.
    EXPECT_EQ(std::memcmp(&st, &c.time, sizeof st), 0) << c.ticks << " gave " << st.wYear << "-" << st.wMonth << "-"
                                                       << st.wDay << " dow " << st.wDayOfWeek;
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
    EXPECT_EQ(CompareFileTime(&back, &ft), 0);
  }
  // One impossible field each: 29 February in a year that is not a leap year, month 13, a year
  // before the count starts in 1601, and hour 24.
  for (SYSTEMTIME bad : {SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
                         SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0}}) {
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The local value depends on the time zone, so only the way there and back is compared.
  FILETIME local{}, utc = {0x8B4D2A37u, 0x01D72A1Bu}, back{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(CompareFileTime(&back, &utc), 0);
}

TEST_F(FileHandles, MappingsShowAndChangeTheFile) {
  ASSERT_TRUE(WriteWholeFile(kFile, "mapped bytes"));
  HANDLE h = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A size of 0 takes the length the file has now, here 12 bytes.
  HANDLE map = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  // A mapping cannot allow more than its file handle does, and this handle only reads.
  EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);  // the mapping keeps the file
  // The same rule one step on: a view cannot write through a read-only mapping.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  // A view has to start at a multiple of the allocation granularity, which 100 is not.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  // A length of 0 maps everything from the offset to the end of the mapping.
  auto* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 12), "mapped bytes");
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address stopped being a view with the first call, so a second one must fail.
  EXPECT_FALSE(UnmapViewOfFile(view));
  CloseHandle(map);

  h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  map = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  // Covers only the first 6 of the 12 bytes, so " bytes" must come through unchanged.
  auto* writable = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 6));
  ASSERT_NE(writable, nullptr);
  std::memcpy(writable, "MAPPED", 6);
  UnmapViewOfFile(writable);
  CloseHandle(map);
  // Opened without sharing, so it has to be closed before the content can be read back.
  CloseHandle(h);
  EXPECT_EQ(ReadWholeFile(kFile), "MAPPED bytes");

  ASSERT_TRUE(WriteWholeFile(kFile, ""));
  h = CreateFileW(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // With size 0 the mapping would take the file's length, and an empty file has nothing to map.
  EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  CloseHandle(h);
}

}  // namespace
}  // namespace zunt::test
