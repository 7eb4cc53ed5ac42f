/*
 * Builds what a viewer shows of a GIF, and compares two GIFs that way. shown_frames reads the file
 * through giflib, takes the first loop block, and passes it to compose. compose draws every image
 * onto one RGBA canvas, first applying the previous image's disposal, and keeps a copy of the
 * canvas per image. display_difference does that for both files and checks screens and loop
 * counts. It then has compare_played merge repeated canvases through played and compare pixels and
 * delays moment by moment.
 */
#include "support/display.h"

#include <algorithm>
#include <cstring>

#include "support/giflib_reading.h"

namespace fixture {
namespace {

// These are the values of one graphic control block. transparent -1 means none, and no byte index
// can equal it.
struct Control {
  int disposal = 0;
  int delay = 0;
  int transparent = -1;
};

// The last graphic control block among the blocks before an image.
Control control_of(const SavedImage& image) {
  Control c;
  for (int e = 0; e < image.ExtensionBlockCount; ++e) {
    const ExtensionBlock& b = image.ExtensionBlocks[e];
    // Later blocks overwrite earlier ones, so the last block with all four data bytes wins.
    if (b.Function != GRAPHICS_EXT_FUNC_CODE || b.ByteCount < 4) continue;
    // A packed byte of 0x09 gives disposal (0x09 >> 2) & 7 = 2; its low bit is set, so Bytes[3]
    // becomes the transparent index. Delay bytes 0A 00 give 10.
    c.disposal = (b.Bytes[0] >> 2) & 7;
    c.delay = b.Bytes[1] | b.Bytes[2] << 8;
    c.transparent = (b.Bytes[0] & 1) != 0 ? b.Bytes[3] : -1;
  }
  return c;
}

// Scans images in order and returns the first loop block found, its count read little-endian from
// sub-block bytes 1 and 2. With no such block it returns nullopt.
std::optional<int> loop_count_of(const GifFileType& gif) {
  for (int i = 0; i < gif.ImageCount; ++i) {
    const SavedImage& im = gif.SavedImages[i];
    for (int e = 0; e + 1 < im.ExtensionBlockCount; ++e) {
      const ExtensionBlock& app = im.ExtensionBlocks[e];
      const ExtensionBlock& sub = im.ExtensionBlocks[e + 1];
      // Browsers loop for either name.
      const bool looping = app.ByteCount == 11 && (std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 ||
                                                   std::memcmp(app.Bytes, "ANIMEXTS1.0", 11) == 0);
      if (app.Function == APPLICATION_EXT_FUNC_CODE && looping && sub.ByteCount >= 3 &&
          sub.Bytes[0] == 1) {
        return sub.Bytes[1] | sub.Bytes[2] << 8;
      }
    }
  }
  return std::nullopt;
}

struct Area {
  // right and bottom are exclusive, so an area with right == left holds no pixel.
  int left, top, right, bottom;  // cut to the screen
};

// Draws only the part of the image inside area. n and x - d.Left index the image's own raster; y
// and x index the canvas. Pixels equal to the transparent index keep what lay under them, and
// every drawn pixel gets alpha 255.
void draw(std::vector<std::uint8_t>& canvas, int width, const Area& area, const SavedImage& image,
          const ColorMapObject* colours, int transparent) {
  const GifImageDesc& d = image.ImageDesc;
  // giflib gives the rows in place, interlaced or not.
  for (int n = 0; n < d.Height; ++n) {
    const int y = d.Top + n;
    if (y < area.top || y >= area.bottom) continue;
    for (int x = area.left; x < area.right; ++x) {
      const int index = image.RasterBits[n * d.Width + (x - d.Left)];
      if (index == transparent) continue;
      std::uint8_t* p = &canvas[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x))];
      const bool known = colours != nullptr && index < colours->ColorCount;
      p[0] = known ? colours->Colors[index].Red : 0;
      p[1] = known ? colours->Colors[index].Green : 0;
      p[2] = known ? colours->Colors[index].Blue : 0;
      p[3] = 255;
    }
  }
}

void compose(const GifFileType& gif, Shown& shown) {
  const int w = shown.width, h = shown.height;
  std::vector<std::uint8_t> canvas(4 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                   0);
  // before holds the canvas as it stood just before the latest image was drawn, for disposals 3
  // and 4.
  std::vector<std::uint8_t> before = canvas;
  Area last{0, 0, 0, 0};
  int last_disposal = 0;
  for (int i = 0; i < gif.ImageCount; ++i) {
    // The previous image's disposal acts on its clipped area before the next image is drawn. The
    // last image's disposal is never applied, since no frame follows it.
    for (int y = last.top; y < last.bottom; ++y) {
      const std::size_t at = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(last.left));
      const std::size_t n = 4 * static_cast<std::size_t>(last.right - last.left);
      if (last_disposal == 2) std::memset(&canvas[at], 0, n);
      if (last_disposal == 3 || last_disposal == 4) std::memcpy(&canvas[at], &before[at], n);
    }
    // The snapshot is taken after disposing, so a later restore brings back the canvas as this
    // image found it.
    before = canvas;
    const SavedImage& im = gif.SavedImages[i];
    const GifImageDesc& d = im.ImageDesc;
    const Control c = control_of(im);
    // Clamped to the screen: on a 10-wide screen, Left 8 with Width 5 gives columns 8 to 10, and
    // Left 12 gives 10 to 10, an empty area.
    last = {std::clamp(d.Left, 0, w), std::clamp(d.Top, 0, h), std::clamp(d.Left + d.Width, 0, w),
            std::clamp(d.Top + d.Height, 0, h)};
    // An area with no pixel (a frame off the screen, or a screen of no
    // width) has no row to dispose of either.
    if (last.right <= last.left || last.bottom <= last.top) last = {0, 0, 0, 0};
    draw(canvas, w, last, im, d.ColorMap != nullptr ? d.ColorMap : gif.SColorMap, c.transparent);
    last_disposal = c.disposal;
    // Each shown frame copies the canvas after drawing and before the frame's own disposal.
    shown.frames.push_back({canvas, c.delay});
  }
}

// Frames as they play: each with how long it shows, a frame that shows the
// same as the one before only lengthening it.
std::vector<ShownFrame> played(const std::vector<ShownFrame>& frames, bool as_browsers) {
  std::vector<ShownFrame> out;
  for (const ShownFrame& f : frames) {
    // As browsers play, two identical frames with delays 0 and 1 become one moment of 20
    // hundredths. As written, the same pair is one moment of 1.
    const int time = as_browsers && f.delay <= 1 ? 10 : f.delay;
    if (!out.empty() && out.back().rgba == f.rgba) {
      out.back().delay += time;
    } else {
      out.push_back({f.rgba, time});
    }
  }
  return out;
}

std::string compare_played(const Shown& a, const Shown& b, bool as_browsers) {
  const std::vector<ShownFrame> pa = played(a.frames, as_browsers);
  const std::vector<ShownFrame> pb = played(b.frames, as_browsers);
  const std::string how = as_browsers ? " (as browsers play)" : " (as written)";
  // display_difference has already checked that both screens are the same size, so differing
  // canvases have a first differing byte, and the scan for k stops there.
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    if (pa[i].rgba != pb[i].rgba) {
      std::size_t k = 0;
      while (pa[i].rgba[k] == pb[i].rgba[k])
        ++k;
      // Byte k / 4 is the pixel: on a 10-wide screen, byte 50 is pixel 12, reported as 2,1.
      const std::size_t pixel = k / 4;
      return "moment " + std::to_string(i) + " shows other pixels" + how + ", first at " +
             std::to_string(pixel % static_cast<std::size_t>(a.width)) + "," +
             std::to_string(pixel / static_cast<std::size_t>(a.width));
    }
    // Pixels are checked before delays, so a moment differing in both is reported for its pixels.
    if (pa[i].delay != pb[i].delay) {
      return "moment " + std::to_string(i) + " lasts " + std::to_string(pb[i].delay) +
             " hundredths, not " + std::to_string(pa[i].delay) + how;
    }
  }
  if (pa.size() != pb.size()) {
    return std::to_string(pb.size()) + " moments, not " + std::to_string(pa.size()) + how;
  }
  return {};
}

}  // namespace

Shown shown_frames(const std::string& bytes) {
  Shown shown;
  const GiflibReading reading(bytes);
  const GifFileType* gif = reading.gif();
  if (gif == nullptr) {
    shown.error = reading.error();
    return shown;
  }
  shown.width = gif->SWidth;
  shown.height = gif->SHeight;
  shown.loop_count = loop_count_of(*gif);
  compose(*gif, shown);
  shown.ok = true;
  return shown;
}

std::string display_difference(const std::string& expected, const std::string& actual) {
  const Shown a = shown_frames(expected);
  const Shown b = shown_frames(actual);
  // The checks run in order: readability, screen size, loop count, then timing as browsers play
  // and finally as written. A delay of 0 against 1 looks the same to browsers, so only the last
  // comparison catches it.
  if (!a.ok) return "giflib cannot read the first: " + a.error;
  if (!b.ok) return "giflib cannot read the second: " + b.error;
  if (a.width != b.width || a.height != b.height) return "the screens differ";
  if (a.loop_count != b.loop_count) return "the loop counts differ";
  if (std::string e = compare_played(a, b, true); !e.empty()) return e;
  return compare_played(a, b, false);
}

}  // namespace fixture
