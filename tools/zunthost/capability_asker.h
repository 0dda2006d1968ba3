// What a print dialog asks of a printer through the spooler's DeviceCapabilitiesW (which
// loads the printer's interface library): each list with the size call first and the
// filling call after it, as applications ask.
#pragma once

#include "host_common.h"

#include "winspool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zunthost {

constexpr DWORD kCapabilityNotSupported = 0xFFFFFFFFu;

class CapabilityAsker {
 public:
  explicit CapabilityAsker(const std::string& printer) : name_(Wide(printer)) {}

  // The answer of a query without output (-1 when the driver does not support it).
  DWORD Number(WORD index) const {
    return static_cast<DWORD>(DeviceCapabilitiesW(name_.c_str(), nullptr, index, nullptr, nullptr));
  }

  // A list of `entry` bytes per entry: the count, then the entries.
  template <typename T>
  std::vector<T> List(WORD index, std::size_t entry = sizeof(T)) const {
    const DWORD count = Number(index);
    if (count == kCapabilityNotSupported || count == 0) return {};
    std::vector<BYTE> bytes(static_cast<std::size_t>(count) * entry);
    const DWORD filled = static_cast<DWORD>(
        DeviceCapabilitiesW(name_.c_str(), nullptr, index, reinterpret_cast<LPWSTR>(bytes.data()), nullptr));
    if (filled == kCapabilityNotSupported) return {};
    bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(filled) * entry));
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
  }

  // A list of names, each `chars` characters (terminated only when shorter).
  std::vector<std::string> Names(WORD index, std::size_t chars) const {
    const std::vector<WCHAR> all = List<WCHAR>(index, chars * sizeof(WCHAR));
    std::vector<std::string> names;
    for (std::size_t at = 0; at + chars <= all.size(); at += chars) {
      std::size_t length = 0;
      while (length < chars && all[at + length]) ++length;
      names.push_back(Narrow(std::u16string(all.data() + at, length).c_str()));
    }
    return names;
  }

 private:
  std::u16string name_;
};

}  // namespace zunthost
