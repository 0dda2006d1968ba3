// The job-control client of the graphics library. The library, both of its interfaces,
// the open handle and every buffer live within one fetch; each interface obtained is
// disposed of before the library is freed.
#include "pjl/job_control_client.h"

#include "core/ansi_text.h"
#include "install/user_code_store.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "jobcontrol/job_control_library.h"
#include "pjl/pjl_output.h"
#include "printer/printer_info.h"
#include "storage/device_info.h"

#include "winspool.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Kinds the client fetches (mask 0x389F) with the bytes of their UTF-16 buffers: twice
// the capacity of the item that takes the text.
constexpr struct {
  std::uint32_t kind;
  std::uint32_t bufferBytes;
} kFetchedKinds[] = {{1, 18}, {2, 34}, {3, 18}, {4, 18}, {5, 34}, {8, 18}, {9, 258}, {10, 386}, {11, 66}};

constexpr std::uint32_t kPasswordKind = 10;
constexpr std::uint32_t kUserNameKind = 9;
constexpr std::uint32_t kNetworkKeyKind = 11;

// Transform work buffers: the text in and the first output (511 bytes and a zero), the
// final text (256 bytes and a zero).
constexpr std::uint32_t kWorkBytes = 512;
constexpr std::uint32_t kFirstOutputLimit = kWorkBytes - 1;
constexpr std::uint32_t kFinalOutputLimit = 256;
constexpr std::uint32_t kIdentityBytes = 258;

std::uint32_t BufferBytesOf(std::uint32_t kind) {
  for (const auto& k : kFetchedKinds)
    if (k.kind == kind) return k.bufferBytes;
  return 0;
}

// The text into the item, at most its capacity less one byte (whole characters), so the
// member always ends in a zero.
void StoreText(DriverContext* ctx, std::uint16_t id, const char* text, std::size_t limit) {
  ItemDescriptor* item = ItmFindDescriptor(ctx, id);
  if (!item) return;
  const std::size_t capacity = ItmTypeSize(item->type);
  if (capacity == 0) return;
  const std::size_t length = PjlWholeCharacterLength(std::string_view(text, strnlen(text, limit)), capacity - 1);
  ItmWriteMemberBytes(ctx, item, text, length);
}

std::uint16_t ItemOf(std::uint32_t kind) {
  for (const JobValueKind& k : kJobValueKinds)
    if (k.kind == kind) return k.item;
  return 0;
}

// The library and the two tables, given back in the order the library expects.
struct Library {
  JcLibrary binding;
  void* first = nullptr;
  void* second = nullptr;
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (binding.disposeInterface && first) binding.disposeInterface(first);
    if (binding.disposeInterface && second) binding.disposeInterface(second);
    JcFreeLibrary(&binding);
  }
};

// The user of the job: the spooler's, unless absent or "UNKNOWN", else the process's.
bool JobHasUser(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed) {
    std::vector<std::uint8_t> job(needed, 0);
    if (GetJobW(printer, jobId, 1, job.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
      if (info->pUserName && std::u16string_view(info->pUserName) != u"UNKNOWN") return true;
    }
  }
  std::array<WCHAR, 257> name{};
  DWORD size = 256;
  return GetUserNameW(name.data(), &size) && name[0];
}

}  // namespace

void BidiSetJobDeviceInfoFlag(DriverContext* ctx) {
  if (!ctx) return;
  const int present = DmGetConnectionFlag(ctx) == 1 || !BidiHasDeviceCache(ctx)
                          ? BidiHasDeviceInfo(ctx->hPrinter, ctx)
                          : BidiIsDeviceCacheFilled(ctx);
  DmSetDeviceInfoFlag(ctx, present ? 1 : 0);
}

int JcPrintOnStartDoc(DriverContext* ctx, HANDLE printer, DWORD jobId) {
  // Without the job-control library the printer's log code in use is the job's user code,
  // as the settings' identity resync takes it.
  if (!JcPrintFetchJobValues(ctx, printer, jobId, 0x389F)) UcodeTakeAsUserCode(ctx);
  return 1;
}

std::uint32_t JcPrintCallGet(const JobControlInterface* table, void* handle, std::uint32_t kind, void* buffer,
                             std::uint32_t size, std::uint32_t* needed) {
  return table->JcIfGetValue(handle, kind, kJobValueText, buffer, size, needed);
}

int JcPrintReadValue(const JobControlInterface* table, void* handle, std::uint32_t kind, std::uint32_t size,
                     char* out) {
  if (!table || !out || size < sizeof(WCHAR)) return 0;
  std::uint32_t needed = 0;
  if (JcPrintCallGet(table, handle, kind, nullptr, 0, &needed) == kJobControlAbsent || needed == 0) return 0;
  std::vector<WCHAR> text(size / sizeof(WCHAR), 0);
  JcReadValueInto(table, handle, kind, needed, text.data(), static_cast<std::uint32_t>(text.size() * sizeof(WCHAR)));
  // size / 2 bytes with the last kept for the zero: a double-byte text is cut whole.
  std::memset(out, 0, size / 2);
  ResWideToAnsi(out, text.data(), static_cast<std::int32_t>(size / 2 - 1));
  return 1;
}

int JcPrintReadWideValue(const JobControlInterface* table, std::uint32_t kind, std::uint32_t size, WCHAR* out,
                         void* handle) {
  if (!table || !out || size < sizeof(WCHAR)) return -1;
  out[0] = 0;
  std::uint32_t attributes = 0;
  if (const std::uint32_t r = table->JcIfGetValueInfo(handle, kind, &attributes)) return static_cast<int>(r);
  if (!(attributes & 1)) return -1;
  std::uint32_t needed = 0;
  const std::uint32_t sized = JcPrintCallGet(table, handle, kind, nullptr, 0, &needed);
  if ((sized != 0 && sized != kJobControlMoreData) || needed == 0) return -1;
  return static_cast<int>(JcReadValueInto(table, handle, kind, needed, out, size));
}

int JcIsSecureMode(HANDLE printer) {
  std::uint32_t mode = 0;
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"AuthenticationSecureMode";
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&mode), sizeof mode, &needed) != ERROR_SUCCESS)
    return 0;
  return (mode & 1) != 0 ? 1 : 0;
}

int JcPrintPrepareTransform(const JobControlTransformInterface* transform, void* transformHandle,
                            const JobControlInterface* table, void* handle) {
  std::array<WCHAR, kIdentityBytes / sizeof(WCHAR)> user{}, key{};
  if (const int r = JcPrintReadWideValue(table, kUserNameKind, kIdentityBytes, user.data(), handle)) return r;
  if (const int r = JcPrintReadWideValue(table, kNetworkKeyKind, kIdentityBytes, key.data(), handle)) return r;
  const JobControlIdentityRecord record{user.data(), key.data()};
  return static_cast<int>(transform->JcTrSet(transformHandle, kJobControlIdentitySelector, &record, sizeof record));
}

int JcPrintRunTransform(const JobControlTransformInterface* transform, void* transformHandle, const char* input,
                        std::uint32_t inputLength, char* out, std::uint32_t limit, std::uint32_t* length) {
  std::uint32_t needed = 0;
  if (transform->JcTrTransform(transformHandle, input, inputLength, nullptr, 0, &needed) != 0 || needed == 0)
    return -1;
  // An output the work buffer cannot hold is refused rather than cut.
  if (needed > limit) return -1;
  std::vector<char> output(static_cast<std::size_t>(needed) + 1, 0);
  std::uint32_t written = 0;
  if (transform->JcTrTransform(transformHandle, input, inputLength, output.data(), needed + 1, &written) != 0 ||
      written == 0 || written > needed)
    return -1;
  std::memcpy(out, output.data(), written);
  out[written] = 0;
  *length = written;
  return 0;
}

int JcPrintTransformPassword(HANDLE printer, char* out, const JobControlTransformInterface* transform,
                             const JobControlInterface* table, void* handle) {
  if (!out || !transform || !table) return -1;
  std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[kWorkBytes / sizeof(WCHAR)]());
  std::unique_ptr<char[]> ansi(new (std::nothrow) char[kWorkBytes]());
  if (!wide || !ansi) return -1;
  const std::uint32_t mode = JcIsSecureMode(printer) ? 2 : 4;
  void* th = nullptr;
  if (const std::uint32_t r = transform->JcTrOpen(mode, &th)) return static_cast<int>(r);
  if (mode == 2)
    if (const int r = JcPrintPrepareTransform(transform, th, table, handle)) {
      transform->JcTrClose(th);
      return r;
    }
  if (const int r = JcPrintReadWideValue(table, kPasswordKind, kWorkBytes, wide.get(), handle)) {
    transform->JcTrClose(th);
    return r;
  }
  ResWideToAnsi(ansi.get(), wide.get(), static_cast<std::int32_t>(kWorkBytes - 1));
  const auto n = static_cast<std::uint32_t>(strnlen(ansi.get(), kWorkBytes));
  // The first output goes into the UTF-16 work buffer, used as bytes.
  auto* first = reinterpret_cast<char*>(wide.get());
  std::uint32_t firstLength = 0;
  const int firstResult = JcPrintRunTransform(transform, th, ansi.get(), n, first, kFirstOutputLimit, &firstLength);
  transform->JcTrClose(th);
  if (firstResult) return firstResult;
  if (const std::uint32_t r = transform->JcTrOpen(1, &th)) return static_cast<int>(r);
  std::uint32_t finalLength = 0;
  const int finalResult =
      JcPrintRunTransform(transform, th, first, firstLength, ansi.get(), kFinalOutputLimit, &finalLength);
  transform->JcTrClose(th);
  if (finalResult) return -1;
  std::memcpy(out, ansi.get(), finalLength);
  out[finalLength] = 0;
  return 0;
}

int JcPrintFetchJobValues(DriverContext* ctx, HANDLE printer, DWORD jobId, std::uint32_t kindMask) {
  if (!ctx) return 0;
  std::unique_ptr<void, decltype(&GlobalFree)> info(JcGetPrinterInfo(printer, 2), &GlobalFree);
  if (!info) return 0;
  const auto* printerInfo = static_cast<const PRINTER_INFO_2W*>(info.get());

  Library library;
  if (JcLoadLibrary(printer, &library.binding) != 0) return 0;
  if (JcNegotiateInterface(library.binding, kJcSupportedVersions, &library.first, nullptr) != 0) return 0;
  {
    void* granted = nullptr;
    if (library.binding.getInterface(kJobControlTransformVersion, &granted) != 0 || !granted) return 0;
    library.second = granted;
  }
  if (!JobHasUser(printer, jobId)) return 0;

  const auto* table = static_cast<const JobControlInterface*>(library.first);
  const auto* transform = static_cast<const JobControlTransformInterface*>(library.second);
  void* handle = nullptr;
  if (!printerInfo->pPrinterName || table->JcIfOpen(printerInfo->pPrinterName, &handle) != 0) return 0;
  for (const JobValueKind& row : kJobValueKinds) {
    const std::uint32_t size = BufferBytesOf(row.kind);
    if (!(row.maskBit & kindMask) || !size) continue;
    std::vector<char> text(size / 2, 0);
    if (!JcPrintReadValue(table, handle, row.kind, size, text.data())) continue;
    if (row.kind != kPasswordKind) {
      StoreText(ctx, ItemOf(row.kind), text.data(), text.size());
      continue;
    }
    // The password is stored only as the transforms give it; empty when they fail.
    std::array<char, kFinalOutputLimit + 1> password{};
    if (JcPrintTransformPassword(printer, password.data(), transform, table, handle) != 0) password.fill(0);
    StoreText(ctx, ItemOf(row.kind), password.data(), password.size());
  }
  table->JcIfClose(handle);
  return 1;
}
