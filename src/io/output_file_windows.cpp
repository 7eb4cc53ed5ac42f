/*
 * Writes an output on Windows through a new file beside the destination, named from the
 * destination, the process id and an attempt number. commit flushes that file and moves it over
 * the destination. Creation tries a new name only while the last one already exists, up to
 * kAttempts times; any other error ends the run. The destructor deletes the temporary unless
 * commit finished.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "base/format.h"
#include "base/stop.h"
#include "io/output_file.h"
#include "io/windows_system.h"

namespace zoetrix {
namespace {

// Tries this many names for the temporary file before giving up.
constexpr unsigned kAttempts = 100;

HANDLE create_new(const std::string& path, DWORD& error) {
  const HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) error = GetLastError();
  return h;
}

[[noreturn]] void cannot_create(const std::string& destination, DWORD error) {
  stop_run(format("Can't create %s: %s; check that its directory exists and can be written to\n",
                  destination.c_str(), error_words(error).c_str()));
}

}  // namespace

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {
  // The base name starts after the last slash, backslash or drive colon. Example: "C:out.txt"
  // gives base 2, so the first temporary is "C:.out.txt.zoetrix-PID-0".
  const std::size_t cut = destination_.find_last_of("/\\:");
  const std::size_t base = cut == std::string::npos ? 0 : cut + 1;
  // The temporary file is named after the destination and this process;
  // one left by a process that had the same number is passed over.
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  for (unsigned attempt = 0; attempt < kAttempts && h == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = destination_.substr(0, base) + "." + destination_.substr(base) +
                 format(".zoetrix-%lu-%u", GetCurrentProcessId(), attempt);
    h = create_new(temporary_, error);
    // After a success, error may still hold an exists code from an earlier attempt; the loop then
    // ends through its h condition.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  // After kAttempts names that all exist, the last exists error is reported.
  if (h == INVALID_HANDLE_VALUE) cannot_create(destination_, error);
  fd_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(h);
    DeleteFileW(wide_path(temporary_).c_str());
    // The handle is closed and the empty temporary deleted before the run ends.
    cannot_create(destination_, ERROR_TOO_MANY_OPEN_FILES);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) _close(fd_);
  if (!committed_) DeleteFileW(wide_path(temporary_).c_str());
}

void OutputFile::commit() {
  DWORD error = 0;
  // A failed flush skips the move, so the destination is not replaced; the descriptor is closed
  // either way.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)))) error = GetLastError();
  _close(fd_);
  fd_ = -1;
  if (error == 0 && !MoveFileExW(wide_path(temporary_).c_str(), wide_path(destination_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) {
    stop_run(format("Can't write to %s: %s\n", destination_.c_str(), error_words(error).c_str()));
  }
  committed_ = true;
}

}  // namespace zoetrix
