#include "io/input_file.h"

#include <cerrno>

#include "base/stop.h"
#include "system/files.h"

namespace zoetrix {
namespace {

[[noreturn]] void cannot_open(const std::string& name) {
  stop_run(MessageKind::CannotOpenInput, name);
}

}  // namespace

InputFile::InputFile(const std::string& name, std::span<std::uint8_t> buffer) {
  if (name == kStandardInput) {
    file_ = {0, false};
    reader_.emplace(0, shown_name(name), buffer.data(), buffer.size());
    return;
  }
  file_.fd = open_for_reading(name);
  if (file_.fd < 0) cannot_open(name);
  reader_.emplace(file_.fd, name, buffer.data(), buffer.size());
  // A directory opens like a file on POSIX systems; it fails on the first
  // read.
  if (!reader_->fill() && reader_->error() == EISDIR) cannot_open(name);
}

InputFile::Descriptor::~Descriptor() {
  if (owned && fd >= 0) close_descriptor(fd);
}

}  // namespace zoetrix
