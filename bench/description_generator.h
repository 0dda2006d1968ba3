// Builds printer descriptions of any size from the sample model's names, for the
// compile benchmarks: many option variants with commands, and long rule chains.
#pragma once
#include <string>

namespace zunt::bench {

// `variants` OpenUI blocks (variants of a few options, each with its command and
// default) and `rules` of each rule kind (Judges that build on earlier ones, Item,
// Action, Transact, Alert blocks and one Exclusive entry per rule).
std::string GenerateLargeDescription(int variants, int rules);

// The same options and constraints as a PPD file: the paper size with its five sizes,
// the resolution, `variants` two-choice options with their defaults, and one constraint
// per rule between a variant's 600 dpi choice and a paper size.
std::string GenerateLargePpd(int variants, int rules);

}  // namespace zunt::bench
