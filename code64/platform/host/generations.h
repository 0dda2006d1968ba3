// Internal: change counters shared by every process of a machine, so that a store can keep
// what it read in memory and still see another process's change at its next call.
//
// The counters live in one small file of the machine's lock folder ("locks/generations"),
// mapped shared into each process: reading one is a memory load, no system call. A writer
// bumps its store's counter after each change, with the change already in place (renamed
// over the old file), so a reader that sees the old number may use what it read before,
// and one that sees a new number reads again. A counter file made anew starts from a value
// no earlier file of that path is likely to have held, so a machine folder removed and
// made again at the same path never matches numbers cached from the old one.
#pragma once

#include <cstdint>
#include <optional>

namespace zunt::win {

enum class Generation : int {
  Spooler = 0,          // printer and driver records
  MachineSettings = 1,  // machine.conf
  Registry = 2,         // the hives
  FileTimes = 3,        // a file's times set by hand (SetFileTime)
  Count = 8,
};

// The machine's current counter for the store, tagged with the mapping it was read from
// (a number of this process, new for each machine root mapped); nullopt when there is no
// machine or the counter file cannot be mapped (then nothing may be cached).
struct GenerationStamp {
  uint64_t mapping = 0;
  uint64_t value = 0;
  bool operator==(const GenerationStamp&) const = default;
};
std::optional<GenerationStamp> ReadGeneration(Generation which);

// Every counter of the machine at one moment, read from one mapping (`mapping` as in
// GenerationStamp); false as ReadGeneration gives nullopt.
struct AllGenerations {
  uint64_t mapping = 0;
  uint64_t values[static_cast<int>(Generation::Count)] = {};
};
bool ReadAllGenerations(AllGenerations& out);

// Marks a change of the store for every process of the current machine.
void BumpGeneration(Generation which);

// Forgets the mapping of the current machine's counters (the machine folder was made
// anew by this process); the next read maps the file again.
void ForgetGenerations();

}  // namespace zunt::win
