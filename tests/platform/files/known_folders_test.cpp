// The optional modules, loaded straight from the module folder.
#include "file_test_support.h"

#include "base/machine.h"
#include "optional/shell.h"
#include "security/security.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Owns one dlopen handle. A failed load leaves the handle null and is not reported here; it shows
// up as a null function from Get. Functions obtained this way are usable only while the Module
// lives, because the destructor drops its reference to the library.
class Module {
 public:
  explicit Module(const std::string& file) : handle_(dlopen((ModuleDir() + "/" + file).c_str(), RTLD_NOW)) {}
  ~Module() {
    if (handle_) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  template <class Fn>
  Fn Get(const char* name) const {
    // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the libraries already
    // loaded and could hide a failed load.
    return handle_ ? reinterpret_cast<Fn>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

class KnownFolders : public MachineTest {};

TEST_F(KnownFolders, ShellAnswersTheUsersFolders) {
  Module shell("shell32.so"), ole("ole32.so");
  auto known = shell.Get<ShGetKnownFolderPathFn>("SHGetKnownFolderPath");
  auto byCsidl = shell.Get<ShGetFolderPathWFn>("SHGetFolderPathW");
  auto taskFree = ole.Get<CoTaskMemFreeFn>("CoTaskMemFree");
  ASSERT_TRUE(known && byCsidl && taskFree);
  const std::u16string profile = u"C:\\Users\\" + zunt::win::MachineSettingW("user");
  struct Case {
    const KNOWNFOLDERID* id;
    int csidl;
    std::u16string expected;
  } cases[] = {
      {&FOLDERID_ProgramData, CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
      {&FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA, profile + u"\\AppData\\Local"},
      {&FOLDERID_LocalAppDataLow, -1, profile + u"\\AppData\\LocalLow"},
      {&FOLDERID_RoamingAppData, CSIDL_APPDATA, profile + u"\\AppData\\Roaming"},
      {&FOLDERID_Documents, CSIDL_PERSONAL, profile + u"\\Documents"},
  };
  for (const auto& c : cases) {
    PWSTR path = nullptr;
    // The call allocates the path itself, so the caller must free it with CoTaskMemFree, after the
    // last use.
    ASSERT_EQ(known(*c.id, 0, nullptr, &path), S_OK);
    EXPECT_EQ(std::u16string(path), c.expected);
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    taskFree(path);
    // A csidl of -1 marks a folder that has no CSIDL, so it is checked by its id alone.
    if (c.csidl < 0) continue;
    WCHAR buffer[MAX_PATH];
    ASSERT_EQ(byCsidl(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
  const KNOWNFOLDERID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // Starts as a non-null junk pointer, so the null found below must have been written by the
  // failing call.
  PWSTR path = reinterpret_cast<PWSTR>(1);
  EXPECT_TRUE(FAILED(known(unknown, 0, nullptr, &path)));
  EXPECT_EQ(path, nullptr);
  WCHAR buffer[MAX_PATH];
  EXPECT_TRUE(FAILED(byCsidl(nullptr, 0x7F, nullptr, SHGFP_TYPE_CURRENT, buffer)));
}

TEST_F(KnownFolders, ProfileDirectoryFollowsTheSizeProtocol) {
  Module userenv("userenv.so");
  auto profileOf = userenv.Get<GetUserProfileDirectoryWFn>("GetUserProfileDirectoryW");
  ASSERT_NE(profileOf, nullptr);
  ASSERT_TRUE(zunt::win::SetMachineSetting("user", "Printing Person"));
  HANDLE token = nullptr;
  // -1 is the pseudo handle for the current process, which needs no closing.
  ASSERT_TRUE(OpenProcessToken(reinterpret_cast<HANDLE>(-1), TOKEN_QUERY, &token));
  const std::u16string expected = u"C:\\Users\\Printing Person";
  DWORD size = 0;
  EXPECT_FALSE(profileOf(token, nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The size counts the terminator: the expected path has 24 characters, so 25 is asked for.
  EXPECT_EQ(size, expected.size() + 1);
  WCHAR buffer[MAX_PATH];
  // The size is read as capacity and written as a result, so it is set again before each call.
  size = MAX_PATH;
  ASSERT_TRUE(profileOf(token, buffer, &size));
  EXPECT_EQ(std::u16string(buffer), expected);
  CloseHandle(token);
  size = MAX_PATH;
  EXPECT_FALSE(profileOf(token, buffer, &size));  // a closed token is refused
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace zunt::test
