#include <io.h>
#include <windows.h>

#include "io/file_checks.h"
#include "io/windows_system.h"

namespace zoetrix {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file is told from another by the serial number of its volume and its
// index on that volume.
std::optional<FileIdentity> identity_of_handle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

// Opens `path` with `access` (none at all asks nothing of its permissions),
// directories included, and hands the handle to `use`.
template <class Use>
bool with_handle(const std::wstring& path, DWORD access, Use use) {
  const HANDLE h = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  use(h);
  CloseHandle(h);
  return true;
}

}  // namespace

FileCheck check_file(const std::string& name) {
  FileCheck check;
  const std::wstring path = wide_path(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return check;
  with_handle(path, 0, [&](HANDLE h) { check.identity = identity_of_handle(h); });
  check.readable = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                   with_handle(path, GENERIC_READ, [](HANDLE) {});
  return check;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  return identity_of_handle(h);
}

}  // namespace zoetrix
