#include <unistd.h>

#include "io/system_io.h"

namespace zoetrix {

std::ptrdiff_t read_some(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}

std::ptrdiff_t write_some(int fd, const void* data, std::size_t n) {
  return ::write(fd, data, n);
}

}  // namespace zoetrix
