// Records of the spooler's Get and Enum functions, read as the host program's commands
// need them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/handle_owners.h"
#include "host_common.h"

namespace zunthost {

// The two-call size protocol of the spooler's Get and Enum functions; at least `least`
// bytes, the record the caller reads. Throws HostError naming `what` on a failure.
template <class Call>
std::vector<BYTE> FetchSpoolerRecord(const char* what, std::size_t least, Call call) {
  std::vector<BYTE> buffer;
  DWORD size = 0;
  const DWORD status =
      WinQuerySized(buffer, size, [&](BYTE* b, DWORD cb, DWORD* needed) { return WinStatusOf(call(b, cb, needed)); });
  if (status != ERROR_SUCCESS) throw HostError(std::string("cannot read ") + what + ": " + ErrorText(status));
  if (size < least) throw HostError(std::string("cannot read ") + what + ": the record is short");
  return buffer;
}

}  // namespace zunthost
