#include <cstdio>

int main() {
  std::puts("zunthost");
  return 0;
}
