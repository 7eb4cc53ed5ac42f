// Files as the system gives them: opening, checking, reading and writing
// through descriptors, and the words for what went wrong. Errors are errno
// values on every system (the Windows build translates its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoetrix {

// What tells one file from another on this system.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Whether something has the name `name`, looked at without opening it.
bool file_exists(const std::string& name);

// The file open as descriptor `fd`, if it is one that has an identity.
std::optional<FileIdentity> identity_of_descriptor(int fd);

// What an open descriptor is, from one look at it.
struct DescriptorFacts {
  std::optional<FileIdentity> identity;
  bool directory = false;
  // A regular file: it can be read again from any offset, and its size is
  // known (a pipe, a FIFO or a device is none).
  bool regular = false;
  std::uint64_t size = 0;  // of a regular file
};
DescriptorFacts describe_descriptor(int fd);

// Moves the descriptor of a regular file to `offset`; false (errno set) when
// it cannot be moved.
bool seek_descriptor(int fd, std::uint64_t offset);

// How many descriptors a run may keep open for its inputs, leaving the
// system's limit room for everything else.
std::size_t descriptors_to_keep();

// Opens the file `name` (UTF-8) for reading; its descriptor, or -1 if it
// cannot be opened.
int open_for_reading(const std::string& name);

// Closes a descriptor this layer gave; false (errno set) when closing
// reported an error.
bool close_descriptor(int fd);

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

// The bytes of a file read whole.
struct WholeFile {
  bool opened = false;  // it could be opened (a directory counts as opened on every system)
  int read_error = 0;   // errno of a read that failed after opening, else 0
  std::string bytes;
};
WholeFile read_whole_file(const std::string& path);

// The words for the errno value `error`: "No such file or directory",
// "Permission denied", ...; the same on every system.
std::string error_words(int error);

// The characters that end a directory's part of a path: '/' on POSIX
// systems; '\\', '/' and a drive's ':' on Windows.
const char* path_separators();

// Where the name of the file in `path` begins: after its directory part.
inline std::size_t name_start(std::string_view path) {
  const std::size_t cut = path.find_last_of(path_separators());
  return cut == std::string_view::npos ? 0 : cut + 1;
}

}  // namespace zoetrix
