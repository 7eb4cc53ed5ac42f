// The canvas: what a viewer shows of an animation, pixel by pixel, as
// browsers compose it.
//
// The canvas starts transparent. Each frame draws its decoded pixels in its
// rectangle, cut to the screen, with the colours of its table; a pixel of
// the transparent index, or one the frame's data did not reach, leaves what
// was there. Before the next frame, the frame's disposal applies to its
// rectangle: kept (0, 1, and 5 to 7), cleared to transparent (2, not to the
// background colour), or restored to what it was before the frame (3, and 4,
// which some encoders write for it).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gif/gif_format.h"

namespace zoetrix {

// A pixel as a viewer shows it: an opaque colour (alpha 0xFF, then blue,
// green and red in the low bytes), transparent (0), or unknown: what a
// damaged frame may or may not have drawn (alpha 0x01, with a mark that
// tells such frames apart).
using Pixel = std::uint32_t;

inline constexpr Pixel kTransparent = 0;

constexpr Pixel opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0xFF000000U | static_cast<Pixel>(blue) << 16 | static_cast<Pixel>(green) << 8 | red;
}
constexpr bool is_colour(Pixel p) {
  return (p >> 24) == 0xFF;
}
constexpr Pixel unknown_pixel(std::uint32_t mark) {
  return 0x01000000U | (mark & 0xFFFFFFU);
}

// The colours of a table, indexed; entries beyond the table are opaque black,
// as browsers show them.
using Palette = std::array<Pixel, 256>;
Palette palette_of(const ColourTable& table);

// A rectangle of the screen; it may be empty.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  std::size_t area() const {
    return empty() ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  bool operator==(const Rect&) const = default;
};

// The part of `r` inside a screen of `width` x `height`.
Rect clip(Rect r, int width, int height);
// The smallest rectangle holding both; an empty one adds nothing.
Rect unite(Rect a, Rect b);

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kTransparent) {}

  int width() const { return width_; }
  int height() const { return height_; }
  Rect whole() const { return {0, 0, width_, height_}; }

  Pixel* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
  const Pixel* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
  Pixel at(int x, int y) const { return row(y)[x]; }
  std::span<const Pixel> pixels() const { return pixels_; }

  // Sets every pixel of `r` (within the screen) to `p`.
  void fill(Rect r, Pixel p);
  // Copies the pixels of `r` (within the screen) from `from`, a canvas of the
  // same size.
  void copy(const Canvas& from, Rect r);
  // Whether `r` (within the screen) holds the same pixels in both.
  bool same(const Canvas& other, Rect r) const;
  // The smallest rectangle within `r` that holds every pixel that differs
  // in `other`; empty when none does.
  Rect difference(const Canvas& other, Rect r) const;

 private:
  std::size_t stride() const { return static_cast<std::size_t>(width_); }

  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

// One frame's decoded pixels, ready to be drawn.
struct FramePixels {
  Rect rect;  // as its descriptor gives it, perhaps reaching outside the screen
  bool interlaced = false;
  // The indices in the order the data gives them: rows in interlaced order
  // for an interlaced frame. Only the first `decoded` were reached.
  std::span<const std::uint8_t> indices;
  std::size_t decoded = 0;
  const Palette* palette = nullptr;
  std::optional<std::uint8_t> transparent;
};

// The row of an image of `height` rows that the `n`th row of its data fills.
int interlaced_row(int n, int height);

// Draws `frame` onto `canvas`, or only the part of it within `within`.
// Pixels the frame's data did not reach are left as they are, or set to
// `undecoded` when that is given.
void draw(Canvas& canvas, const FramePixels& frame, std::optional<Pixel> undecoded,
          std::optional<Rect> within = std::nullopt);

// What the disposal method `value` of a graphic control block does.
enum class Disposal { Keep, Clear, Restore };
Disposal disposal_of(int value);

// What a viewer shows, frame after frame.
class Display {
 public:
  Display(int width, int height) : shown_(width, height), under_(width, height) {}

  // Applies the last frame's disposal, then draws `frame`, whose disposal is
  // `disposal`. Returns the part of the screen that may differ from what was
  // shown before.
  Rect show(const FramePixels& frame, Disposal disposal, std::optional<Pixel> undecoded);
  // Draws the last frame again, `frame`, with another choice for the pixels
  // its data did not reach.
  void redraw(const FramePixels& frame, std::optional<Pixel> undecoded);

  // What shows now.
  const Canvas& shown() const { return shown_; }
  // What showed before the last frame was drawn, after the disposal of the
  // one before it.
  const Canvas& under() const { return under_; }
  // The last frame's rectangle within the screen, and its disposal.
  Rect last_rect() const { return last_rect_; }

 private:
  // Applies the last frame's disposal; after it `under_` equals `shown_`.
  Rect dispose();

  Canvas shown_;
  Canvas under_;
  Rect last_rect_;
  Disposal last_disposal_ = Disposal::Keep;
};

}  // namespace zoetrix
