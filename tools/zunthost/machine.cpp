/*
 * Creates the machine in the folder SelectMachine gives and prints that folder; a failed creation
 * throws HostError.
 */
#include "base/machine.h"

#include "commands.h"
#include "host_common.h"

#include <cstdio>

namespace zunthost {

void CreateMachine() {
  std::string root = SelectMachine();
  if (!ZuntMachineCreate(root.c_str())) throw HostError("cannot create the machine at " + root);
  std::printf("Machine at %s\n", root.c_str());
}

}  // namespace zunthost
