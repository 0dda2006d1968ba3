// A print-notification library for the tests: it supports the job-error notice only,
// and has the job-complete notice switched on. A printer name that is empty fails.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int QLGetPrintNotificationCapability(const char* printerName,
                                                                                     std::uint32_t* capability) {
  if (!printerName || !*printerName || !capability) return 1;
  *capability = 0x2;
  return 0;
}

extern "C" __attribute__((visibility("default"))) int QLGetPrintNotificationValue(std::uint32_t* value) {
  if (!value) return 1;
  *value = 0x1;
  return 0;
}
