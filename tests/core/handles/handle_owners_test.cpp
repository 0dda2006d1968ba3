/*
 * Checks that each scoped owner releases its Windows resource exactly once and with the right
 * call, and that WinQuerySized repeats a sized query until the buffer fits. The owner tests keep
 * the raw handle outside the owner's block and then try to use or release it again, which has to
 * fail. Where kernel handles are involved, they also compare the handle count of the process
 * before and after. The query tests use a callable whose reported size changes between calls, and
 * the last test covers turning a call's result into a status code.
 */
#include "core/handle_owners.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using zunt::test::MachineTest;

// The count covers the whole process, so tests compare it with an earlier reading instead of a
// fixed number. Another handle opened or closed in between would shift the result.
DWORD HandleCount() {
    DWORD count = 0;
    EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
    return count;
}

HANDLE CreateTestFile(const WCHAR* path) {
    // Share mode 0 makes a second open of the same path fail while the first handle is open, so a
    // test must have closed the file before creating it again. CREATE_ALWAYS empties a file left
    // by an earlier step.
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr WCHAR kFile[] = u"C:\\owned.bin";

class HandleOwnersTest : public MachineTest {};

TEST_F(HandleOwnersTest, AFileHandleIsClosedOnceWhenItsOwnerEnds) {
    const DWORD before = HandleCount();
    HANDLE raw = nullptr;
    {
        ScopedFile file(CreateTestFile(kFile));
        ASSERT_TRUE(file);
        raw = file.get();
        EXPECT_EQ(HandleCount(), before + 1);
        // Moving hands the handle on; the moved-from owner closes nothing.
        ScopedFile moved(std::move(file));
        // Using the moved-from owner is intended: it has to test as empty, because its destructor
        // still runs at the end of the block.
        EXPECT_FALSE(file);
        EXPECT_EQ(moved.get(), raw);
        ScopedFile assigned;
        assigned = std::move(moved);
        EXPECT_EQ(HandleCount(), before + 1);
    }
    EXPECT_EQ(HandleCount(), before);
    // A second close has to fail, which shows the owner closed the handle. This must come before
    // the next file is created, since Windows may give the same handle value out again.
    EXPECT_FALSE(CloseHandle(raw));

    // release() gives the handle up unclosed; reset() closes the one held.
    ScopedFile kept(CreateTestFile(kFile));
    HANDLE released = kept.release();
    EXPECT_FALSE(kept);
    // The released handle is now the test's to close. The file must be closed before the next line
    // creates it again, as it was opened without sharing.
    EXPECT_TRUE(CloseHandle(released));
    kept.reset(CreateTestFile(kFile));
    EXPECT_EQ(HandleCount(), before + 1);
    kept.reset();
    EXPECT_EQ(HandleCount(), before);
}

TEST_F(HandleOwnersTest, AFailedOpenHoldsNothingAndClosesNothing) {
    const DWORD before = HandleCount();
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, while many calls that create kernel
    // objects return null. The owners have to treat both as empty, or a failed open would look
    // like a held handle.
    ScopedFile missing(CreateFileW(u"C:\\no\\such\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(missing);
    ScopedObject none(nullptr);
    EXPECT_FALSE(none);
    // A kernel-object owner also treats INVALID_HANDLE_VALUE (the current-process pseudo
    // handle) as nothing to close.
    ScopedObject pseudo(GetCurrentProcess());
    EXPECT_FALSE(pseudo);
    ScopedFind find(FindFirstFileW(u"C:\\no-such-*", nullptr));
    EXPECT_FALSE(find);
    EXPECT_EQ(HandleCount(), before);
}

TEST_F(HandleOwnersTest, EachKindIsReleasedWithItsOwnCall) {
    // Mapping object and view.
    {
        ScopedFile file(CreateTestFile(kFile));
        ASSERT_TRUE(file);
        DWORD written = 0;
        // The file needs some content first, because Windows refuses to map an empty file when no
        // size is given.
        ASSERT_TRUE(WriteFile(file.get(), "mapped", 6, &written, nullptr));
        const void* raw = nullptr;
        {
            ScopedObject mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
            ASSERT_TRUE(mapping);
            // Zero for the length maps through to the end of the mapping, here the six bytes
            // written. The view is declared after the mapping and so is released before it.
            ScopedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
            ASSERT_TRUE(view);
            raw = view.get();
            EXPECT_EQ(std::memcmp(raw, "mapped", 6), 0);
        }
        EXPECT_FALSE(UnmapViewOfFile(raw));  // already unmapped by its owner
    }
    // A search.
    HANDLE rawFind = nullptr;
    {
        WIN32_FIND_DATAW data{};
        // The pattern finds owned.bin, which the mapping part left on disk when its handle closed.
        ScopedFind find(FindFirstFileW(u"C:\\owned.*", &data));
        ASSERT_TRUE(find);
        rawFind = find.get();
    }
    WIN32_FIND_DATAW data{};
    EXPECT_FALSE(FindNextFileW(rawFind, &data));
    EXPECT_FALSE(FindClose(rawFind));
    // A registry key, received through the out parameter.
    HKEY rawKey = nullptr;
    {
        ScopedKey key;
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\ZuntOwners", key.receive()), ERROR_SUCCESS);
        ASSERT_TRUE(key);
        rawKey = key.get();
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueExW(key.get(), u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
                  ERROR_SUCCESS);
    }
    EXPECT_NE(RegCloseKey(rawKey), ERROR_SUCCESS);
    // A module: the owner's FreeLibrary undoes its LoadLibraryW.
    {
        ScopedModule module(LoadLibraryW(u"zuntrus.dll"));
        ASSERT_TRUE(module);
        // GetModuleHandleW adds no reference, so this check does not keep the library loaded. The
        // null result after the block depends on nothing else having loaded it.
        EXPECT_EQ(GetModuleHandleW(u"zuntrus.dll"), module.get());
    }
    EXPECT_EQ(GetModuleHandleW(u"zuntrus.dll"), nullptr);
}

TEST_F(HandleOwnersTest, APrinterHandleIsClosedWithClosePrinter) {
    HANDLE installed = nullptr;
    ASSERT_TRUE(zunt::test::InstallSamplePrinter("", &installed));
    ClosePrinter(installed);
    HANDLE raw = nullptr;
    {
        ScopedPrinter printer;
        // OpenPrinterW takes a non-const name, hence the cast. The handle arrives through
        // receive(), and the second ClosePrinter below must fail because the owner has already
        // closed it.
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(zunt::test::kSamplePrinterName), printer.receive(), nullptr));
        ASSERT_TRUE(printer);
        raw = printer.get();
    }
    EXPECT_FALSE(ClosePrinter(raw));
}

// A call that follows the two-call protocol over a value whose size the test changes
// between calls, as another process might.
struct GrowingValue {
    std::vector<DWORD> sizes;  // the value's size at each call, the last one repeated
    DWORD calls = 0;
    DWORD tooSmall = ERROR_INSUFFICIENT_BUFFER;

    DWORD operator()(BYTE* buffer, DWORD size, DWORD* needed) {
        // With sizes 8 and 24, the calls see 8, 24, 24 and so on. The list must not be empty, or
        // size() - 1 would wrap.
        const DWORD now = sizes[std::min<std::size_t>(calls, sizes.size() - 1)];
        ++calls;
        *needed = now;
        // A null buffer is refused even when the size is 0, which is what the "needs no size" case
        // relies on.
        if (!buffer || size < now) return tooSmall;
        std::memset(buffer, 0xAB, now);
        return ERROR_SUCCESS;
    }
};

TEST(WinQuerySized, AsksAgainWhileTheValueGrowsBetweenCalls) {
    struct Case {
        const char* what;
        std::vector<DWORD> sizes;
        DWORD tooSmall;
        DWORD status, size, calls;
    };
    // For "grows once" the first call asks for 8, the second is offered 8 but needs 24, and the
    // third fits: three calls. "Keeps growing" ends after five calls, with size at the 64 last
    // offered and not the 128 then asked for. A too-small error that asks for 0 bytes is returned
    // at once, since a retry could not offer more.
    const Case cases[] = {
        {"steady", {8}, ERROR_INSUFFICIENT_BUFFER, ERROR_SUCCESS, 8, 2},
        {"grows once", {8, 24}, ERROR_INSUFFICIENT_BUFFER, ERROR_SUCCESS, 24, 3},
        {"grows with ERROR_MORE_DATA", {4, 6, 40}, ERROR_MORE_DATA, ERROR_SUCCESS, 40, 4},
        {"keeps growing", {8, 16, 32, 64, 128, 256}, ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER, 64, 5},
        {"needs no size", {0}, ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER, 0, 1},
    };
    for (const Case& c : cases) {
        GrowingValue value{c.sizes, 0, c.tooSmall};
        std::vector<BYTE> buffer;
        // The starting value 99 matches no expected size, so a size left unwritten would be
        // noticed.
        DWORD size = 99;
        // std::ref keeps the call counter in this object, where the test reads it afterwards.
        EXPECT_EQ(WinQuerySized(buffer, size, std::ref(value)), c.status) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
        EXPECT_EQ(value.calls, c.calls) << c.what;
        if (c.status == ERROR_SUCCESS) {
            ASSERT_GE(buffer.size(), size) << c.what;
            EXPECT_EQ(buffer[size - 1], 0xAB) << c.what;
        }
    }
}

TEST(WinQuerySized, PassesOtherErrorsAndEmptyValuesThrough) {
    std::vector<BYTE> buffer;
    DWORD size = 0;
    int calls = 0;
    EXPECT_EQ(WinQuerySized(buffer, size,
                            [&](BYTE*, DWORD, DWORD*) {
                                ++calls;
                                return DWORD{ERROR_INVALID_HANDLE};
                            }),
              DWORD{ERROR_INVALID_HANDLE});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(buffer.empty());
    // A value that needs no buffer succeeds at the first call: size 0.
    EXPECT_EQ(WinQuerySized(buffer, size,
                            [](BYTE*, DWORD, DWORD* needed) {
                                *needed = 0;
                                return DWORD{ERROR_SUCCESS};
                            }),
              DWORD{ERROR_SUCCESS});
    EXPECT_EQ(size, 0u);
    // Into the core's own memory, which its callers free with SysFreeMemory.
    SysMemoryPtr<BYTE> memory;
    // The first call asks for 12, the second finds that 20 are needed and the third succeeds, so
    // the last filled byte is at index 19.
    GrowingValue value{{12, 20}};
    EXPECT_EQ(WinQuerySized(memory, size, std::ref(value)), DWORD{ERROR_SUCCESS});
    ASSERT_TRUE(memory);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(memory.get()[19], 0xAB);
}

TEST_F(HandleOwnersTest, WinStatusOfGivesTheLastErrorOfAFailedCall) {
    DWORD needed = 0;
    EXPECT_EQ(WinStatusOf(GetPrinterW(nullptr, 2, nullptr, 0, &needed)), DWORD{ERROR_INVALID_HANDLE});
    // The last error may still be the one from the failed call above; a true result has to give
    // success regardless.
    EXPECT_EQ(WinStatusOf(TRUE), DWORD{ERROR_SUCCESS});
}

}  // namespace
