/*
 * Turns UTF-8 paths into the wide form that Windows calls take, and Windows error codes into errno
 * values. A short path passes through only converted. A longer one is first resolved to a full
 * path and then prefixed, so relative parts and .. are settled before the prefix makes Windows
 * stop processing them.
 */
#include "system/windows/wide.h"

#include <windows.h>

#include <cerrno>

#include "base/utf16.h"

namespace zoetrix {
namespace {

// Paths at least this long get the \\?\ prefix (a directory's limit is 248
// characters, since an 8.3 name must fit after it).
constexpr std::size_t kClassicLimit = 248;

std::wstring as_wide(std::u16string_view s) {
  return std::wstring(s.begin(), s.end());
}

bool has_long_prefix(const std::wstring& p) {
  return p.rfind(L"\\\\?\\", 0) == 0;
}

}  // namespace

std::wstring wide_path(std::string_view path) {
  std::wstring wide = as_wide(utf8_to_utf16(path));
  if (wide.size() < kClassicLimit || has_long_prefix(wide)) return wide;
  // The first call gives the buffer size, terminator included. The second returns the length
  // without it. A length that no longer fits, or a failure, falls back to the unprefixed path.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  // A share \\server\share\... becomes \\?\UNC\server\share\...
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Several errors share one errno: each not-found or bad-name error becomes ENOENT, and sharing and
// lock violations become EACCES, so messages use the POSIX build's words.
int errno_for(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// Lets a wrapper return fail_with(GetLastError()) in one step.
int fail_with(unsigned long error) {
  errno = errno_for(error);
  return -1;
}

}  // namespace zoetrix
