// The process's change watch and the machine change stamp built on it: pure reads leave
// the stamp as it was, every change another process can make moves it, and what the
// stand-in keeps from a look (INI texts, paths found missing, attributes) follows each
// change at the next call.
#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/handles.h"
#include "base/machine.h"
#include "files/files.h"
#include "ini/ini.h"
#include "modules/modules.h"
#include "registry/registry.h"
#include "spooler/winspool.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt::test {
namespace {

constexpr const char16_t* kIni = u"C:\\Deep\\Folder\\kept.ini";
constexpr const char16_t* kMissingModule = u"C:\\Deep\\Folder\\helper.dll";

class ChangeWatch : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(mkdir(Host("Deep").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("Deep/Folder").c_str(), 0777), 0);
    Write(Host("Deep/Folder/kept.ini"), "[S]\r\nk=one\r\n");
    for (const char* leaf : {"zwgr.dll", "zwdata.zpd", "zwui.dll"})
      Write(Host("Windows/System32/spool/drivers/x64/3/") + leaf, "MZ");
    Settle();
  }

  std::string Host(const std::string& underC) const { return MachineRoot() + "/drives/c/" + underC; }
  static void Write(const std::string& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Long enough for a file's change time to count as settled, so that reads are kept.
  static void Settle() { usleep(80 * 1000); }

  static std::u16string ReadIni() {
    WCHAR value[64];
    GetPrivateProfileStringW(u"S", u"k", u"<none>", value, 64, kIni);
    return value;
  }

  // One look of each kind the stand-in keeps or that a driver's open makes.
  static void LookAround() {
    ReadIni();
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExW(kIni, GetFileExInfoStandard, &data);
    HANDLE file = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char bytes[64];
      DWORD done = 0;
      ReadFile(file, bytes, sizeof bytes, &done, nullptr);
      CloseHandle(file);
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(u"C:\\Deep\\Folder\\*", &found);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (HMODULE module = LoadLibraryW(kMissingModule)) FreeLibrary(module);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watch", 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  }

  static ZUNT_CHANGE_STAMP Stamp() {
    ZUNT_CHANGE_STAMP stamp{};
    EXPECT_TRUE(ZuntMachineChangeStamp(&stamp));
    return stamp;
  }

  // Runs `body` in a child process: 0 when it answered true.
  static int InChild(const std::function<bool()>& body) {
    return zunt::test::ExitCodeInChild([&] { return body() ? 0 : 1; });
  }

  // A plain write() over the file's bytes, of the same size: what an editor of another
  // program does, with no stand-in call.
  static bool Overwrite(const std::string& host, const std::string& bytes) {
    const int fd = open(host.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) close(fd);
    return ok;
  }
};

TEST_F(ChangeWatch, TheStampStandsAcrossReadsAndMovesOnEveryChangeAnotherProcessMakes) {
  const std::string ini = Host("Deep/Folder/kept.ini");
  const std::string deep = Host("Deep");
  struct Case {
    const char* name;
    std::function<bool()> change;
  };
  const Case cases[] = {
      {"a hand edit of an INI file", [&] { return Overwrite(ini, "[S]\r\nk=two\r\n"); }},
      {"a file dropped where a module was found missing",
       [&] { return static_cast<bool>(std::ofstream(Host("Deep/Folder/helper.dll")) << "MZ"); }},
      {"a folder above a file renamed and put back",
       [&] { return rename(deep.c_str(), (deep + ".old").c_str()) == 0 && rename((deep + ".old").c_str(), deep.c_str()) == 0; }},
      {"a spooler change",
       [] {
         DRIVER_INFO_3W info{};
         info.pName = const_cast<LPWSTR>(u"Watch Driver");
         info.pDriverPath = const_cast<LPWSTR>(u"zwgr.dll");
         info.pDataFile = const_cast<LPWSTR>(u"zwdata.zpd");
         info.pConfigFile = const_cast<LPWSTR>(u"zwui.dll");
         return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) == TRUE;
       }},
      {"a registry change",
       [] {
         HKEY key = nullptr;
         if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Watch", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                             nullptr) != ERROR_SUCCESS)
           return false;
         const DWORD value = 1;
         const bool ok = RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                        sizeof value) == ERROR_SUCCESS;
         RegCloseKey(key);
         return ok;
       }},
      {"a machine setting", [] { return ZuntMachineSetSetting("country", "49") == TRUE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LookAround();
    const ZUNT_CHANGE_STAMP before = Stamp();
    LookAround();
    EXPECT_EQ(Stamp(), before);
    ASSERT_EQ(InChild(c.change), 0);
    EXPECT_NE(Stamp(), before);
  }
}

// What this process kept from a look is dropped by a change in a watched folder, however
// the change was made, and read again.
TEST_F(ChangeWatch, KeptLooksFollowChangesOfAnotherProcess) {
  const std::string ini = Host("Deep/Folder/kept.ini");
  ASSERT_EQ(ReadIni(), u"one");
  ASSERT_EQ(ReadIni(), u"one");  // now from what was kept
  ASSERT_EQ(InChild([&] { return Overwrite(ini, "[S]\r\nk=two\r\n"); }), 0);
  EXPECT_EQ(ReadIni(), u"two");

  // A module found missing, then dropped there.
  EXPECT_EQ(LoadLibraryW(kMissingModule), nullptr);
  EXPECT_EQ(LoadLibraryW(kMissingModule), nullptr);
  const std::string module = ModuleDir() + "/compstui.so";
  ASSERT_EQ(InChild([&] { return link(module.c_str(), Host("Deep/Folder/helper.dll").c_str()) == 0; }), 0);
  HMODULE found = LoadLibraryW(kMissingModule);
  EXPECT_NE(found, nullptr);
  if (found) FreeLibrary(found);

  // The folder above renamed, and another file put where the kept one was.
  Settle();
  ASSERT_EQ(ReadIni(), u"two");
  const std::string deep = Host("Deep");
  ASSERT_EQ(InChild([&] {
              return rename(deep.c_str(), (deep + ".old").c_str()) == 0 && mkdir(deep.c_str(), 0777) == 0 &&
                     mkdir((deep + "/Folder").c_str(), 0777) == 0 &&
                     static_cast<bool>(std::ofstream(ini) << "[S]\r\nk=new\r\n");
            }),
            0);
  EXPECT_EQ(ReadIni(), u"new");

  // The read-only bit set by another process shows in the attributes.
  Settle();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  ASSERT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_EQ(InChild([] { return SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY) == TRUE; }), 0);
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &data));
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY, 0u);
}

// A child shares its parent's inotify descriptor after fork; its reads must not take the
// events that the parent's next check has to count.
TEST_F(ChangeWatch, AForkedChildLeavesTheParentsEventsAlone) {
  const std::string ini = Host("Deep/Folder/kept.ini");
  LookAround();
  const ZUNT_CHANGE_STAMP before = Stamp();
  ASSERT_EQ(InChild([&] {
              ZUNT_CHANGE_STAMP own{};
              ZuntMachineChangeStamp(&own);
              const bool written = Overwrite(ini, "[S]\r\nk=two\r\n");
              usleep(10 * 1000);
              LookAround();
              ZuntMachineChangeStamp(&own);
              return written;
            }),
            0);
  EXPECT_NE(Stamp(), before);
  EXPECT_EQ(ReadIni(), u"two");
}

// A link under the drives may lead where no watch sees a change: a process that looked
// into its folder gets no stamp.
TEST_F(ChangeWatch, NoStampOnceAFolderWithALinkWasLookedAt) {
  LookAround();
  ZUNT_CHANGE_STAMP stamp{};
  ASSERT_TRUE(ZuntMachineChangeStamp(&stamp));
  ASSERT_EQ(symlink("/tmp", Host("Windows/elsewhere").c_str()), 0);
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExW(u"C:\\Windows\\win.ini", GetFileExInfoStandard, &data);
  EXPECT_FALSE(ZuntMachineChangeStamp(&stamp));
}

}  // namespace
}  // namespace zunt::test
