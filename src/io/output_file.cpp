/*
 * Opens the output named on the command line. For a regular or missing target, bytes go to a
 * hidden temporary beside it, which commit flushes, closes and puts in place of the target. A
 * device is written directly, and a directory is refused. When no temporary can be made, an
 * existing writable target is written in place with a warning, unless its identity matches an
 * input. A rewrite refuses in that case instead. Until commit sets committed_, the destructor
 * removes the temporary.
 */
#include "io/output_file.h"

#include <algorithm>

#include <cerrno>

#include "base/format.h"
#include "base/stop.h"

namespace zoetrix {
namespace {

constexpr std::string_view kTemporaryTail = ".zoetrix-XXXXXX";

// The first `n` bytes of `name`, or fewer so as not to cut a UTF-8 character.
std::string_view utf8_prefix(std::string_view name, std::size_t n) {
  if (n >= name.size()) return name;
  // Steps back over continuation bytes (10xxxxxx) so the cut falls at a character start. Example:
  // in "aé" (61 C3 A9), n=2 lands on A9 and moves back to 1, giving "a".
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
    --n;
  return name.substr(0, n);
}

bool is_input(const OutputPath& path, const std::vector<FileIdentity>& inputs) {
  return path.identity && std::find(inputs.begin(), inputs.end(), *path.identity) != inputs.end();
}

}  // namespace

std::string temporary_name(const std::string& target, std::size_t longest) {
  const std::size_t start = name_start(target);
  const std::string_view name = std::string_view(target).substr(start);
  // The room leaves space for the leading dot and the 15-byte kTemporaryTail. Example: longest 255
  // keeps 239 bytes of the name, while longest 16 or less keeps none, giving ".zoetrix-XXXXXX".
  const std::size_t room =
      longest > kTemporaryTail.size() + 1 ? longest - kTemporaryTail.size() - 1 : 0;
  return target.substr(0, start) + "." + std::string(utf8_prefix(name, room)) +
         std::string(kTemporaryTail);
}

OutputFile::OutputFile(std::string name, const std::vector<FileIdentity>& inputs,
                       WarningSink& warnings, Use use)
    : name_(std::move(name)) {
  // target_ is what gets replaced or written, which may differ from name_ when name_ is a symbolic
  // link.
  const OutputPath path = look_at_output(name_);
  target_ = path.target;
  if (use == Use::Rewrite) {
    open_to_rewrite(path);
    return;
  }
  int error = 0;
  switch (path.kind) {
    case OutputPath::Kind::Directory:
      stop_run(MessageKind::OutputIsDirectory, name_);
    case OutputPath::Kind::Device:
      fd_ = open_for_writing(target_, error);
      if (fd_ < 0) stop(MessageKind::CannotWrite, error);
      return;
    case OutputPath::Kind::Regular:
      if (!path.writable) stop(MessageKind::OutputNotWritable, EACCES);
      break;
    case OutputPath::Kind::Missing:
      break;
  }
  if (open_temporary(path, error)) return;
  // A missing target has nothing to write in place, so failing to create a temporary ends the run.
  if (path.kind == OutputPath::Kind::Missing) stop(MessageKind::CannotCreate, error);
  // Writing an input in place would truncate it before it is read, so that case ends the run too.
  if (is_input(path, inputs)) stop(MessageKind::OutputInPlaceIsInput, error);
  Message in_place{MessageKind::WrittenInPlace, name_};
  in_place.detail = error_words(error);
  warnings.warn(in_place);
  fd_ = open_for_writing(target_, error);
  if (fd_ < 0) stop(MessageKind::CannotWrite, error);
}

bool OutputFile::open_temporary(const OutputPath& path, int& error) {
  std::string temporary =
      temporary_name(target_, longest_name(target_.substr(0, name_start(target_))));
  fd_ = create_unique_file(temporary, error);
  if (fd_ < 0) return false;
  temporary_ = std::move(temporary);
  removal_ = std::make_unique<RemovalOnInterrupt>(temporary_, fd_);
  // A new file has no target to copy permissions from, which is passed as an empty name.
  give_permissions_of(fd_, path.kind == OutputPath::Kind::Regular ? target_ : std::string());
  return true;
}

// A file rewritten into itself is always replaced whole: it is read while
// its new bytes are written. A file with several hard links is left alone,
// since replacing one of its names would part it from the others.
void OutputFile::open_to_rewrite(const OutputPath& path) {
  Message refusal{MessageKind::CannotRewrite, name_};
  int error = 0;
  // Refusals are tested in order, and the message gives only the first that applies; the function
  // returns without ending the run only when a temporary opens.
  if (path.kind != OutputPath::Kind::Regular) {
    refusal.detail =
        path.kind == OutputPath::Kind::Missing ? "it no longer exists" : "it is not a regular file";
  } else if (!path.writable) {
    refusal.detail = format("it cannot be written to (%s)", error_words(EACCES).c_str());
  } else if (path.links > 1) {
    refusal.detail = format(
        "it has %llu hard links, and replacing it would leave the others with the old file; to "
        "change them all, rewrite a copy and write its bytes back over this file",
        static_cast<unsigned long long>(path.links));
  } else if (!open_temporary(path, error)) {
    refusal.detail = format(
        "its directory cannot hold a temporary file (%s), and writing the file in place would "
        "destroy it before it is read",
        error_words(error).c_str());
  } else {
    return;
  }
  stop_run(std::move(refusal));
}

void OutputFile::stop(MessageKind kind, int error) const {
  Message message{kind, name_};
  message.detail = error_words(error);
  stop_run(std::move(message));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close_descriptor(fd_);
  removal_.reset();
  if (!temporary_.empty() && !committed_) remove_file(temporary_);
}

void OutputFile::commit() {
  int error = 0;
  // Only a temporary is flushed to disk; a device or an in-place write counts as written. A close
  // failure is recorded only when nothing failed earlier, so the first errno is the one reported.
  bool written = temporary_.empty() || flush_to_disk(fd_, error);
  if (removal_) removal_->keep();
  if (!close_descriptor(fd_) && written) {
    error = errno;
    written = false;
  }
  fd_ = -1;
  // The temporary replaces the target only after its flush and close succeeded.
  if (written && !temporary_.empty()) written = replace_file(temporary_, target_, error);
  if (!written) stop(MessageKind::CannotWrite, error);
  // Reached only when every step succeeded, so the destructor leaves the file in place.
  committed_ = true;
}

}  // namespace zoetrix
