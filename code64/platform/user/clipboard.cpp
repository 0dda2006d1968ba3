// The clipboard: one text, offered as CF_UNICODETEXT and, converted through the machine's
// ANSI code page, as CF_TEXT (Windows makes that form on request too). The memory handed
// out by GetClipboardData belongs to the clipboard and is freed when it is closed, so a
// reader copies what it needs while it holds the clipboard, as Windows asks.
#include "base/errors.h"
#include "base/memory.h"
#include "base/text.h"
#include "strings/codepage.h"
#include "user/window_state.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace zunt::win::user {
namespace {

struct Clipboard {
  std::mutex lock;
  std::u16string text;
  bool hasText = false;
  bool open = false;
  HWND owner = nullptr;
  std::vector<HGLOBAL> handedOut;
};

Clipboard& TheClipboard() {
  static auto* clipboard = new Clipboard;
  return *clipboard;
}

HGLOBAL CopyToGlobal(const void* data, size_t bytes) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  void* p = mem ? GlobalLock(mem) : nullptr;
  if (!p) {
    if (mem) GlobalFree(mem);
    return nullptr;
  }
  std::memcpy(p, data, bytes);
  GlobalUnlock(mem);
  return mem;
}

}  // namespace

std::u16string ClipboardUnicodeText() {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  return c.hasText ? c.text : std::u16string();
}

}  // namespace zunt::win::user

using namespace zunt::win;
using namespace zunt::win::user;

void WINAPI ZuntUserSetClipboardText(LPCWSTR text) {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  c.text = text ? WideString(text) : std::u16string();
  c.hasText = text != nullptr;
}

BOOL WINAPI OpenClipboard(HWND owner) {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  if (c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.owner = owner;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Stand-in (not Windows): what GetClipboardData handed out is freed here, where Windows
  // keeps it until the clipboard is emptied.
  for (HGLOBAL mem : c.handedOut) GlobalFree(mem);
  c.handedOut.clear();
  c.open = false;
  c.owner = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.text.clear();
  c.hasText = false;
  return TRUE;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  return c.hasText && (format == CF_TEXT || format == CF_UNICODETEXT);
}

HANDLE WINAPI GetClipboardData(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!c.hasText || (format != CF_TEXT && format != CF_UNICODETEXT)) {
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
  }
  HGLOBAL mem = nullptr;
  if (format == CF_UNICODETEXT) {
    mem = CopyToGlobal(c.text.c_str(), (c.text.size() + 1) * sizeof(char16_t));
  } else {
    std::string ansi;
    WideToCodePage(CP_ACP, c.text, ansi);
    mem = CopyToGlobal(ansi.c_str(), ansi.size() + 1);
  }
  if (!mem) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  c.handedOut.push_back(mem);
  return mem;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = TheClipboard();
  std::lock_guard guard(c.lock);
  if (!c.open || !data || (format != CF_TEXT && format != CF_UNICODETEXT)) {
    SetLastError(c.open ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The clipboard takes the block: its text is kept and the block freed.
  const auto* p = static_cast<const BYTE*>(GlobalLock(data));
  const SIZE_T size = GlobalSize(data);
  if (!p) return nullptr;
  if (format == CF_UNICODETEXT) {
    std::u16string text;
    for (SIZE_T i = 0; i + 1 < size; i += 2) {
      char16_t ch;
      std::memcpy(&ch, p + i, 2);
      if (!ch) break;
      text += ch;
    }
    c.text = text;
  } else {
    std::string ansi(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
    CodePageToWide(CP_ACP, ansi, c.text);
  }
  GlobalUnlock(data);
  // Stand-in (not Windows): the text is kept as a copy, so the block is freed at once
  // where Windows would keep it until the clipboard is emptied.
  GlobalFree(data);
  c.hasText = true;
  return data;
}
