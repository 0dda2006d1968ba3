// A program that starts on the C++ runtime and does nothing else: what any program of the
// project pays to start before its own libraries, beside /bin/true in bench_user_paths.
#include <iostream>

int main() {
  std::cout.flush();
  return 0;
}
