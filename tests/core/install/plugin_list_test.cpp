// The plug-in list from the maker's registry key and ZUNTPLUG.ini.
#include "install/plugin_list.h"
#include "support/machine_fixture.h"

#include "windows.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class PluginListTest : public zunt::test::MachineTest {
 protected:
  // A failed ASSERT_EQ only leaves this helper, not the test that called it, so a key that could
  // not be created shows up again as a missing entry there.
  void AddRegistryPlugin(const std::u16string& id, const std::u16string& path, DWORD forceRaw) {
    HKEY key = nullptr;
    std::u16string name = u"Software\\TAVIK\\ZuntPlugins\\iZUNTFilter\\" + id;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // REG_SZ data is measured in bytes and includes the terminator: "reg.one" has 7 characters, so
    // (7 + 1) * 2 = 16.
    RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                   static_cast<DWORD>((id.size() + 1) * 2));
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * 2));
    RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), sizeof(forceRaw));
    RegCloseKey(key);
  }
  void Ini(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, u"C:\\Drivers\\ZUNTPLUG.ini"));
  }
};

TEST_F(PluginListTest, RegistryFirstThenIniWithoutDuplicates) {
  // Before anything is registered the answer is null rather than an empty list, and a null kind
  // gives null too.
  EXPECT_EQ(ListPlugins("iZUNTFilter", "C:\\Drivers"), nullptr);
  EXPECT_EQ(ListPlugins(nullptr, "C:\\Drivers"), nullptr);
  AddRegistryPlugin(u"reg.one", u"C:\\Filters\\one.dll", 1);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Drivers", nullptr));
  // Count covers indexes 0 to 3, but only two of them add an entry: PluginID1 repeats reg.one in
  // another case and PluginID2 is empty. With the registry entry that makes 3.
  Ini(u"iZUNTFilter", u"Count", u"4");
  Ini(u"iZUNTFilter", u"PluginID0", u"ini.two");
  Ini(u"iZUNTFilter", u"PluginID1", u"REG.ONE");  // already listed by the registry
  Ini(u"iZUNTFilter", u"PluginID2", u"");
  Ini(u"iZUNTFilter", u"PluginID3", u"ini.three");
  Ini(u"ini.two", u"Name", u"Two");
  Ini(u"ini.two", u"InstallPath", u"two.dll");
  // This section has no Name and no InstallPath, so the third entry shows what missing keys turn
  // into.
  Ini(u"ini.three", u"ForceRAW", u"0");

  PluginList* list = ListPlugins("iZUNTFilter", "C:\\Drivers");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3u);
  EXPECT_STREQ(list->entries[0]->id, "reg.one");
  EXPECT_STREQ(list->entries[0]->path, "C:\\Filters\\one.dll");
  EXPECT_EQ(list->entries[0]->forceRaw, 1);
  EXPECT_STREQ(list->entries[1]->id, "ini.two");
  EXPECT_STREQ(list->entries[1]->name, "Two");
  EXPECT_STREQ(list->entries[1]->path, "C:\\Drivers\\two.dll");  // relative to the directory
  // ini.two sets no ForceRAW, and a missing value reads as 0.
  EXPECT_EQ(list->entries[1]->forceRaw, 0);
  EXPECT_STREQ(list->entries[2]->name, "");
  EXPECT_STREQ(list->entries[2]->path, "C:\\Drivers\\");  // no library loads from it
  PlugFreePluginList(list);
  PlugFreePluginList(nullptr);
  PlugFreeIdList(nullptr);
  // Another kind has none.
  EXPECT_EQ(ListPlugins("VarnoUI", "C:\\Drivers"), nullptr);
}

}  // namespace
