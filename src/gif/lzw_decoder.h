// The LZW decoder: a GIF image's compressed data into colour indices.
//
// It decodes as browsers do: the pixels come in the order the codes give
// them, up to the image's size, and decoding stops at the first code that no
// decoder can follow (one that names an entry not defined yet) or where the
// data ends; what was decoded before stays decoded. Data after the last
// pixel is not looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zoetrix {

class LzwDecoder {
 public:
  LzwDecoder();
  ~LzwDecoder();
  LzwDecoder(const LzwDecoder&) = delete;
  LzwDecoder& operator=(const LzwDecoder&) = delete;

  // How the decoding of one image ended.
  enum class Ending {
    Filled,       // every pixel of the image was decoded
    EndCode,      // the end code came first
    DataEnded,    // the sub-blocks ended before the end code
    BadCode,      // a code that names an entry not defined yet
    BadCodeSize,  // a minimum code size outside 1 to 8: nothing is decoded
  };

  struct Result {
    Ending ending = Ending::Filled;
    std::size_t pixels = 0;  // indices written, from the start of `out`

    bool complete(std::size_t wanted) const { return pixels == wanted; }
  };

  // Decodes the sub-blocks `blocks` (from the first length byte; a zero
  // length or their end closes them) whose minimum code size is
  // `minimum_code_size` into `out`, in the order the data gives the pixels
  // (rows in interlaced order for an interlaced image). Indices below
  // 1 << minimum_code_size.
  Result decode(std::span<const std::uint8_t> blocks, int minimum_code_size,
                std::span<std::uint8_t> out);

  // Decodes a whole image's data: the minimum code size byte, then the
  // sub-blocks.
  Result decode_image_data(std::span<const std::uint8_t> data, std::span<std::uint8_t> out);

 private:
  struct Table;
  std::unique_ptr<Table> table_;
  std::vector<std::uint8_t> codes_;  // the sub-blocks' bytes without their length bytes
};

// Joins the data bytes of the sub-blocks `blocks` into `out` (replacing what
// it held), up to a zero length byte or the end of `blocks`.
void join_sub_blocks(std::span<const std::uint8_t> blocks, std::vector<std::uint8_t>& out);

}  // namespace zoetrix
