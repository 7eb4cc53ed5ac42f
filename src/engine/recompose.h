// The frame engine's core: takes an animation's frames one by one, follows
// what a viewer shows after each (a Display), and writes images again that
// show the same at the same times: optimised (each image draws only what
// changed, the frames that change nothing folded into the one before) or
// unoptimised (each image the whole screen as it shows).
//
// The output keeps its own record of what a viewer of it shows, so that each
// image it writes is checked against what it will be drawn over. One image
// is held back until the next is known, since the disposal it gets is chosen
// for the image after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/message.h"
#include "engine/canvas.h"
#include "engine/frame_maker.h"
#include "gif/gif_reading.h"
#include "gif/lzw_decoder.h"
#include "gif/lzw_encoder.h"
#include "io/writer.h"

namespace zoetrix {

// One frame of the animation as it stands in the stream.
struct SourceFrame {
  std::optional<FrameControl> control;
  Image image;                         // its descriptor and local colour table
  std::span<const std::uint8_t> data;  // the minimum code size byte through the terminator
};

enum class Recomposition { Optimize, Unoptimize };

struct RecomposeOptions {
  Recomposition goal = Recomposition::Optimize;
  LzwEffort effort = LzwEffort::Smallest;
  // The most pixels a screen, or a frame, may have to be composed (each
  // screen held costs four bytes a pixel).
  std::size_t max_pixels = std::size_t{1} << 24;
};

class Recomposer {
 public:
  // Writes to `out`, after the header, which the caller writes; `screen` is
  // the stream's logical screen and global colour table. Unoptimising,
  // `warnings` hears of a frame that one image cannot show.
  Recomposer(Writer& out, const Screen& screen, const RecomposeOptions& options,
             WarningSink& warnings);

  // An extension block that passes through, in its place between frames.
  void pass(std::span<const std::uint8_t> block);
  void add(const SourceFrame& frame);
  // Whether every frame passes through as it is (a screen with no pixels,
  // or too many to be composed).
  bool passes_through() const { return pass_through_; }
  // Writes what is held back; the caller then writes the trailer.
  void finish();

 private:
  // An image written, or to be written, with what its control block needs
  // but the disposal.
  struct OutputFrame {
    std::string image;  // image separator through terminator
    Rect rect;          // within the screen
    int delay = 0;
    std::optional<std::uint8_t> transparent;
    int input_disposal = 0;  // the source frame's, written if it stays the last
  };
  // What becomes of the image held back: its disposal, and for Clear the
  // part of the screen cleared, which it may be made again to cover.
  struct Disposing {
    Disposal disposal = Disposal::Keep;
    Rect cleared;
    std::optional<MadeFrame> held_again;  // the held image made to cover `cleared`
  };
  // One way to draw the next frame: what becomes of the image held back,
  // and the image.
  struct Option {
    Disposing disposing;
    OutputFrame frame;
    std::optional<FrameChoice> remade;  // how it was made, unless it is the source's image
    std::int64_t cost = 0;              // bytes, the held image's made again included
  };

  FramePixels decode(const SourceFrame& frame);
  void choose_and_write(const SourceFrame& frame, const FramePixels& pixels, Rect changed,
                        std::optional<Pixel> undecoded);
  std::optional<Option> best_option(const SourceFrame& frame, const FramePixels& pixels,
                                    Rect changed, std::optional<Pixel> undecoded);
  std::vector<Disposing> disposings(Rect changed);
  Rect region_for(const Disposing& disposing, Rect changed) const;
  void prepare_base(const Disposing& disposing, Rect region);
  // Whether the source image drawn over base_ shows the frame within
  // `region`; base_ is left with the source drawn over it.
  bool source_fits(const FramePixels& pixels, Rect region, std::optional<Pixel> undecoded);
  OutputFrame source_image(const SourceFrame& frame, const FramePixels& pixels) const;
  std::int64_t cost_of(const Disposing& disposing, const OutputFrame& frame,
                       std::size_t image_bytes) const;
  static int code_size_again(const SourceFrame& frame, const FramePixels& pixels);
  bool again_may_win(const SourceFrame& frame, const OutputFrame& source, const FramePixels& pixels,
                     const std::vector<const Disposing*>& fits_after, std::int64_t best) const;
  OutputFrame encoded_again(const SourceFrame& frame, const OutputFrame& source,
                            const FramePixels& pixels) const;
  std::optional<Option> whole_screen_option(const SourceFrame& frame, const FramePixels& pixels,
                                            const std::vector<Disposing>& all);
  bool fold_into_held(const SourceFrame& frame);
  void commit(Option option, Rect changed);
  void write_held(int disposal);
  void write_through(const SourceFrame& frame);

  Writer& out_;
  WarningSink& warnings_;
  RecomposeOptions options_;
  ColourTable global_;
  Palette global_palette_;
  Palette local_palette_;  // the current frame's
  bool pass_through_ = false;
  Display display_;
  Canvas shown_;  // what a viewer of the output shows now
  Canvas under_;  // what it showed before the held image was drawn
  Canvas base_;   // what the next image is drawn over, for each disposal tried
  LzwDecoder decoder_;
  std::vector<std::uint8_t> indices_;
  FrameScratch scratch_;
  std::optional<OutputFrame> held_;
  std::string between_;  // blocks that come after the held image
  std::uint32_t damage_marks_ = 0;
};

}  // namespace zoetrix
