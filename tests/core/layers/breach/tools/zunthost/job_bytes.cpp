// Planted: a host program that closes a descriptor of its own.
#include <fcntl.h>
#include <unistd.h>

int FirstByte(const char* path) {
  const int fd = open(path, O_RDONLY);
  char byte = 0;
  const bool read1 = read(fd, &byte, 1) == 1;
  ::close(fd);
  return read1 ? byte : -1;
}
