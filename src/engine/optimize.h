// The optimizer: a GIF stream in, the same animation in fewer bytes out.
//
// It is a ByteSink, so the merge's Writer feeds it as the merge writes: the
// stream is split into whole blocks as they arrive, its header, loop and
// other extension blocks pass through unchanged, and its frames go to a
// Recomposer. Memory stays at a few screens, whatever the number of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/recompose.h"
#include "engine/stream_blocks.h"
#include "gif/gif_reading.h"
#include "io/writer.h"

namespace zoetrix {

class Optimizer final : public ByteSink {
 public:
  // Writes the optimised stream to `out`.
  explicit Optimizer(Writer& out, const RecomposeOptions& options = {});

  bool take(const std::uint8_t* data, std::size_t size) override;

  // After the stream's last byte: writes what is held back. A stream that
  // ended before its trailer (a merge that stopped) ends where it ended.
  void finish();

 private:
  void block(BlockSplitter::Kind kind, std::span<const std::uint8_t> bytes);
  void header(std::span<const std::uint8_t> bytes);
  void extension(std::span<const std::uint8_t> bytes);
  void image(std::span<const std::uint8_t> bytes);

  Writer& out_;
  RecomposeOptions options_;
  BlockSplitter splitter_;
  std::optional<Recomposer> recomposer_;
  ImageExtensions before_image_;  // what the extension blocks since the last image said
  bool ended_ = false;            // the trailer was written
  bool streaming_ = false;        // the stream passes through unsplit
  struct : WarningSink {
    void warn(const Message&) override {}
  } no_warnings_;
};

// A writer whose bytes go through an optimizer to `out`: what the merge
// and a rewrite write into with -O.
class OptimizingWriter {
 public:
  explicit OptimizingWriter(Writer& out, const RecomposeOptions& options = {})
      : optimizer_(out, options), in_(&optimizer_, "the optimizer") {}

  Writer& writer() { return in_; }

  // After the last byte: everything written goes through the optimizer,
  // and what it holds back is written to `out` (which hands it on when it
  // is flushed).
  void finish() {
    in_.flush();
    optimizer_.finish();
  }

  // How many bytes were written into it: the size before optimising.
  std::uint64_t written() const { return in_.written(); }

 private:
  Optimizer optimizer_;
  Writer in_;
};

}  // namespace zoetrix
