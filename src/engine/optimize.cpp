/*
 * Splits incoming GIF bytes into whole blocks and routes them: the header creates a Recomposer,
 * graphic control blocks are noted and joined to the next image, images go to the Recomposer, and
 * other blocks go through it so they stay in order with a held frame. Once the header shows the
 * screen is not composed, streaming_ sends every later byte straight to the writer. finish must
 * follow the last take.
 */
#include "engine/optimize.h"

#include <string_view>

#include "io/reader.h"

namespace zoetrix {
namespace {

std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Optimizer::Optimizer(Writer& out, const RecomposeOptions& options) : out_(out), options_(options) {}

bool Optimizer::take(const std::uint8_t* data, std::size_t size) {
  if (streaming_) {
    out_.write(data, size);
    return true;
  }
  splitter_.add(data, size, [this](BlockSplitter::Kind kind, std::span<const std::uint8_t> bytes) {
    block(kind, bytes);
  });
  // The header may have just switched to streaming; bytes the splitter holds but has not split
  // would otherwise never be written.
  if (streaming_) {
    const std::span<const std::uint8_t> rest = splitter_.rest();
    out_.write(rest.data(), rest.size());
    splitter_.drop_rest();
  }
  return true;
}

void Optimizer::block(BlockSplitter::Kind kind, std::span<const std::uint8_t> bytes) {
  using Kind = BlockSplitter::Kind;
  // Before a header there is no recomposer, so such blocks are copied unchanged.
  if (ended_ || streaming_ || (kind != Kind::Header && !recomposer_)) {
    out_.write(bytes.data(), bytes.size());
    return;
  }
  switch (kind) {
    case Kind::Header:
      header(bytes);
      break;
    case Kind::Extension:
      extension(bytes);
      break;
    case Kind::Image:
      image(bytes);
      break;
    case Kind::Trailer:
      // The held frame is written first so the trailer stays last.
      recomposer_->finish();
      out_.write(bytes.data(), bytes.size());
      ended_ = true;
      break;
    case Kind::Other:
      recomposer_->pass(bytes);
      break;
  }
}

void Optimizer::header(std::span<const std::uint8_t> bytes) {
  out_.write(bytes.data(), bytes.size());
  Reader in(text(bytes), "");
  const Screen screen = read_screen(in, nullptr);
  recomposer_.emplace(out_, screen, options_, no_warnings_);
  // Nothing is composed: the rest goes on as it comes, held nowhere.
  streaming_ = recomposer_->passes_through();
}

void Optimizer::extension(std::span<const std::uint8_t> bytes) {
  Reader in(text(bytes), "");
  in.get();  // the extension introducer
  const std::optional<Extension> e = read_extension(in);
  if (e && e->label == kGraphicControlLabel) {
    note_extension(*e, before_image_);
    return;
  }
  recomposer_->pass(bytes);
}

void Optimizer::image(std::span<const std::uint8_t> bytes) {
  Reader in(text(bytes), "");
  in.get();  // the image separator
  const Image image = read_image(in);
  const auto data = bytes.subspan(static_cast<std::size_t>(in.offset()));
  recomposer_->add({before_image_.control, image, data});
  // Cleared so one image's control never carries over to the next.
  before_image_ = {};
}

void Optimizer::finish() {
  if (ended_ || streaming_) return;
  if (recomposer_) recomposer_->finish();
  // Bytes of a block the stream ended inside are written unchanged.
  const std::span<const std::uint8_t> rest = splitter_.rest();
  out_.write(rest.data(), rest.size());
  ended_ = true;
}

}  // namespace zoetrix
