// Internal: the value of the machine's environment variable, found again without a search
// of the environment. The stand-in asks for it on nearly every call (the machine root
// names every path, lock and counter), and getenv compares each entry in turn.
//
// Each thread remembers where the entry lay (the environment array, the slot, the entry's
// address and length) and takes it again only while that slot still holds the very same
// entry; any setenv, putenv or unsetenv that moves, replaces or removes it makes the next
// call search again, so a test that points the variable elsewhere is seen at once.
#pragma once

#include <string_view>

namespace zunt::win {

// The value of ZUNT_MACHINE, as getenv would give it: empty when it is not set. The view
// is valid as getenv's answer is, until the environment changes.
std::string_view MachineRootVariable();

}  // namespace zunt::win
