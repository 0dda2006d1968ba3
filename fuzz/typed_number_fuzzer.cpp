// The number a user types into a numeric field: any text is read as a number held within
// 32 bits, at every scale and with either decimal separator.
#include "kinds/edit_controls.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::int32_t kScales[] = {0, 1, 10, 100, 1000, 10000, -5, 1000000000};
  const std::int32_t scale = kScales[data[0] % 8];
  std::vector<WCHAR> text;
  for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<WCHAR>(data[i] | (data[i + 1] << 8)));
  text.push_back(0);
  (void)CtlParseNumber(text.data(), scale, nullptr);
  return 0;
}
