/*
 * Splits a GIF stream that arrives in pieces into whole blocks by reading each block's first byte
 * and then following its chain of sub-block lengths. next_block decides from begin_ whether a
 * whole block is buffered. sub_blocks_end walks the length bytes and keeps in chain_ how far it
 * got, so the next piece resumes the walk instead of starting over. compact drops the used bytes
 * and moves chain_ with them. The header must come first, and after the trailer every byte is a
 * one-byte Other block.
 */
#include "engine/stream_blocks.h"

#include "gif/gif_format.h"

namespace zoetrix {
namespace {

// The bytes of the colour table that the packed byte `packed` announces.
std::size_t table_bytes(std::uint8_t packed) {
  // Without the flag no table follows, whatever the size field holds.
  if ((packed & kColourTableFlag) == 0) return 0;
  // A size field of 7 gives 256 entries, 768 bytes; a size field of 0 gives 2 entries, 6 bytes.
  return 3 * static_cast<std::size_t>(colour_table_entries(packed));
}

constexpr std::size_t kScreenBytes = 13;      // signature and logical screen descriptor
constexpr std::size_t kDescriptorBytes = 10;  // image separator and descriptor

}  // namespace

std::size_t BlockSplitter::sub_blocks_end(std::size_t at) {
  // Resumes where an earlier, unfinished walk stopped; chain_ is reset to 0 after each whole
  // block, so a new block starts from at.
  std::size_t p = chain_ > at ? chain_ : at;
  while (p < buffer_.size()) {
    const std::size_t length = buffer_[p];
    // The zero length byte belongs to the block, hence p + 1.
    if (length == 0) return p + 1;
    p += 1 + length;
  }
  // p may already lie past the buffer's end when a length byte points beyond what has arrived; the
  // next walk resumes from there.
  chain_ = p;
  return 0;
}

bool BlockSplitter::next_block(Kind& kind, std::size_t& end) {
  const std::size_t b = begin_;
  const std::size_t have = buffer_.size() - b;
  if (have == 0) return false;
  if (!header_seen_) {
    if (have < kScreenBytes) return false;
    // The screen descriptor's packed byte is at offset 10 of the 13 bytes.
    const std::size_t size = kScreenBytes + table_bytes(buffer_[b + 10]);
    if (have < size) return false;
    header_seen_ = true;
    kind = Kind::Header;
    end = b + size;
    return true;
  }
  const std::uint8_t first = buffer_[b];
  if (trailer_seen_ || (first != kExtensionIntroducer && first != kImageSeparator)) {
    // Only the first trailer is Kind::Trailer; a later one is Other like any byte after it.
    kind = first == kTrailer && !trailer_seen_ ? Kind::Trailer : Kind::Other;
    trailer_seen_ = trailer_seen_ || kind == Kind::Trailer;
    end = b + 1;
    return true;
  }
  std::size_t chain;
  if (first == kExtensionIntroducer) {
    if (have < 2) return false;
    kind = Kind::Extension;
    chain = b + 2;
  } else {
    if (have < kDescriptorBytes) return false;
    kind = Kind::Image;
    // The image descriptor's packed byte is at offset 9.
    chain = b + kDescriptorBytes + table_bytes(buffer_[b + 9]) + 1;  // and the code size byte
  }
  end = sub_blocks_end(chain);
  return end != 0;
}

void BlockSplitter::compact() {
  if (begin_ == 0) return;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_));
  // chain_ indexes buffer_, so it shifts with the erased prefix.
  if (chain_ != 0) chain_ -= begin_;
  begin_ = 0;
}

}  // namespace zoetrix
