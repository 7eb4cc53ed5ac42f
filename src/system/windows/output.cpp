#include "system/output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "system/windows/wide.h"

namespace zoetrix {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Tries this many names for a new file before giving up.
constexpr unsigned kAttempts = 100;

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor over `h`, which it then owns; -1 with errno set if none can
// be made (the handle is closed).
int descriptor_of(HANDLE h) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

// Six characters for a new file's name, different for each process and
// attempt.
void fill_in(std::string& path, unsigned attempt) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint64_t value = std::uint64_t{GetCurrentProcessId()} * kAttempts + attempt;
  for (std::size_t i = path.size() - 6; i < path.size(); ++i) {
    path[i] = kDigits[value % 36];
    value /= 36;
  }
}

// Whether the last part of `path` is one of the names Windows keeps for its
// devices in every folder: NUL, CON, PRN, AUX, COM1 to COM9 and LPT1 to LPT9,
// in any letter case and with any extension.
bool is_device_name(const std::string& path) {
  const std::size_t start = path.find_last_of("\\/:") + 1;
  std::string name = path.substr(start, path.find('.', start) - start);
  for (char& c : name)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  while (!name.empty() && (name.back() == ' '))
    name.pop_back();
  if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX") return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

bool set_delete_on_close(int fd, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(handle_of(fd), FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

}  // namespace

OutputPath look_at_output(const std::string& path) {
  OutputPath out;
  out.target = path;
  if (is_device_name(path)) {
    out.kind = OutputPath::Kind::Device;
    return out;
  }
  const std::wstring wide = wide_path(path);
  const HANDLE h = CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  const DWORD type = GetFileType(h);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) {
    out.kind = OutputPath::Kind::Device;  // NUL, CON, a named pipe
    return out;
  }
  if (known) {
    out.identity = FileIdentity{info.dwVolumeSerialNumber,
                                std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    out.links = info.nNumberOfLinks;
  }
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    out.kind = OutputPath::Kind::Directory;
    return out;
  }
  out.kind = OutputPath::Kind::Regular;
  const HANDLE w = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  out.writable = w != INVALID_HANDLE_VALUE;
  if (out.writable) CloseHandle(w);
  return out;
}

int create_unique_file(std::string& path, int& error) {
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    fill_in(path, attempt);
    const HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const int fd = descriptor_of(h);
      if (fd < 0) error = errno;
      return fd;
    }
    const DWORD failure = GetLastError();
    if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) {
      error = errno_for(failure);
      return -1;
    }
  }
  error = EEXIST;
  return -1;
}

// Windows files carry no permission bits to keep.
void give_permissions_of(int, const std::string&) {}

int open_for_writing(const std::string& path, int& error) {
  const std::wstring wide = wide_path(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    fail_with(GetLastError());
    error = errno;
    return -1;
  }
  // A file on a disk is emptied first, as `>` empties it; a device has
  // nothing to empty.
  if (GetFileType(h) == FILE_TYPE_DISK) SetEndOfFile(h);
  const int fd = descriptor_of(h);
  if (fd < 0) error = errno;
  return fd;
}

bool flush_to_disk(int fd, int& error) {
  if (FlushFileBuffers(handle_of(fd))) return true;
  error = errno_for(GetLastError());
  return false;
}

bool replace_file(const std::string& from, const std::string& to, int& error) {
  if (MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  error = errno_for(GetLastError());
  return false;
}

void remove_file(const std::string& path) {
  DeleteFileW(wide_path(path).c_str());
}

std::size_t longest_name(const std::string&) {
  // 255 UTF-16 units, and a UTF-8 name has at least as many bytes as units.
  return 255;
}

// The file is marked to be deleted when its last handle closes, which also
// happens when the process is ended by Ctrl-C or otherwise; the mark is
// taken off before the file is closed to be kept.
struct RemovalOnInterrupt::Watch {
  int fd = -1;
  bool marked = false;
};

RemovalOnInterrupt::RemovalOnInterrupt(const std::string&, int fd) : watch_(new Watch) {
  watch_->fd = fd;
  watch_->marked = set_delete_on_close(fd, true);
}

void RemovalOnInterrupt::keep() {
  if (watch_->marked) set_delete_on_close(watch_->fd, false);
  watch_->marked = false;
}

RemovalOnInterrupt::~RemovalOnInterrupt() = default;

}  // namespace zoetrix
