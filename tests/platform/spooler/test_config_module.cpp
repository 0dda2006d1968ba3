// A printer interface library for the spooler's tests: its DrvDeviceCapabilities shows
// what it was handed. It writes into the output the name of the printer its handle
// opens (so the handle is a live printer handle), a tab, the device name, a tab and the
// device mode's paper (or "-"), and answers the index plus 1000.
#include <string>

#include "spooler/winspool.h"
#include "windows.h"

extern "C" __attribute__((visibility("default"))) DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR device,
                                                                                      WORD index, PVOID output,
                                                                                      PDEVMODEW devmode) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::u16string buffer(needed / sizeof(WCHAR) + 1, u'\0');
  std::u16string text;
  if (needed && GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed))
    text = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPrinterName;
  text += u'\t';
  text += device ? device : u"";
  text += u'\t';
  text += devmode ? std::u16string(1, static_cast<char16_t>(u'0' + devmode->dmPaperSize % 10)) : u"-";
  if (output) std::char_traits<char16_t>::copy(static_cast<WCHAR*>(output), text.c_str(), text.size() + 1);
  return 1000u + index;
}
