#include "system/directories.h"

#include <windows.h>

#include "base/utf16.h"
#include "system/windows/wide.h"
#include "system/windows_rules.h"

namespace zoetrix {
namespace {

constexpr DWORD kLeftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Letter case folded as file systems fold it, whatever the user's language.
std::u16string upper_case(const std::u16string& s) {
  const std::wstring w(s.begin(), s.end());
  std::wstring upper(w.size(), L'\0');
  const int size = static_cast<int>(w.size());
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, w.data(), size, upper.data(), size,
                    nullptr, nullptr, 0) != size) {
    return s;
  }
  return std::u16string(upper.begin(), upper.end());
}

std::u16string from_wide(const wchar_t* s) {
  const std::wstring_view w(s);
  return std::u16string(w.begin(), w.end());
}

bool is_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The root of the drive that holds `dir`: its own drive letter, or the
// current one; nothing when the current directory is on a network share.
std::optional<std::wstring> drive_root(const std::string& dir) {
  if (is_drive(dir)) return std::wstring{static_cast<wchar_t>(dir[0]), L':', L'\\'};
  wchar_t current[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, current);
  if (n < 2 || n > MAX_PATH || current[1] != L':') return std::nullopt;
  return std::wstring{current[0], L':', L'\\'};
}

// Text from a file's bytes: UTF-16 when they begin with its byte-order
// mark, else UTF-8 when they are UTF-8, else the ANSI code page, which
// programs before UTF-8 wrote.
std::string decode_text(const std::string& raw) {
  if (auto text = text_of_utf16_file(raw)) return *std::move(text);
  if (is_utf8(raw)) return raw;
  const int size = static_cast<int>(raw.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, raw.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, raw.data(), size, wide.data(), n);
  return utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace

std::vector<std::string> find_entries(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  // Every entry is listed and matched here: the system's own matching also
  // matches the short 8.3 names it makes up, which finds frame.gif2 for
  // *.gif.
  const HANDLE search = FindFirstFileExW(wide_path(dir + "*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  const std::u16string leaf = upper_case(utf8_to_utf16(pattern));
  do {
    const std::u16string found = from_wide(entry.cFileName);
    if ((entry.dwFileAttributes & kLeftOut) != 0 || found == u"." || found == u"..") continue;
    if (!long_name_matches(leaf, upper_case(found))) continue;
    names.push_back(utf16_to_utf8(found));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

std::optional<std::string> file_system_name(const std::string& dir) {
  const std::optional<std::wstring> root = drive_root(dir);
  if (!root) return std::nullopt;
  // The volume is asked through its root folder, opened without access to
  // its contents; unlike asking by the drive's name, that never reads the
  // device itself.
  const HANDLE h = CreateFileW(root->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  wchar_t name[MAX_PATH + 1];
  const bool known = GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, name,
                                                   MAX_PATH + 1) != 0;
  CloseHandle(h);
  if (!known) return std::nullopt;
  return utf16_to_utf8(from_wide(name));
}

std::string decode_text_file(std::string bytes) {
  return decode_text(bytes);
}

}  // namespace zoetrix
