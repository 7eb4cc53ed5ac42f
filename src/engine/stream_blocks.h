// A GIF stream that arrives in pieces, split into whole blocks: the header
// (signature, logical screen and global colour table), each extension, each
// image (descriptor, colour table and data through its terminator) and the
// trailer. Only one block, and the piece that completed it, are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zoetrix {

class BlockSplitter {
 public:
  enum class Kind {
    Header,
    Extension,
    Image,
    Trailer,
    Other,  // a byte that starts no block, or anything after the trailer
  };

  // Takes the next piece of the stream and calls `take(kind, bytes)` for
  // each block it completes, in order; the bytes are valid during the call.
  template <class Take>
  void add(const std::uint8_t* data, std::size_t size, Take&& take) {
    buffer_.insert(buffer_.end(), data, data + size);
    std::size_t end = 0;
    Kind kind = Kind::Other;
    while (next_block(kind, end)) {
      take(kind, std::span<const std::uint8_t>(buffer_.data() + begin_, end - begin_));
      begin_ = end;
      chain_ = 0;
    }
    compact();
  }

  // The bytes held that make no whole block yet.
  std::span<const std::uint8_t> rest() const {
    return {buffer_.data() + begin_, buffer_.size() - begin_};
  }
  // Lets go of them.
  void drop_rest() {
    buffer_.clear();
    begin_ = 0;
    chain_ = 0;
  }

 private:
  // Whether a whole block starts at begin_; if so, its kind and its end.
  bool next_block(Kind& kind, std::size_t& end);
  // Where the sub-blocks from `at` end (after the zero length byte), or 0
  // when they are not all here; remembers how far it looked.
  std::size_t sub_blocks_end(std::size_t at);
  void compact();

  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;  // where the next block starts
  std::size_t chain_ = 0;  // how far the current block's sub-blocks were followed
  bool header_seen_ = false;
  bool trailer_seen_ = false;
};

}  // namespace zoetrix
