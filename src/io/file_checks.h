// Cheap checks on files by name, made before any input is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zoetrix {

// What tells one file from another on this system.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileCheck {
  bool readable = false;                 // it exists, can be read and is no directory
  std::optional<FileIdentity> identity;  // when it exists
};

// Looks at `name` without opening it.
FileCheck check_file(const std::string& name);

// The file open as descriptor `fd`, if it is one that has an identity.
std::optional<FileIdentity> identity_of_descriptor(int fd);

}  // namespace zoetrix
