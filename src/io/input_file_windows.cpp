/*
 * Opens one input for reading on Windows. Standard input is used as descriptor 0 and is not owned.
 * Any other name is opened through CreateFileW with full sharing and wrapped in a C runtime
 * descriptor for the Reader. Descriptor's destructor closes only a descriptor it owns.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "base/format.h"
#include "base/stop.h"
#include "io/input_file.h"
#include "io/windows_system.h"

namespace zoetrix {
namespace {

[[noreturn]] void cannot_open(const std::string& name) {
  stop_run(format("Can't open %s for reading.\n", name.c_str()));
}

}  // namespace

InputFile::InputFile(const std::string& name, std::span<std::uint8_t> buffer) {
  if (name == kStandardInput) {
    file_ = {0, false};
    reader_.emplace(0, "standard input", buffer.data(), buffer.size());
    return;
  }
  // A directory does not open like this: it is refused here, as it should be.
  const HANDLE h = CreateFileW(wide_path(name).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) cannot_open(name);
  // Once _open_osfhandle succeeds, the descriptor owns the handle; on failure the handle must
  // still be closed here.
  file_.fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (file_.fd < 0) {
    CloseHandle(h);
    cannot_open(name);
  }
  reader_.emplace(file_.fd, name, buffer.data(), buffer.size());
}

InputFile::Descriptor::~Descriptor() {
  if (owned && fd >= 0) _close(fd);
}

}  // namespace zoetrix
