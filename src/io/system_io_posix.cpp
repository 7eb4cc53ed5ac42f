/*
 * Thin POSIX wrappers that pass the system call's count and errno straight through, as system_io.h
 * promises.
 */
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "io/system_io.h"

namespace zoetrix {

int open_for_reading(const std::string& name) {
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

void close_descriptor(int fd) {
  ::close(fd);
}

std::ptrdiff_t read_some(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}

std::ptrdiff_t write_some(int fd, const void* data, std::size_t n) {
  return ::write(fd, data, n);
}

std::ptrdiff_t write_some_two(int fd, const void* first, std::size_t first_size, const void* second,
                              std::size_t second_size) {
  iovec parts[2] = {{const_cast<void*>(first), first_size},
                    {const_cast<void*>(second), second_size}};
  // An empty second part is left out of the iovec count.
  return ::writev(fd, parts, second_size > 0 ? 2 : 1);
}

}  // namespace zoetrix
