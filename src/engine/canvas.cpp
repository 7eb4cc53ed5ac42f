/*
 * Implements the canvas and display that the header describes. clip and unite keep every rectangle
 * within the screen, and fill, copy, same and difference all clip their rectangle before touching
 * rows. draw turns a frame's indices into pixels through its palette, taking interlace, the
 * transparent index and a partial decode into account. Display keeps two canvases, shown_ and
 * under_: show first applies the last frame's disposal through dispose, then draws, so every call
 * must be given the frame that follows the one before.
 */
#include "engine/canvas.h"

#include <algorithm>
#include <cstring>

namespace zoetrix {

Palette palette_of(const ColourTable& table) {
  Palette palette;
  palette.fill(opaque(0, 0, 0));
  for (int i = 0; i < table.entries; ++i) {
    const std::uint8_t* rgb = &table.rgb[static_cast<std::size_t>(3 * i)];
    palette[static_cast<std::size_t>(i)] = opaque(rgb[0], rgb[1], rgb[2]);
  }
  return palette;
}

// When nothing is left inside the screen, the result is an empty default Rect. Example: {-5, 2,
// 10, 4} on an 8 x 8 screen gives left 0, right 5 and bottom 6, so {0, 2, 5, 4}.
Rect clip(Rect r, int width, int height) {
  const int left = std::max(r.left, 0);
  const int top = std::max(r.top, 0);
  const int right = std::min(r.right(), width);
  const int bottom = std::min(r.bottom(), height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

Rect unite(Rect a, Rect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.left, b.left);
  const int top = std::min(a.top, b.top);
  return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

void Canvas::fill(Rect r, Pixel p) {
  r = clip(r, width_, height_);
  for (int y = r.top; y < r.bottom(); ++y)
    std::fill_n(row(y) + r.left, r.width, p);
}

void Canvas::copy(const Canvas& from, Rect r) {
  r = clip(r, width_, height_);
  for (int y = r.top; y < r.bottom(); ++y) {
    std::memcpy(row(y) + r.left, from.row(y) + r.left,
                static_cast<std::size_t>(r.width) * sizeof(Pixel));
  }
}

bool Canvas::same(const Canvas& other, Rect r) const {
  r = clip(r, width_, height_);
  for (int y = r.top; y < r.bottom(); ++y) {
    if (std::memcmp(row(y) + r.left, other.row(y) + r.left,
                    static_cast<std::size_t>(r.width) * sizeof(Pixel)) != 0) {
      return false;
    }
  }
  return true;
}

// Each row is compared whole first, and only differing rows are scanned from both ends. Those
// scans stop because a differing pixel exists inside r. left starts at r.right() and right at
// r.left, so the first differing row sets both.
Rect Canvas::difference(const Canvas& other, Rect r) const {
  r = clip(r, width_, height_);
  int left = r.right(), right = r.left, top = -1, bottom = -1;
  const std::size_t bytes = static_cast<std::size_t>(r.width) * sizeof(Pixel);
  for (int y = r.top; y < r.bottom(); ++y) {
    const Pixel* a = row(y);
    const Pixel* b = other.row(y);
    if (std::memcmp(a + r.left, b + r.left, bytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y + 1;
    int x = r.left;
    while (a[x] == b[x])
      ++x;
    left = std::min(left, x);
    x = r.right() - 1;
    while (a[x] == b[x])
      --x;
    right = std::max(right, x + 1);
  }
  if (top < 0) return {};
  return {left, top, right - left, bottom - top};
}

// Example with height 10: pass 1 holds 2 rows (0, 8), pass 2 holds 1 row (4), pass 3 holds 2 rows
// (2, 6), and the rest are 1, 3, 5, 7, 9. So n = 3 gives row 2.
int interlaced_row(int n, int height) {
  // Rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
  const int pass1 = (height + 7) / 8;
  if (n < pass1) return n * 8;
  n -= pass1;
  const int pass2 = (height + 3) / 8;
  if (n < pass2) return 4 + n * 8;
  n -= pass2;
  const int pass3 = (height + 1) / 4;
  if (n < pass3) return 2 + n * 4;
  n -= pass3;
  return 1 + n * 2;
}

void draw(Canvas& canvas, const FramePixels& frame, std::optional<Pixel> undecoded,
          std::optional<Rect> within) {
  const Rect r = frame.rect;
  Rect visible = clip(r, canvas.width(), canvas.height());
  // The visible part is moved into the coordinates of w, clipped to w's size and moved back, which
  // leaves the overlap of the two.
  if (within) {
    const Rect w = clip(*within, canvas.width(), canvas.height());
    visible = clip({visible.left - w.left, visible.top - w.top, visible.width, visible.height},
                   w.width, w.height);
    visible.left += w.left;
    visible.top += w.top;
  }
  if (visible.empty()) return;
  const Palette& palette = *frame.palette;
  // With no transparent index this is -1, which no uint8_t index equals.
  const int transparent = frame.transparent ? *frame.transparent : -1;
  const std::size_t width = static_cast<std::size_t>(r.width);
  const std::size_t skip = static_cast<std::size_t>(visible.left - r.left);
  const std::size_t span = static_cast<std::size_t>(visible.width);
  for (int n = 0; n < r.height; ++n) {
    const int y = r.top + (frame.interlaced ? interlaced_row(n, r.height) : n);
    if (y < visible.top || y >= visible.bottom()) continue;
    // The pixels of this row that the data reached: the first `reached`.
    const std::size_t first = static_cast<std::size_t>(n) * width + skip;
    const std::size_t reached =
        frame.decoded > first ? std::min(span, frame.decoded - first) : std::size_t{0};
    Pixel* out = canvas.row(y) + visible.left;
    // The offset is applied only when some pixels were reached, so no pointer past the decoded
    // indices is formed.
    const std::uint8_t* in = frame.indices.data() + (reached > 0 ? first : 0);
    for (std::size_t k = 0; k < reached; ++k) {
      if (in[k] != transparent) out[k] = palette[in[k]];
    }
    if (undecoded && reached < span) std::fill(out + reached, out + span, *undecoded);
  }
}

Disposal disposal_of(int value) {
  if (value == 2) return Disposal::Clear;
  if (value == 3 || value == 4) return Disposal::Restore;
  return Disposal::Keep;
}

// Keep changes nothing on screen, so it returns empty and only brings under_ up to date. Clear and
// Restore return the rectangle they changed.
Rect Display::dispose() {
  const Rect r = last_rect_;
  switch (last_disposal_) {
    case Disposal::Keep:
      under_.copy(shown_, r);
      return {};
    case Disposal::Clear:
      shown_.fill(r, kTransparent);
      under_.fill(r, kTransparent);
      return r;
    case Disposal::Restore:
      shown_.copy(under_, r);
      return r;
  }
  return {};
}

Rect Display::show(const FramePixels& frame, Disposal disposal, std::optional<Pixel> undecoded) {
  const Rect disposed = dispose();
  draw(shown_, frame, undecoded);
  last_rect_ = clip(frame.rect, shown_.width(), shown_.height());
  last_disposal_ = disposal;
  // The disposed area and the new frame's area together bound every pixel that may now differ.
  return unite(disposed, last_rect_);
}

// dispose left under_ as the screen before this frame was drawn. Copying it back first lets a new
// undecoded choice replace the earlier draw instead of layering over it.
void Display::redraw(const FramePixels& frame, std::optional<Pixel> undecoded) {
  shown_.copy(under_, last_rect_);
  draw(shown_, frame, undecoded);
}

}  // namespace zoetrix
