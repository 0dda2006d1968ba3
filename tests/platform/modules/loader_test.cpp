// LoadLibrary, GetProcAddress, FreeLibrary and DllMain notifications, with the test
// modules zunttesta/zunttestb/zunttestfail from the module folder.
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "base/text.h"
#include "modules/module_registry.h"
#include "windows.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The test modules note each DllMain notification as a line in a log under the machine's root, and
// the tests judge loads and unloads by those lines as well as by handles and error codes.
class Modules : public zunt::test::MachineTest {
 protected:
  // Reads the log anew at each call, oldest line first. Without a file the first getline fails and
  // the list is empty, which is how a test sees that no module was started. Lines from a child
  // process show up too.
  std::vector<std::string> Events() const {
    std::vector<std::string> lines;
    std::ifstream in(MachineRoot() + "/module_events.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Copies a built test module into the machine at a Windows path.
  static void Install(const char* module, const std::u16string& windowsPath) {
    // A failed ASSERT_EQ leaves just this helper, not the calling test. The name in the machine
    // need not match the built file: one test installs zunttesta.so as bogus.dll.
    zunt::win::MappedPath mapped;
    ASSERT_EQ(zunt::win::MapWindowsPath(windowsPath, mapped), static_cast<DWORD>(ERROR_SUCCESS));
    fs::copy_file(zunt::test::ModuleDir() + "/" + module, mapped.host, fs::copy_options::overwrite_existing);
  }
  static std::u16string FileName(HMODULE m) {
    WCHAR buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(m, buffer, MAX_PATH);
    // A result of MAX_PATH means the name was cut, so the text becomes empty rather than a wrong
    // name; a failed call gives 0 and empty text as well.
    return std::u16string(buffer, n < MAX_PATH ? n : 0);
  }
  // The cast goes by way of void (*)(), the usual neutral step between unlike function pointers.
  // The tests call the result at once, so name must be one the module exports.
  template <class F>
  static F Proc(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
  }
};

using Calls = int (*)();
using Self = HMODULE (*)();

// Three loads are matched by three frees: the load as a data file adds a reference like the
// others, while GetModuleHandleW adds none.
TEST_F(Modules, BareNameLoadsCountReferencesAndAttachOnce) {
  HMODULE first = LoadLibraryW(u"zunttesta.dll");
  ASSERT_NE(first, nullptr) << GetLastError();
  // Other spellings of the same module add references to the same handle.
  EXPECT_EQ(LoadLibraryW(u"ZUNTTESTA"), first);
  EXPECT_EQ(LoadLibraryExW(u"ZuntTestA.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE), first);
  EXPECT_EQ(GetModuleHandleW(u"zunttesta"), first);
  // Nothing was installed in System32 here: a module taken from the module folder reports a
  // System32 path all the same.
  EXPECT_EQ(FileName(first), u"C:\\Windows\\System32\\zunttesta.dll");
  EXPECT_EQ(Proc<Self>(first, "TestModuleSelf")(), first);  // what DllMain received
  // The counter lives in the module's own data, so it tells a kept module from a fresh one: 1
  // here, 2 after two of the frees, and 1 again after the full unload and a new load.
  EXPECT_EQ(Proc<Calls>(first, "TestModuleCalls")(), 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"zunttesta attach"}));

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Events().size(), 1u);
  EXPECT_EQ(Proc<Calls>(first, "TestModuleCalls")(), 2);  // still loaded: state kept
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Events(), (std::vector<std::string>{"zunttesta attach", "zunttesta detach"}));
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetModuleHandleW(u"zunttesta.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  // A fresh load is a fresh module.
  HMODULE again = LoadLibraryW(u"zunttesta.dll");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Proc<Calls>(again, "TestModuleCalls")(), 1);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(Events().size(), 4u);
}

TEST_F(Modules, FullWindowsPathLoadsTheMachinesFile) {
  const std::u16string driverDir = zunt::win::DriverDirectory();
  Install("zunttestb.so", driverDir + u"\\ZuntTestB.dll");
  HMODULE byPath = LoadLibraryW(u"c:\\windows\\system32\\SPOOL\\drivers\\x64\\3\\zunttestb.dll");
  ASSERT_NE(byPath, nullptr) << GetLastError();
  EXPECT_EQ(FileName(byPath), driverDir + u"\\ZuntTestB.dll");  // the file's own case
  EXPECT_EQ(GetModuleHandleW((driverDir + u"\\ZUNTTESTB.DLL").c_str()), byPath);

  // The same file under another name (a hard link) is the same module; a bare name finds
  // the module already loaded under that file name.
  zunt::win::MappedPath original, link;
  ASSERT_EQ(zunt::win::MapWindowsPath(driverDir + u"\\ZuntTestB.dll", original), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(zunt::win::MapWindowsPath(driverDir + u"\\Other.dll", link), static_cast<DWORD>(ERROR_SUCCESS));
  fs::create_hard_link(original.host, link.host);
  EXPECT_EQ(LoadLibraryW((driverDir + u"\\Other.dll").c_str()), byPath);
  EXPECT_EQ(LoadLibraryW(u"zunttestb.dll"), byPath);
  EXPECT_EQ(Events(), (std::vector<std::string>{"zunttestb attach"}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(byPath));
  EXPECT_EQ(Events().back(), "zunttestb detach");

  // System32 comes before the module folder for bare names.
  Install("zunttestb.so", u"C:\\Windows\\System32\\zunttestb.dll");
  fs::remove(original.host);
  fs::remove(link.host);
  HMODULE fromSystem = LoadLibraryA("zunttestb.dll");
  ASSERT_NE(fromSystem, nullptr);
  zunt::win::MappedPath system;
  ASSERT_EQ(zunt::win::MapWindowsPath(u"C:\\Windows\\System32\\zunttestb.dll", system), static_cast<DWORD>(ERROR_SUCCESS));
  std::string host;
  // The Windows path cannot tell the two places apart, since a module from the module folder
  // reports System32 as well; the host path can.
  ASSERT_TRUE(zunt::win::ModuleHostPath(fromSystem, host));
  EXPECT_EQ(host, system.host);
  EXPECT_TRUE(FreeLibrary(fromSystem));
}

TEST_F(Modules, RefusedAttachUnloadsAndFails) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"zunttestfail.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(GetModuleHandleW(u"zunttestfail.dll"), nullptr);
  // A module that refuses its attach still gets a detach before it is unloaded, so both lines are
  // expected.
  EXPECT_EQ(Events(), (std::vector<std::string>{"zunttestfail attach", "zunttestfail detach"}));
}

TEST_F(Modules, MissingAndAbsentModulesFail) {
  // Entries work with or without .dll, in another case and with a blank after the comma, as the
  // first two cases below show.
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "shell32.dll, ZuntTestB"));
  Install("zunttesta.so", u"C:\\Windows\\System32\\bogus.dll");
  {
    // The temporary stream is destroyed at the end of this statement, which writes the bytes out
    // before the loader looks.
    std::ofstream(MachineRoot() + "/drives/c/Windows/System32/notelf.dll") << "MZ not a module";
  }
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"zunttestb.dll", ERROR_MOD_NOT_FOUND},  // absent, though built
      {u"SHELL32.DLL", ERROR_MOD_NOT_FOUND},
      {u"nosuchmodule.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\Windows\\nosuch.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\NoSuchFolder\\zunttesta.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\Windows\\System32\\", ERROR_MOD_NOT_FOUND},
      {u"notelf.dll", ERROR_BAD_EXE_FORMAT},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zunt::win::ToUtf8(c.name));
    // Neighbouring cases expect the same code, so it is cleared to keep an old one from passing.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Made absent: the copy in System32 and the module folder are both out of reach.
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "bogus.dll"));
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\Bogus.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryExW(u"zunttesta.dll", nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An empty log means that no test module's DllMain ran in any of these failures.
  EXPECT_TRUE(Events().empty());
}

// A module found missing at a full path is remembered missing only while its folder
// stands as it was: a copy put there (under another case, by another process) loads at
// the next call, and so does a folder made on the way.
TEST_F(Modules, AModulePutWhereOneWasMissingLoadsAtTheNextCall) {
  const std::u16string driverDir = zunt::win::DriverDirectory();
  // In the first case the folder is there and the file appears in another case; in the second the
  // folder is missing too, and appears as Later though later was asked for.
  struct Case {
    std::u16string asked;   // the path the driver asks for
    std::u16string placed;  // where the module then appears
  } cases[] = {
      {driverDir + u"\\zunttestb.dll", driverDir + u"\\ZUNTTESTB.DLL"},
      {driverDir + u"\\later\\zunttestb.dll", driverDir + u"\\Later\\zunttestb.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zunt::win::ToUtf8(c.asked));
    // Twice, the second time after the folder's state has settled and been kept.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(LoadLibraryW(c.asked.c_str()), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
      usleep(80 * 1000);
    }
    // The copy is made in another process, so this one's loader is told nothing and has to notice
    // the change on disk. The child reports through its exit code, since a failed check there
    // would not reach this test.
    const pid_t child = fork();
    if (child == 0) {
      zunt::win::MappedPath mapped;
      zunt::win::MapWindowsPath(c.placed, mapped);
      std::error_code error;
      fs::create_directories(fs::path(mapped.host).parent_path(), error);
      fs::copy_file(zunt::test::ModuleDir() + "/zunttestb.so", mapped.host, error);
      // If the folder could not be made, the copy fails as well, so the copy's error covers both
      // steps.
      _exit(error ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HMODULE loaded = LoadLibraryW(c.asked.c_str());
    ASSERT_NE(loaded, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(loaded));
  }
}

TEST_F(Modules, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE m = LoadLibraryW(u"zunttesta.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetProcAddress(m, "TestModuleCalls"), nullptr);
  struct Case {
    HMODULE module;
    const char* name;
    DWORD error;
  } cases[] = {
      {m, "NoSuchExport", ERROR_PROC_NOT_FOUND},
      {m, "GetLastError", ERROR_PROC_NOT_FOUND},  // the stand-in's, not the module's
      {m, "LogEvent", ERROR_PROC_NOT_FOUND},      // not exported
      {m, reinterpret_cast<const char*>(uintptr_t{1}), ERROR_PROC_NOT_FOUND},  // ordinal
      {reinterpret_cast<HMODULE>(uintptr_t{0x1230}), "TestModuleCalls", ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetProcAddress(m, "TestModuleCalls"), nullptr);  // unloaded
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Freeing the program's own handle reports success but unloads nothing.
  HMODULE program = GetModuleHandleW(nullptr);
  EXPECT_NE(program, nullptr);
  EXPECT_TRUE(FreeLibrary(program));
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
}

TEST_F(Modules, GetModuleFileNameSizeProtocol) {
  HMODULE m = LoadLibraryW(u"zunttesta.dll");
  ASSERT_NE(m, nullptr);
  const std::u16string full = u"C:\\Windows\\System32\\zunttesta.dll";
  const DWORD len = static_cast<DWORD>(full.size());
  // full is 33 characters, so a size of 34 holds it with its zero. At 33 the text is cut to 32 and
  // a zero, and at 4 to three characters and a zero; both return the size itself. A result other
  // than 0 that is below the size therefore means a whole name.
  struct Case {
    DWORD size;
    DWORD result;
    std::u16string text;
    DWORD error;
  } cases[] = {
      {MAX_PATH, len, full, 0},
      {len + 1, len, full, 0},
      {len, len, full.substr(0, len - 1), ERROR_INSUFFICIENT_BUFFER},
      {4, 4, u"C:\\", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<WCHAR> buffer(c.size + 1, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(m, buffer.data(), c.size), c.result);
    EXPECT_EQ(std::u16string(buffer.data()), c.text);
    EXPECT_EQ(buffer[c.size], u'#');  // nothing past the given size
    EXPECT_EQ(GetLastError(), c.error);
  }
  WCHAR one = u'#';
  EXPECT_EQ(GetModuleFileNameW(m, &one, 0), 0u);
  EXPECT_EQ(one, u'#');
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetModuleFileNameW(m, &one, 1), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, ProcessExitDetachesWhatIsStillLoadedInReverseOrder) {
  pid_t child = fork();
  if (child == 0) {
    HMODULE a = LoadLibraryW(u"zunttesta.dll");
    HMODULE b = LoadLibraryW(u"zunttestb.dll");
    HMODULE refused = LoadLibraryW(u"zunttestfail.dll");  // not loaded: no detach at exit
    // std::exit runs exit handlers and static destructors; _exit would skip them, and with them
    // the notices sent at the end of the process.
    std::exit(a && b && !refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The refused module's detach comes during its load, so it lacks the "exiting" mark of the two
  // sent at process end, which go last loaded first.
  EXPECT_EQ(Events(), (std::vector<std::string>{"zunttesta attach", "zunttestb attach", "zunttestfail attach",
                                                "zunttestfail detach", "zunttestb detach exiting",
                                                "zunttesta detach exiting"}));
}

}  // namespace
