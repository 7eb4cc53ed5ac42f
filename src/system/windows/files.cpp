// Descriptors here are the C runtime's, each over a Windows handle; the
// bytes go through the handle directly. A descriptor the runtime holds in
// text mode (standard error) gets CR LF for each LF; a console gets the text
// as UTF-16, so every name shows as it is whatever the console's code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf16.h"
#include "system/files.h"
#include "system/windows/wide.h"

namespace zoetrix {
namespace {

constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

std::ptrdiff_t failed(DWORD error) {
  return fail_with(error);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file is told from another by the serial number of its volume and its
// index on that volume.
FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

std::optional<FileIdentity> identity_of_handle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return identity_from(info);
}

bool is_directory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_text_mode(int fd) {
  const int mode = _setmode(fd, _O_BINARY);
  if (mode == -1) return false;
  _setmode(fd, mode);
  return (mode & _O_TEXT) != 0;
}

// Writes all of `bytes`; false (with the error) if any of it fails.
bool write_all(HANDLE h, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMostAtOnce));
    if (!WriteFile(h, bytes.data(), chunk, &done, nullptr)) {
      error = GetLastError();
      return false;
    }
    bytes.remove_prefix(done);
  }
  return true;
}

std::ptrdiff_t write_console(HANDLE h, std::string_view text) {
  const std::u16string wide = utf8_to_utf16(text);
  std::size_t at = 0;
  while (at < wide.size()) {
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 1 << 14));
    if (!WriteConsoleW(h, wide.data() + at, chunk, &done, nullptr) || done == 0)
      return failed(GetLastError());
    at += done;
  }
  return static_cast<std::ptrdiff_t>(text.size());
}

std::ptrdiff_t write_text(HANDLE h, std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  DWORD error = 0;
  if (!write_all(h, lines, error)) return failed(error);
  return static_cast<std::ptrdiff_t>(text.size());
}

}  // namespace

// A directory does not open like this: it is refused here, as it should be.
int open_for_reading(const std::string& name) {
  const HANDLE h = CreateFileW(wide_path(name).c_str(), GENERIC_READ, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool close_descriptor(int fd) {
  return _close(fd) == 0;
}

std::ptrdiff_t read_some(int fd, void* buf, std::size_t n) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return failed(ERROR_INVALID_HANDLE);
  DWORD got = 0;
  if (ReadFile(h, buf, static_cast<DWORD>(std::min(n, kMostAtOnce)), &got, nullptr)) return got;
  const DWORD error = GetLastError();
  // A pipe whose writer has gone has come to its end.
  if (error == ERROR_BROKEN_PIPE) return 0;
  return failed(error);
}

std::ptrdiff_t write_some(int fd, const void* data, std::size_t n) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return failed(ERROR_INVALID_HANDLE);
  const std::string_view bytes(static_cast<const char*>(data), n);
  DWORD console_mode = 0;
  if (GetConsoleMode(h, &console_mode)) return write_console(h, bytes);
  if (is_text_mode(fd)) return write_text(h, bytes);
  DWORD done = 0;
  if (!WriteFile(h, data, static_cast<DWORD>(std::min(n, kMostAtOnce)), &done, nullptr))
    return failed(GetLastError());
  return done;
}

// Windows has no gathered write for these handles: the first part alone,
// and the caller goes on with the rest.
std::ptrdiff_t write_some_two(int fd, const void* first, std::size_t first_size, const void* second,
                              std::size_t second_size) {
  if (first_size == 0) return write_some(fd, second, second_size);
  return write_some(fd, first, first_size);
}

bool file_exists(const std::string& name) {
  return GetFileAttributesW(wide_path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  return identity_of_handle(h);
}

// A file on a disk is a regular file or a directory; a pipe, a console or a
// device is neither, and has no size.
DescriptorFacts describe_descriptor(int fd) {
  DescriptorFacts facts;
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return facts;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) {
    facts.identity = identity_of_handle(h);
    return facts;
  }
  facts.identity = identity_from(info);
  facts.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = !facts.directory;
  facts.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  return facts;
}

bool seek_descriptor(int fd, std::uint64_t offset) {
  const HANDLE h = handle_of(fd);
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (h != INVALID_HANDLE_VALUE && SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) return true;
  errno = errno_for(GetLastError());
  return false;
}

// The C runtime has room for thousands of descriptors.
std::size_t descriptors_to_keep() {
  return 256;
}

WholeFile read_whole_file(const std::string& path) {
  WholeFile file;
  const std::wstring wide = wide_path(path);
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A directory opens on POSIX systems and then fails to be read; it is
    // answered the same way here, so that both builds say the same.
    if (is_directory(wide)) file = {true, EISDIR, {}};
    return file;
  }
  file.opened = true;
  char buf[1 << 14];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) file.read_error = errno_for(GetLastError());
    if (file.read_error != 0 || n == 0) break;
    file.bytes.append(buf, n);
  }
  CloseHandle(h);
  return file;
}

// The C library's words for these differ from one runtime to the next; these
// are the POSIX build's, so that both builds say the same.
std::string error_words(int error) {
  switch (error) {
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EROFS:
      return "Read-only file system";
    case ENOSPC:
      return "No space left on device";
    case EPIPE:
      return "Broken pipe";
    case EEXIST:
      return "File exists";
    case ENOMEM:
      return "Cannot allocate memory";
    case EBADF:
      return "Bad file descriptor";
    case EISDIR:
      return "Is a directory";
    case ENAMETOOLONG:
      return "File name too long";
    default:
      return "Input/output error";
  }
}

const char* path_separators() {
  return "\\/:";
}

}  // namespace zoetrix
