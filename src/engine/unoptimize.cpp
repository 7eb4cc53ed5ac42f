/*
 * Turns an input GIF into an unoptimised one lazily. Each read that finds out_ drained runs
 * produce for one step, writing into out_ through writer_, then hands out bytes from out_. The
 * steps are the header, then one frame at a time, then finish and the trailer, and last Done. The
 * Recomposer is created only once the header is written, and it gets every frame together with its
 * control block.
 */
#include "engine/unoptimize.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/stop.h"
#include "gif/control_blocks.h"
#include "gif/image_data.h"

namespace zoetrix {

UnoptimizedInput::UnoptimizedInput(Reader& in, InputWarnings& warnings, bool every_image,
                                   std::size_t max_pixels)
    : in_(in),
      warnings_(warnings),
      every_image_(every_image),
      options_{Recomposition::Unoptimize, LzwEffort::Greedy, max_pixels},
      writer_(&out_) {}

std::ptrdiff_t UnoptimizedInput::read(std::uint8_t* buf, std::size_t n) {
  // A loop, because a step can leave out_ empty, for example while the Recomposer holds an image
  // back; 0 is returned only at Done.
  while (served_ == out_.size()) {
    if (step_ == Step::Done) return 0;
    out_.clear();
    served_ = 0;
    try {
      produce();
    } catch (Stop& stop) {
      // The stop is named to the warnings and then rethrown unchanged.
      warnings_.name(stop.message);
      throw;
    }
    writer_.flush();
  }
  // At most n bytes are given out, and the rest waits for later calls: 10 bytes produced, read
  // with n = 4, come out as 4, 4 and 2.
  const std::size_t k = std::min(n, out_.size() - served_);
  std::memcpy(buf, out_.data() + served_, k);
  served_ += k;
  return static_cast<std::ptrdiff_t>(k);
}

void UnoptimizedInput::produce() {
  switch (step_) {
    case Step::Header:
      start();
      break;
    case Step::Frame:
      next_frame();
      break;
    case Step::Trailer:
      recomposer_->finish();
      writer_.put(kTrailer);
      step_ = Step::Done;
      break;
    case Step::Done:
      break;
  }
}

void UnoptimizedInput::start() {
  // The output header always says GIF89a whatever the input's version, followed by the descriptor
  // and global table as read.
  const Screen screen = read_screen(in_, nullptr);
  writer_.write("GIF89a");
  writer_.write(screen.descriptor.data(), screen.descriptor.size());
  writer_.write(screen.global_table.rgb.data(), screen.global_table.bytes());
  recomposer_.emplace(writer_, screen, options_, warnings_);
  // Extensions before the first image are gathered, not passed on; stray bytes are counted and
  // reported with the first one's offset.
  const BeforeFirstImage before = skip_to_image(in_);
  if (before.stray_bytes > 0) {
    Message message{MessageKind::StrayBytesSkipped};
    message.number = {static_cast<std::int64_t>(before.stray_bytes),
                      static_cast<std::int64_t>(before.first_stray)};
    warnings_.warn(message);
  }
  extensions_ = before.extensions;
  step_ = Step::Frame;
}

void UnoptimizedInput::next_frame() {
  warnings_.set_frame(frame_);
  // A loop block is passed before each frame whose preceding extensions held a loop count.
  if (extensions_.loop_count) {
    std::string block;
    Writer loop(&block);
    write_loop_block(loop, *extensions_.loop_count);
    loop.flush();
    recomposer_->pass(std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
  }
  const Image image = read_image(in_);
  // data_ is reused for every frame, so the span handed to add refers to this frame's bytes only
  // until the next frame refills it.
  data_.clear();
  Writer data(&data_);
  copy_image_data(in_, data, tracker_, image.width(), image.height(), warnings_);
  data.flush();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data_.data()),
                                            data_.size());
  recomposer_->add({extensions_.control, image, bytes});
  ++frame_;
  const AfterImage after = skip_to_next_image(in_);
  // Trailer is the default next step; only an image found after this one leads back to Frame.
  step_ = Step::Trailer;
  // With every_image_ false only the first image is made; a following image is warned of but not
  // read.
  if (!every_image_) {
    if (after.next == AfterImage::Next::Image) warnings_.warn({MessageKind::MoreThanOneImage});
    return;
  }
  if (after.next == AfterImage::Next::Stray) {
    Message message{MessageKind::StrayBytesEndFrames};
    message.number[0] = static_cast<std::int64_t>(after.stray_at);
    warnings_.warn(message);
  }
  if (after.next != AfterImage::Next::Image) return;
  extensions_ = after.extensions;
  step_ = Step::Frame;
}

UnoptimizedReading::UnoptimizedReading(Reader& in, const std::string& name, bool name_frames,
                                       WarningSink& warnings)
    : warnings_(warnings, name, name_frames),
      input_(in, warnings_, true),
      buffer_(kBufferSize),
      reader_(input_, name, buffer_.data(), buffer_.size()) {}

UnoptimizedReading::~UnoptimizedReading() {
  try {
    warnings_.flush();
  } catch (...) {
    // Warnings are written where a failure is not reported.
  }
}

std::string UnoptimizedReading::whole() {
  return read_to_end(reader_);
}

}  // namespace zoetrix
