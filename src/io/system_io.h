// Moving bytes through a file descriptor, as the system does it: read(2) and
// write(2) on POSIX; on Windows the handle behind a C runtime descriptor.
#pragma once

#include <cstddef>
#include <string>

namespace zoetrix {

// Opens the file `name` (UTF-8) for reading; its descriptor, or -1 if it
// cannot be opened.
int open_for_reading(const std::string& name);

// Closes a descriptor open_for_reading gave.
void close_descriptor(int fd);

// Reads up to `n` bytes; the count read, 0 at end of input, or -1 with
// errno set.
std::ptrdiff_t read_some(int fd, void* buf, std::size_t n);

// Writes up to `n` bytes; the count written, or -1 with errno set.
std::ptrdiff_t write_some(int fd, const void* data, std::size_t n);

// Writes up to `first_size` bytes of `first`, then up to `second_size` of
// `second`, in one call where the system can; the count written in all, or
// -1 with errno set.
std::ptrdiff_t write_some_two(int fd, const void* first, std::size_t first_size, const void* second,
                              std::size_t second_size);

}  // namespace zoetrix
