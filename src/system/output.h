// What writing an output file needs from the system: a look at the path,
// a new file with a name no other file has, putting it in place of another,
// and taking it away again if the run is interrupted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "system/files.h"

namespace zoetrix {

struct OutputPath {
  enum class Kind { Missing, Regular, Directory, Device };  // Device: FIFO, socket, device
  Kind kind = Kind::Missing;
  // Where writing the path leads: the path itself, or where its symbolic
  // links lead.
  std::string target;
  bool writable = false;  // the user may write to the existing file
  std::optional<FileIdentity> identity;
  // The names (hard links) the existing file has.
  std::uint64_t links = 0;
};

// Looks at `path` as `>` would write it.
OutputPath look_at_output(const std::string& path);

// Creates a new file for writing whose name is `path` with its last six
// characters (XXXXXX) replaced so that no file had that name; the
// descriptor, or -1 with `error` set.
int create_unique_file(std::string& path, int& error);

// Gives the file open as `fd` the permissions of the file `model` it will
// replace, and its owner and group as far as the system lets this user
// give them, or the permissions a new file gets when there is none.
void give_permissions_of(int fd, const std::string& model);

// Opens an existing file (or device) for writing, emptying a regular file;
// the descriptor, or -1 with `error` set.
int open_for_writing(const std::string& path, int& error);

// Flushes what was written to `fd` to the disk; false with `error` set.
bool flush_to_disk(int fd, int& error);

// Puts the file `from` in place of `to`, replacing it; false with `error` set.
bool replace_file(const std::string& from, const std::string& to, int& error);

void remove_file(const std::string& path);

// The longest name, in bytes of UTF-8, a file in `dir` can have.
std::size_t longest_name(const std::string& dir);

// While this lives, an interrupt (Ctrl-C, a termination or hang-up signal)
// removes the file `path` open as `fd` before the program ends as the
// interrupt asks.
class RemovalOnInterrupt {
 public:
  RemovalOnInterrupt(const std::string& path, int fd);
  ~RemovalOnInterrupt();
  RemovalOnInterrupt(const RemovalOnInterrupt&) = delete;
  RemovalOnInterrupt& operator=(const RemovalOnInterrupt&) = delete;

  // The file is to be kept from now on; call before closing it.
  void keep();

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace zoetrix
