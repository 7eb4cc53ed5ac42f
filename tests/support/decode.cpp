/*
 * Decodes GIF bytes through giflib into plain per-frame records: the screen size, each image's
 * place and size, its indices in row order, those indices looked up as RGB, its graphic control
 * values, and any NETSCAPE2.0 loop count. ok is set only after every frame has been read. A file
 * giflib cannot open returns only the reading's error.
 */
#include "support/decode.h"

#include <cstring>

#include "support/giflib_reading.h"

namespace fixture {

DecodedGif decode_gif(const std::string& bytes) {
  DecodedGif result;
  const GiflibReading reading(bytes);
  GifFileType* gif = reading.gif();
  if (gif == nullptr) {
    result.error = reading.error();
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& im = gif->SavedImages[i];
    DecodedFrame f;
    f.left = im.ImageDesc.Left;
    f.top = im.ImageDesc.Top;
    f.width = im.ImageDesc.Width;
    f.height = im.ImageDesc.Height;
    f.interlaced = im.ImageDesc.Interlace;
    const std::size_t n = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
    f.indices.assign(im.RasterBits, im.RasterBits + n);
    if (f.interlaced) {
      // giflib keeps interlaced rows in stream order; put them in place.
      std::vector<unsigned char> rows(n);
      // These are the pass starts and steps of GIF interlacing. For a 5-row image, stream rows 0
      // to 4 land on rows 0, 4, 2, 1, 3.
      const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      std::size_t k = 0;
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < f.height; y += steps[pass]) {
          std::memcpy(&rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width)],
                      &f.indices[k * static_cast<std::size_t>(f.width)],
                      static_cast<std::size_t>(f.width));
          ++k;
        }
      }
      f.indices = rows;
    }
    // A local table wins over the global one. An index past the table's count, or no table at all,
    // gives black.
    const ColorMapObject* cmap = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    for (unsigned char idx : f.indices) {
      if (cmap != nullptr && idx < cmap->ColorCount) {
        f.rgb.push_back(cmap->Colors[idx].Red);
        f.rgb.push_back(cmap->Colors[idx].Green);
        f.rgb.push_back(cmap->Colors[idx].Blue);
      } else {
        f.rgb.insert(f.rgb.end(), {0, 0, 0});
      }
    }
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      // has_control is set only when a graphic control block really is among this image's blocks,
      // whatever the conversion filled in.
      for (int e = 0; e < im.ExtensionBlockCount; ++e) {
        if (im.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE) f.has_control = true;
      }
      f.disposal = gcb.DisposalMode;
      f.delay = gcb.DelayTime;
      f.transparent = gcb.TransparentColor;
    }
    for (int e = 0; e + 1 < im.ExtensionBlockCount; ++e) {
      const ExtensionBlock& app = im.ExtensionBlocks[e];
      const ExtensionBlock& sub = im.ExtensionBlocks[e + 1];
      if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 &&
          sub.Bytes[0] == 1) {
        // The count is little-endian in bytes 1 and 2 of the 3-byte sub-block, so 05 00 gives 5. A
        // later image's block overwrites an earlier one.
        result.loop_count = sub.Bytes[1] | (sub.Bytes[2] << 8);
      }
    }
    result.frames.push_back(std::move(f));
  }
  result.ok = true;
  return result;
}

}  // namespace fixture
