// The sample printer made to answer over its bidirectional link, as a connected printer of
// the family answers the driver's device query.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {

// The installed sample printer gets its bidirectional attribute, and the device behind it
// the model name of the sample and these answers: class name -> its 32-bit words.
// False when the printer or the device's key cannot be set.
bool AnswerOverTheLink(const std::vector<std::pair<std::u16string, std::vector<std::uint32_t>>>& classes);

// Answers of a device whose roll 1 is its front-cover tray and its first chapter-separator
// tray, and whose roll 2 is its mark-sheet tray (locked).
const std::vector<std::pair<std::u16string, std::vector<std::uint32_t>>>& CoverAndSeparatorOnRoll1();

}  // namespace zunt::test
