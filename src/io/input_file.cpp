/*
 * Opens each input once and learns from its descriptor whether it is a regular file and how large
 * it is. It then either reads a small file whole into kept_, holds its descriptor open, or closes
 * it to be reopened by name. Each InputFile is one reading. When kept_ holds the whole input or
 * settle hit a read error, the reading is served from kept_ alone. Otherwise the reading starts
 * over kept_ and goes on through a descriptor placed just past it. When a reading ends, the Input
 * learns whether it reached the end, and the last reading releases the Input.
 */
#include "io/input_file.h"

#include <cerrno>
#include <utility>

#include "base/stop.h"

namespace zoetrix {
namespace {

[[noreturn]] void cannot_open(const std::string& name) {
  stop_run(MessageKind::CannotOpenInput, name);
}

[[noreturn]] void cannot_read(const std::string& name, int error) {
  Message message{MessageKind::CannotRead, shown_name(name)};
  message.detail = error_words(error);
  stop_run(std::move(message));
}

std::unique_ptr<Input> open_alone(const std::string& name) {
  auto input = std::make_unique<Input>(name);
  // With no bytes of room and one descriptor, a regular file that is not empty keeps its
  // descriptor open instead of being read into memory first.
  InputRoom room{0, 1};
  input->settle(room);
  return input;
}

}  // namespace

Input::Input(const std::string& name) : name_(name) {
  if (name == kStandardInput) {
    fd_ = 0;
    owned_ = false;
    keep_descriptor_ = true;
    // Standard input is never rereadable, so every Again reading keeps what it reads of it.
    identity_ = describe_descriptor(0).identity;
    return;
  }
  fd_ = open_for_reading(name);
  if (fd_ < 0) cannot_open(name);
  const DescriptorFacts facts = describe_descriptor(fd_);
  if (facts.directory) {
    close();
    cannot_open(name);
  }
  identity_ = facts.identity;
  rereadable_ = facts.regular;
  size_ = facts.size;
  // What can be read only once is never opened again.
  keep_descriptor_ = !rereadable_;
}

void Input::settle(InputRoom& room) {
  if (!rereadable_) return;
  // Example: a 4096-byte file with 8 MiB of room is read now, and the room drops by the bytes
  // actually got. A 100000-byte file is over kSmallFile (65536) and takes a descriptor instead, or
  // is closed when none are left.
  if (size_ <= kSmallFile && size_ <= room.bytes) {
    read_small_file(size_);
    room.bytes -= kept_.size();
    close();
  } else if (room.descriptors > 0) {
    keep_descriptor_ = true;
    --room.descriptors;
  } else {
    close();
  }
}

std::string_view Input::shown() const {
  return name_ == kStandardInput ? std::string_view("standard input") : std::string_view(name_);
}

Input::~Input() {
  close();
}

// One read of one byte more than the file holds, which comes back short: its
// end. A file that grows meanwhile is read on to its new end.
void Input::read_small_file(std::uint64_t size) {
  std::size_t got = 0;
  std::size_t asked = static_cast<std::size_t>(size) + 1;
  kept_.resize(asked);
  for (;;) {
    const std::ptrdiff_t n = read_some(fd_, kept_.data() + got, asked - got);
    if (n < 0 && errno == EINTR) continue;
    // A failure is remembered, not reported: whole() or an InputFile meets it later. The bytes got
    // before it stay in kept_.
    if (n < 0) read_error_ = errno != 0 ? errno : EIO;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == asked) {
      asked += kInputBufferSize;
      kept_.resize(asked);
    } else if (got >= size) {
      break;
    }
  }
  kept_.resize(got);
  whole_ = read_error_ == 0;
}

// The descriptor, at the end of what is kept: kept open, or opened again by
// name (a regular file only).
int Input::descriptor_for_reading() {
  if (fd_ < 0) {
    fd_ = open_for_reading(name_);
    if (fd_ < 0) cannot_open(name_);
    // A descriptor opened again starts at offset zero, so it must skip what kept_ already holds;
    // marking it as moved makes the seek below happen.
    read_before_ = !kept_.empty();
  }
  // Only a regular file can seek. A pipe or terminal is left where the last reading stopped.
  if (read_before_ && rereadable_ && !seek_descriptor(fd_, kept_.size())) cannot_read(name_, errno);
  read_before_ = true;
  return fd_;
}

void Input::after_reading(const Reader& reader, bool kept) {
  // kept_ becomes the whole input only when this reading kept its bytes and reached the end.
  if (kept && reader.at_end()) whole_ = true;
  if (!keep_descriptor_) close();
}

std::string_view Input::whole(std::span<std::uint8_t> buffer) {
  if (read_error_ != 0) cannot_read(name_, read_error_);
  if (whole_) return kept_;
  Reader in(std::string_view(), descriptor_for_reading(), shown(), buffer.data(), buffer.size());
  in.keep_into(&kept_);
  // Consuming each full buffer at once makes fill read the descriptor on to its end.
  while (in.fill())
    in.advance(in.buffered());
  after_reading(in, true);
  return kept_;
}

void Input::release() {
  // Swapping with an empty string gives back kept_'s memory, which clear() would hold on to.
  std::string().swap(kept_);
  whole_ = false;
  close();
}

void Input::close() {
  if (owned_ && fd_ >= 0) close_descriptor(fd_);
  fd_ = -1;
}

InputFile::InputFile(Input& input, std::span<std::uint8_t> buffer, Reading reading)
    : input_(input), reading_(reading) {
  const std::string_view shown = input.shown();
  // Kept bytes alone serve the reading when they are the whole input or when the read at settle
  // failed; that errno is handed to the reader.
  if (input.whole_ || input.read_error_ != 0) {
    reader_.emplace(input.kept_, shown);
    reader_->fail_after(input.read_error_);
    return;
  }
  // What an earlier reading kept comes first; the descriptor goes on after it.
  keeping_ = reading == Reading::Again && input.keeps_what_is_read();
  const int fd = input.descriptor_for_reading();
  reader_.emplace(input.kept_, fd, shown, buffer.data(), buffer.size());
  if (keeping_) reader_->keep_into(&input.kept_);
}

InputFile::InputFile(const std::string& name, std::span<std::uint8_t> buffer)
    : own_(open_alone(name)), input_(*own_), reading_(Reading::Last) {
  const std::string_view shown = input_.shown();
  if (input_.whole_ || input_.read_error_ != 0) {
    reader_.emplace(input_.kept_, shown);
    reader_->fail_after(input_.read_error_);
    return;
  }
  // A lone reading keeps nothing, so its reader reads the descriptor with no kept bytes before it.
  reader_.emplace(input_.descriptor_for_reading(), shown, buffer.data(), buffer.size());
}

InputFile::~InputFile() {
  if (reader_) input_.after_reading(*reader_, keeping_);
  // Release follows after_reading, so once no reading follows, the descriptor is closed and kept_
  // is freed.
  if (reading_ == Reading::Last) input_.release();
}

}  // namespace zoetrix
