// What the Windows system layer's files share: names in the form the
// wide-character calls take, handles of descriptors, and the errno value
// that stands for a Windows error.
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

// Sets errno for the Windows error `error` and returns -1, as a failed
// POSIX call does.
int fail_with(unsigned long error);

}  // namespace zoetrix
