// What changed between two device modes of the driver, member by member, as the host
// program reports what a sheet did to an application's device mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zunthost {

// One line per changed member of the stored section (public part and private part), in
// record order: "name: old -> new". Members are named by the item table (its member key,
// else "item N"), the private header by its fields; bytes no member covers are reported
// as a range. Only the bytes both device modes hold are compared; a change of size shows
// in dmSize and dmDriverExtra.
std::vector<std::string> DevmodeChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after);

}  // namespace zunthost
