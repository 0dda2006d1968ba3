// The maker's model registry qardb.ini on the sample printer: the model name of the model
// INI, its registration from the install INI and the model constants, the verification
// that registers again only what differs, and the multi-model form.
#include "context_test_support.h"
#include "install/model_registry.h"
#include "storage/printer_paths.h"

#include "base/machine.h"
#include "windows.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

constexpr WCHAR kRegistry[] = u"C:\\Windows\\System32\\qardb.ini";
constexpr WCHAR kModel[] = u"TAVIK Vornel TX 510";

class ModelRegistryTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ctx_ = OpenWithRecord();
    ASSERT_NE(ctx_, nullptr);
    modelIni_ = CtxGetModelIniPath(ctx_.get());
    installIni_ = CtxGetInstallIniPath(ctx_.get());
  }
  static std::u16string Registered(const WCHAR* section, const WCHAR* key) {
    WCHAR out[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, u"<none>", out, MAX_PATH, kRegistry);
    return out;
  }
  void SetModelName(const WCHAR* section, const WCHAR* name) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, kSampleDriver, name, modelIni_.c_str()));
  }
  ContextPtr ctx_;
  std::u16string modelIni_, installIni_;
};

TEST_F(ModelRegistryTest, TheSampleModelIsRegisteredAndVerified) {
  ASSERT_NE(InstGetModelName(ctx_.get()), nullptr);
  EXPECT_EQ(std::u16string(InstGetModelName(ctx_.get())), kModel);
  DeleteFileW(kRegistry);
  ASSERT_TRUE(InstRegisterModel(ctx_.get()));
  EXPECT_EQ(Registered(kModel, u"LoadDll"), u"zuntexc.dll");
  EXPECT_EQ(Registered(kModel, u"ResDll"), u"zuntmx64.dll");
  EXPECT_EQ(Registered(kModel, u"Version"), u"8.61");

  // Letter case alone is no difference; another version is, and all three are written again.
  WritePrivateProfileStringW(kModel, u"LoadDll", u"ZUNTEXC.DLL", kRegistry);
  EXPECT_TRUE(InstVerifyModelRegistration(ctx_.get()));
  EXPECT_EQ(Registered(kModel, u"LoadDll"), u"ZUNTEXC.DLL");
  WritePrivateProfileStringW(kModel, u"Version", u"8.60", kRegistry);
  EXPECT_TRUE(InstVerifyModelRegistration(ctx_.get()));
  EXPECT_EQ(Registered(kModel, u"Version"), u"8.61");
  EXPECT_EQ(Registered(kModel, u"LoadDll"), u"zuntexc.dll");

  // A model the install INI says nothing of: only the resource library is registered.
  SetModelName(u"Models", u"   Vornel TX 510 Special");
  EXPECT_TRUE(InstRegisterModel(ctx_.get()));
  EXPECT_EQ(Registered(u"Vornel TX 510 Special", u"ResDll"), u"zuntmx64.dll");
  EXPECT_EQ(Registered(u"Vornel TX 510 Special", u"LoadDll"), u"<none>");

  // No model name: nothing to register or verify.
  SetModelName(u"Models", u"   ");
  EXPECT_EQ(InstGetModelName(ctx_.get()), nullptr);
  EXPECT_FALSE(InstRegisterModel(ctx_.get()));
  EXPECT_FALSE(InstVerifyModelRegistration(ctx_.get()));
}

TEST_F(ModelRegistryTest, TheMultiModelFormRegistersEveryNumberedModelAndNotTheSingleOne) {
  SetModelName(u"Models1", u"Vornel TX 510 Roll");
  SetModelName(u"Models2", u" Vornel TX 510 Sheet");
  for (const WCHAR* model : {u"Vornel TX 510 Roll", u"Vornel TX 510 Sheet"}) {
    WritePrivateProfileStringW(model, u"LoadDll32", u"zuntexc.dll", installIni_.c_str());
    WritePrivateProfileStringW(model, u"Version32", u"8.61", installIni_.c_str());
  }
  WritePrivateProfileStringW(u"Vornel TX 510 Roll", u"ResDll", u"zuntmr64.dll", modelIni_.c_str());
  WritePrivateProfileStringW(u"Vornel TX 510 Sheet", u"ResDll", u"zuntms64.dll", modelIni_.c_str());
  DeleteFileW(kRegistry);
  ASSERT_TRUE(InstRegisterModel(ctx_.get()));
  EXPECT_EQ(Registered(u"Vornel TX 510 Roll", u"ResDll"), u"zuntmr64.dll");
  EXPECT_EQ(Registered(u"Vornel TX 510 Sheet", u"ResDll"), u"zuntms64.dll");
  EXPECT_EQ(Registered(u"Vornel TX 510 Sheet", u"Version"), u"8.61");
  EXPECT_EQ(Registered(kModel, u"LoadDll"), u"<none>");

  // A changed resource library of the second model is found and registered again.
  WritePrivateProfileStringW(u"Vornel TX 510 Sheet", u"ResDll", u"zuntmt64.dll", modelIni_.c_str());
  EXPECT_TRUE(InstVerifyModelRegistration(ctx_.get()));
  EXPECT_EQ(Registered(u"Vornel TX 510 Sheet", u"ResDll"), u"zuntmt64.dll");
}

// The package's programs of [Expand File]: each started hidden in its folder and waited
// for, one after the other; an empty entry and a program that is not there are skipped.
TEST_F(ModelRegistryTest, ThePackagesProgramsRunOnceEachInTheirFolders) {
  const auto host = [](const std::u16string& windowsPath) {
    win::MappedPath mapped;
    EXPECT_EQ(win::MapWindowsPath(windowsPath, mapped), static_cast<DWORD>(ERROR_SUCCESS));
    return mapped.host;
  };
  const std::u16string system = u"C:\\Windows\\System32";
  const std::u16string driver = CtxGetDriverDirectory(ctx_.get());
  for (const std::u16string& folder : {system + u"\\", driver})
    std::filesystem::copy_file(ZUNT_EXPAND_PROBE, host(folder + u"probe"));
  const auto runs = [&](const std::u16string& folder) {
    std::ifstream log(host(folder + u"expanded.log"));
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  };
  InstRunExpandFiles(ctx_.get());  // the sample package lists none
  EXPECT_EQ(runs(driver), "");

  for (const auto& [key, value] : {std::pair{u"SystemDirfiles", u"3"}, std::pair{u"SystemDir1", u"\\probe"},
                                   std::pair{u"SystemDir2", u""}, std::pair{u"SystemDir3", u"\\missing"},
                                   std::pair{u"DriverDirfiles", u"1"}, std::pair{u"DriverDir1", u"probe"}})
    ASSERT_TRUE(WritePrivateProfileStringW(u"Expand File", key, value, modelIni_.c_str()));
  InstRunExpandFiles(ctx_.get());
  EXPECT_EQ(runs(system + u"\\"), "ran\n");
  EXPECT_EQ(runs(driver), "ran\n");
}

}  // namespace
}  // namespace zunt::test
