/*
 * Switches the installed printer to bidirectional through the spooler, then writes the device's
 * answers as registry values. The registry is touched only once the spooler has accepted the
 * change, so a later failure leaves the attribute set. The fixed answer table below has the shape
 * the writer takes.
 */
#include "device_answers.h"

#include "windows.h"
#include "winspool.h"

namespace zunt::test {

bool AnswerOverTheLink(const std::vector<std::pair<std::u16string, std::vector<std::uint32_t>>>& classes) {
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(u"ZUNT Sample"), &printer, &all)) return false;
  DWORD needed = 0;
  // Called without a buffer only to learn the size; needed stays 0 on failure, which skips the
  // second call.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  bool set = needed && GetPrinterW(printer, 2, info.data(), needed, &needed);
  if (set) {
    // Or-ed into the attributes just read, so the others survive the write back.
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    set = SetPrinterW(printer, 2, info.data(), 0);
  }
  ClosePrinter(printer);
  if (!set) return false;

  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVIK\\BidiDevice\\ZUNT Sample", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string model = u"TAVIK Vornel TX 510";
  // The size counts bytes with the terminator: (19 + 1) * 2 = 40.
  bool written = RegSetValueExW(key, u"ModelName", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                                static_cast<DWORD>((model.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  // After one failed write the rest are skipped; values already written stay.
  for (const auto& [name, words] : classes)
    written = written && RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(words.data()),
                                        static_cast<DWORD>(words.size() * 4)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

// Roll 1's class 23 word is 4 | 0x20 = 0x24, roll 2's 1 | 8 = 9.
const std::vector<std::pair<std::u16string, std::vector<std::uint32_t>>>& CoverAndSeparatorOnRoll1() {
  // Tray attributes (class 23), one word a tray: bit 2 front-cover tray, bit 3 mark-sheet
  // tray, bit 0 locked, 0x20 chapter separator 1.
  static const std::vector<std::pair<std::u16string, std::vector<std::uint32_t>>> answers = {
      {u"Class1", {51, 52, 60}},       {u"Class2", {35, 116, 3}},    {u"Class11", {256u << 20}},
      {u"Class20", {9, 22, 0, 9}},     {u"Class21", {1, 100, 0, 1}},
      {u"Class23", {1u << 2 | 0x20, 1u | 1u << 3, 0, 0}},
  };
  return answers;
}

}  // namespace zunt::test
