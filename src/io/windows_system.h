// What the Windows parts of io and platform share: names in the form the
// wide-character calls take, and what a failed call means in the words the
// POSIX build uses for the same failure.
#pragma once

#include <string>
#include <string_view>

namespace zoetrix {

// `path` (UTF-8) for the wide-character calls. A path too long for the
// classic limit of 260 characters is made absolute and given the prefix
// \\?\ (as in \\?\C:\dir\name), which lifts the limit.
std::wstring wide_path(std::string_view path);

// The errno value that stands for the Windows error `error` (EIO for one
// without a counterpart).
int errno_for(unsigned long error);

// The words for the Windows error `error`, as strerror gives them for its
// errno value: "No such file or directory", "Permission denied", ...
std::string error_words(unsigned long error);

}  // namespace zoetrix
