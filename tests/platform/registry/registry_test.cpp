/*
 * Exercises the registry API from the caller's side: the status codes, sizes, names and access
 * rights that programs depend on. KeyHolder closes handles when a test ends, and the small helpers
 * on the fixture write values or turn the administrator into an ordinary user. The last tests fork
 * children that change the same hives, then check through the parent's own calls that those
 * changes are seen. A child reports by its exit code, because a failed expectation inside it would
 * not reach the parent's test result.
 */
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "registry/registry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Owns a key handle for the test's scope.
struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    // A failed open leaves the handle null, and then there is nothing to close.
    if (key) RegCloseKey(key);
  }
  // The old handle is not closed here, so a holder may be filled successfully only once; a second
  // open would lose the first handle.
  PHKEY out() { return &key; }
};

class Registry : public zunt::test::MachineTest {
 protected:
  // The size counts the terminator, which lies one character past the view. The text must
  // therefore come from a terminated string, such as a literal.
  static LSTATUS SetString(HKEY key, const char16_t* name, std::u16string_view text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  }
  // The number is stored as its four bytes in memory order, and the tests read it back into a
  // DWORD the same way.
  static LSTATUS SetDword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  // An ASSERT in a helper returns from the helper only, so the calling test goes on even if the
  // setting fails. Handles that are already open keep their access.
  static void BecomeUser() { ASSERT_TRUE(zunt::win::SetMachineSetting("administrator", "0")); }
};

TEST_F(Registry, QuerySizeProtocol) {
  KeyHolder k;
  // The start value 0 is neither of the two dispositions, so the check below proves that the call
  // wrote it.
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker\\Driver", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            k.out(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetString(k.key, u"Folder", u"C:\\data"), ERROR_SUCCESS);
  // "C:\data" is 7 characters; with the terminator it takes 8 units, 16 bytes.
  const DWORD needed = 8 * sizeof(WCHAR);

  // A null data pointer asks for the size.
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(k.key, u"folder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, needed);

  // Too small a buffer: ERROR_MORE_DATA with the size needed.
  WCHAR small[3] = {u'x', u'x', u'x'};
  // The size goes in as the buffer's capacity and comes out as the length of the data, so it is
  // set again before each call. Here 6 bytes are offered for 16.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(k.key, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, needed);

  // Exactly enough.
  WCHAR text[8] = {};
  // The buffer holds the text and its terminator with nothing to spare, which catches a limit that
  // is off by one.
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(k.key, u"FOLDER", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::u16string(text), u"C:\\data");

  // Data without a size is refused; a missing value is not found.
  EXPECT_EQ(RegQueryValueExW(k.key, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(text), nullptr),
            ERROR_INVALID_PARAMETER);
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(k.key, u"Missing", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, TypesAreKeptAsBytes) {
  KeyHolder k;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Types", k.out()), ERROR_SUCCESS);
  // The eight bytes all differ, so a changed byte order or a cut to 32 bits would show.
  const uint64_t qword = 0x0102030405060708ull;
  // Zeros at both ends check that the length decides where the data stops, not a terminator.
  const BYTE binary[] = {0, 1, 0xFF, 0};
  // The compiler adds one more zero to the literal, so sizeof gives 6 characters, 12 bytes.
  const char16_t multi[] = u"a\0bc\0";  // two strings and the closing terminator
  // Sizes are in bytes and include the terminators: %TEMP% is 6 characters and one zero. The row N
  // passes no data and size 0, which is allowed.
  struct Case {
    const char16_t* name;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {
      {u"Q", REG_QWORD, &qword, sizeof qword},
      {u"B", REG_BINARY, binary, sizeof binary},
      {u"M", REG_MULTI_SZ, multi, sizeof multi},
      {u"E", REG_EXPAND_SZ, u"%TEMP%", 7 * sizeof(WCHAR)},
      {u"N", REG_NONE, nullptr, 0},
      {u"", REG_SZ, u"default", 8 * sizeof(WCHAR)},
  };
  // The values are all stored before the first is read, so one that overwrote another would be
  // noticed.
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(k.key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    BYTE buffer[64] = {};
    // REG_NONE is 0, so a start value of 0 could not show that the type was written; 99 is none of
    // the types used.
    DWORD type = 99, size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExW(k.key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.size);
    // For N the expected pointer is null, which memcmp must not be given.
    if (c.size) {
      EXPECT_EQ(std::memcmp(buffer, c.data, c.size), 0);
    }
  }
  // A null name is the default value.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(k.key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8 * sizeof(WCHAR));
  // A null pointer is accepted only with size 0; here 4 bytes are promised, and the call has to
  // refuse.
  EXPECT_EQ(RegSetValueExW(k.key, u"bad", 0, REG_BINARY, nullptr, 4), 998);  // ERROR_NOACCESS
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirCreationCase) {
  KeyHolder a, b;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\MixedCase\\Sub", a.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(a.key, u"ValueName", 7), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(a.key, u"VALUENAME", 8), ERROR_SUCCESS);  // the same value
  DWORD disposition = 0;
  // The path differs in case and ends in a backslash, yet must lead to the same key. The
  // disposition tells that nothing was created.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\MIXEDCASE\\sub\\", 0, nullptr, 0, KEY_READ, nullptr,
                            b.out(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(b.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // One value means that the second write replaced the first.
  EXPECT_EQ(values, 1u);
  WCHAR name[16];
  // The name's capacity is in characters, the data's in bytes.
  DWORD chars = 16, data = 0, size = sizeof data;
  ASSERT_EQ(RegEnumValueW(b.key, 0, name, &chars, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"ValueName");
  // The returned length leaves out the terminator, although the capacity passed in had to include
  // it. The name has the spelling of the first write and the data that of the second.
  EXPECT_EQ(chars, 9u);
  EXPECT_EQ(data, 8u);

  KeyHolder parent;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\mixedcase", 0, KEY_READ, parent.out()), ERROR_SUCCESS);
  // The previous call left 9 in chars, so the full capacity is given again.
  chars = 16;
  ASSERT_EQ(RegEnumKeyExW(parent.key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Sub");
}

TEST_F(Registry, EnumerationOrderAndLimits) {
  KeyHolder k;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Enum", k.out()), ERROR_SUCCESS);
  // The names are created out of order and in mixed case, so neither creation order nor a plain
  // comparison of code units gives the expected list. Each handle closes at the end of its round.
  for (auto name : {u"beta", u"Alpha", u"gamma"}) {
    KeyHolder sub;
    ASSERT_EQ(RegCreateKeyW(k.key, name, sub.out()), ERROR_SUCCESS);
  }
  for (auto name : {u"z", u"a", u"m"}) ASSERT_EQ(SetDword(k.key, name, 1), ERROR_SUCCESS);

  // Subkeys come sorted ignoring case; values in the order they were created.
  std::vector<std::u16string> keys, values;
  WCHAR name[16];
  DWORD chars = 16;
  // The comma resets the capacity before each call. After "beta" it would be 4, too little for
  // "gamma" with its terminator, and the loop would stop early on ERROR_MORE_DATA.
  for (DWORD i = 0; chars = 16, RegEnumKeyExW(k.key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) == 0; ++i)
    keys.emplace_back(name);
  for (DWORD i = 0; chars = 16, RegEnumValueW(k.key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) == 0; ++i)
    values.emplace_back(name);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
  EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"a", u"m"}));
  chars = 16;
  // Three subkeys have indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(RegEnumKeyExW(k.key, 3, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  chars = 5;  // "Alpha" needs six with its terminator
  EXPECT_EQ(RegEnumKeyExW(k.key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  DWORD subkeys = 0, maxSub = 0, maxValueName = 0, maxValue = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k.key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, nullptr, &maxValueName,
                             &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 3u);
  // The longest names are counted in characters without the terminator, 5 for "Alpha" and 1 for
  // the values. The longest data is in bytes, 4 for a DWORD.
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(maxValueName, 1u);
  EXPECT_EQ(maxValue, 4u);
}

TEST_F(Registry, DeletingKeysAndValues) {
  KeyHolder k;
  // One call makes the missing parent Del along with Child, and the handle refers to Child.
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Del\\Child", k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k.key, u"v", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k.key, u"V"), ERROR_SUCCESS);
  // The second deletion fails, which proves that the first one removed the value under its other
  // spelling.
  EXPECT_EQ(RegDeleteValueW(k.key, u"V"), ERROR_FILE_NOT_FOUND);

  // A key with subkeys is refused, so a tree has to be taken down from its leaves.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"software\\del\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del\\Child"), ERROR_FILE_NOT_FOUND);
  // The open handle now names a deleted key.
  EXPECT_EQ(SetDword(k.key, u"v", 1), ERROR_KEY_DELETED);
  // With the child gone the parent can go too, even though a handle to the deleted child is still
  // open.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_SUCCESS);
  KeyHolder gone;
  EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Del", gone.out()), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, BadArgumentsAndHandles) {
  KeyHolder k;
  // Neither a leading backslash nor an empty part between two is accepted, unlike the single
  // trailing one that the case test uses.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE", 0, KEY_READ, k.out()), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\\\Classes", 0, KEY_READ, k.out()), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  // Key names are limited to 255 characters; this is one too many.
  std::u16string longName(256, u'k');
  EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, longName.c_str(), k.out()), ERROR_INVALID_PARAMETER);
  // This number was not given out by any call. It must be answered with an error, not followed as
  // a pointer.
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7770));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(bogus, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // predefined keys stay open
  // A null path on a predefined key returns that key itself. The holder will close it later, which
  // the line above shows to be harmless.
  ASSERT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, nullptr, k.out()), ERROR_SUCCESS);
  EXPECT_EQ(k.key, HKEY_CLASSES_ROOT);
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, AccessIsCheckedPerHandle) {
  // The three handles name one key and differ only in the rights asked for at opening.
  KeyHolder writable, readOnly, noAccess;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Access", writable.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Access", 0, KEY_READ, readOnly.out()), ERROR_SUCCESS);
  // The user may write this key, as the first handle shows. The refusal comes from the rights of
  // the handle alone.
  EXPECT_EQ(SetDword(readOnly.key, u"v", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(readOnly.key, u"v"), ERROR_ACCESS_DENIED);
  KeyHolder child;
  EXPECT_EQ(RegCreateKeyW(readOnly.key, u"Child", child.out()), ERROR_ACCESS_DENIED);
  // The value has to exist before the last query, so that its failure can only be about access.
  ASSERT_EQ(SetDword(writable.key, u"v", 1), ERROR_SUCCESS);
  // The right to set values does not include the right to read them.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Access", 0, KEY_SET_VALUE, noAccess.out()), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(noAccess.key, u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, OrdinaryUserCannotWriteTheMachineHive) {
  KeyHolder k;
  // The key and its value are made while still an administrator, since an ordinary user could not
  // create them.
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker", k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k.key, u"Kept", 5), ERROR_SUCCESS);
  BecomeUser();

  // Opening for writing is refused; the default open of an existing key succeeds read-only.
  KeyHolder w, r, created;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker", 0, KEY_ALL_ACCESS, w.out()), ERROR_ACCESS_DENIED);
  // RegCreateKeyW names no access, so on a key the user cannot write it falls back to reading. The
  // next line shows that the handle really is read-only.
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker", r.out()), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(r.key, u"Kept", 6), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Top", 1), ERROR_ACCESS_DENIED);
  // The fallback is for existing keys only; a missing one would have to be created, and that is
  // refused.
  EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker\\New", created.out()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker"), ERROR_ACCESS_DENIED);
  DWORD value = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueExW(r.key, u"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  // The value is still 5, so the refused write of 6 left no trace.
  EXPECT_EQ(value, 5u);
  // The user's own hive stays writable.
  EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"Mine", 1), ERROR_SUCCESS);
  // A handle opened while an administrator keeps the access it was granted.
  EXPECT_EQ(SetDword(k.key, u"Kept", 7), ERROR_SUCCESS);
}

TEST_F(Registry, ClassesRootAndUsersShareTheirHives) {
  KeyHolder a, b, c;
  // HKEY_CLASSES_ROOT is another way into SOFTWARE\Classes of the machine hive, so a key made
  // through one is found through the other.
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".zdx", a.out()), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.ZDX", 0, KEY_READ, b.out()), ERROR_SUCCESS);
  // A value written through HKEY_CURRENT_USER is read back below through HKEY_USERS and the user's
  // name, in another case.
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"Mine", 3), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"user", 0, KEY_READ, c.out()), ERROR_SUCCESS);  // the current user "User"
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(c.key, u"mine", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 3u);
  // Another user has a hive of their own.
  ASSERT_TRUE(zunt::win::SetMachineSetting("user", "Other"));
  // HKEY_CURRENT_USER is resolved at each call: the new user name takes effect at once, and the
  // value of the earlier user is no longer found.
  EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"Mine", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ChangesAreSeenByOtherProcesses) {
  KeyHolder k;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", k.out()), ERROR_SUCCESS);
  // This value is the 1 in the total counted at the end.
  ASSERT_EQ(SetDword(k.key, u"Count", 0), ERROR_SUCCESS);
  // Children write their own values at the same time; no write may be lost, and the
  // parent sees them all.
  constexpr int kChildren = 4;
  std::vector<pid_t> pids;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HKEY key = nullptr;
      // Each child opens its own handle with no more than the right to set values, and by another
      // spelling of the path.
      bool ok = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\shared", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS;
      // The loop ends at the first failed write, and the exit code passes that on.
      for (int n = 0; ok && n < 20; ++n) {
        // The names run from child0_a to child3_t, so no two writes aim at the same value and a
        // missing one can only be a lost write.
        std::u16string name = u"child" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"_" +
                              std::u16string(1, static_cast<char16_t>(u'a' + n));
        ok = SetDword(key, name.c_str(), static_cast<DWORD>(n)) == ERROR_SUCCESS;
      }
      // _exit leaves without running destructors or exit handlers, so the child does not clean up
      // what the parent still uses.
      _exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  // The parent waits for all children before it counts; otherwise writes still under way would
  // look lost.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // One value from the parent and 4 x 20 from the children make 81.
  EXPECT_EQ(values, 1u + kChildren * 20u);
  DWORD value = 0, size = sizeof value;
  // This is the last write of the last child: letter t is 'a' + 19.
  EXPECT_EQ(RegQueryValueExW(k.key, u"CHILD3_t", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 19u);
}

// A process remembers that a hive file is missing; a hive written later by another
// process must still be read at the next call. The registry folder settles first, so
// the missing hive is remembered before the other process writes it.
TEST_F(Registry, AHiveWrittenByAnotherProcessAfterItWasMissingIsRead) {
  // Opens the key anew at each call, because it does not exist at first. A result of 0 stands for
  // a missing key or value, so the child has to write something else.
  auto read = [] {
    KeyHolder k;
    DWORD value = 0, size = sizeof value;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Later", 0, KEY_QUERY_VALUE, k.out()) != ERROR_SUCCESS) return 0u;
    return RegQueryValueExW(k.key, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS
               ? static_cast<unsigned>(value)
               : 0u;
  };
  KeyHolder user;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Made", user.out()), ERROR_SUCCESS);  // the folder exists
  // The pause separates the write above from the reads below, so that the folder's last change is
  // no longer recent when the hive is found missing.
  usleep(80 * 1000);
  ASSERT_EQ(read(), 0u);
  // The second read can be answered from what the first one remembered, the state that must not
  // outlast the child's write.
  ASSERT_EQ(read(), 0u);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HKEY key = nullptr;
    // The machine hive gets its first key here, in the child, after the parent has found it
    // missing.
    bool ok = RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Later", &key) == ERROR_SUCCESS &&
              SetDword(key, u"Value", 7) == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // If the child failed there is nothing to read, so the test stops here.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read(), 7u);
}

}  // namespace

namespace {

// A process keeps the hives it read while no process wrote one; a value another process
// changes, adds or deletes afterwards is seen at the next call all the same.
TEST_F(Registry, AHiveKeptFromAReadShowsAnotherProcessesChange) {
  KeyHolder k;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Kept", k.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k.key, u"Value", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k.key, u"Gone", 1), ERROR_SUCCESS);
  // Reads through the one handle that stays open for the whole test. The result -1 marks a failed
  // query and cannot be mistaken for one of the small numbers stored.
  auto read = [&](const char16_t* name) {
    DWORD value = 0, size = sizeof value;
    return RegQueryValueExW(k.key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS
               ? static_cast<int>(value)
               : -1;
  };
  ASSERT_EQ(read(u"Value"), 1);
  ASSERT_EQ(read(u"Value"), 1);  // from the kept hive
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HKEY key = nullptr;
    // KEY_SET_VALUE covers writing as well as deleting values. The steps are chained, so the exit
    // code is 0 only if all of them worked.
    bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS &&
              SetDword(key, u"Value", 2) == ERROR_SUCCESS && SetDword(key, u"New", 3) == ERROR_SUCCESS &&
              RegDeleteValueW(key, u"Gone") == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The three reads cover a changed, an added and a deleted value. Had the parent still used its
  // kept copy, they would give 1, -1 and 1.
  EXPECT_EQ(read(u"Value"), 2);
  EXPECT_EQ(read(u"New"), 3);
  EXPECT_EQ(read(u"Gone"), -1);
  // And this process's own write, through the same kept hive.
  ASSERT_EQ(SetDword(k.key, u"Value", 4), ERROR_SUCCESS);
  // The parent's own write must replace the 2 it has just read from the child's change.
  EXPECT_EQ(read(u"Value"), 4);
}

}  // namespace
