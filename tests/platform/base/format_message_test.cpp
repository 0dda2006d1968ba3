// FormatMessageW for system error codes: the text into a buffer or a LocalAlloc block,
// and the failures of codes without a text and of what the stand-in does not keep.
#include "base/errors.h"
#include "base/memory.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks FormatMessageW by its returned length, its text and, on failure, the 0 result with the
// last error read straight afterwards. The system lookups share these flags; ignoring inserts lets
// them pass no argument list.
constexpr DWORD kSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

TEST(FormatMessage, SystemTextsEndInALineBreak) {
  WCHAR* text = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast,
  // and the caller must free the block.
  const DWORD length = FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_ACCESS_DENIED,
                                      LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Access is denied.\r\n");
  // 17 characters plus CR and LF; the terminating null is not counted.
  EXPECT_EQ(length, 19u);
  EXPECT_EQ(LocalFree(text), nullptr);

  WCHAR buffer[64];
  EXPECT_EQ(FormatMessageW(kSystem, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 64, nullptr), 44u);
  EXPECT_EQ(std::u16string(buffer), u"The system cannot find the file specified.\r\n");
  // Ten units can't hold 44 and a null, so the call fails.
  EXPECT_EQ(FormatMessageW(kSystem, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FormatMessage, UnknownCodesAndOtherSourcesGiveNothing) {
  WCHAR* text = nullptr;
  EXPECT_EQ(FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0x2BAD, 0,
                           reinterpret_cast<LPWSTR>(&text), 0, nullptr),
            0u);
  // Still null after the failure, so there is nothing to free.
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  WCHAR buffer[16];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, buffer, 16, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
