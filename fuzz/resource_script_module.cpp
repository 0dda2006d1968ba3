// The module the resource_script target loads afresh for each input: a resource module
// whose script is a writable buffer, filled by the target after each load (a new load
// maps it zeroed, so LoadStringW parses what the input wrote).
#include <cstddef>

constexpr std::size_t kZuntFuzzScriptCapacity = 1 << 16;
extern "C" __attribute__((visibility("default"))) char ZuntResourceScript[kZuntFuzzScriptCapacity + 1];
char ZuntResourceScript[kZuntFuzzScriptCapacity + 1];
