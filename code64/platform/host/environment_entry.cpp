#include "host/environment_entry.h"

#include <cstring>
#include <unistd.h>

namespace zunt::win {
namespace {

constexpr char kName[] = "ZUNT_MACHINE=";
constexpr size_t kNameLength = sizeof kName - 1;

// Where the entry lay at this thread's last search.
struct Remembered {
  char** environment = nullptr;
  size_t slot = 0;
  const char* entry = nullptr;
  size_t length = 0;  // of the whole entry, name included
};

bool StillThere(const Remembered& r, char** environment) {
  if (!r.entry || environment != r.environment) return false;
  // The C library grows the array by moving it (environ changes, checked above), and an
  // unsetenv shifts the later entries down within the same array: our slot stays inside
  // the array as it was when we searched it, so reading it is safe, and it still holds our
  // entry only when nothing before it went.
  return environment[r.slot] == r.entry && strnlen(r.entry, r.length + 1) == r.length;
}

}  // namespace

std::string_view MachineRootVariable() {
  thread_local Remembered remembered;
  char** environment = environ;
  if (!StillThere(remembered, environment)) {
    remembered = Remembered{environment};
    for (size_t i = 0; environment && environment[i]; ++i) {
      if (std::strncmp(environment[i], kName, kNameLength) != 0) continue;
      remembered.slot = i;
      remembered.entry = environment[i];
      remembered.length = std::strlen(environment[i]);
      break;
    }
    if (!remembered.entry) return {};
  }
  return std::string_view(remembered.entry + kNameLength, remembered.length - kNameLength);
}

}  // namespace zunt::win
