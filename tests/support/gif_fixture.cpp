/*
 * Builds GIF bytes for tests from a GifSpec. make_gif writes the header, the screen descriptor and
 * global table, and the spec's raw bytes before the images. It then writes each image's
 * descriptor, optional local table and LZW data, followed by the raw bytes after. Pixels are
 * interlaced when asked, then encoded by Encoder and split by sub_blocks. Encoder is an LZW
 * compressor whose options set the initial and end codes, the table limit and when it clears, and
 * it packs codes through CodeWriter. Smaller helpers write comment and graphic control extensions
 * and draw a test picture.
 */
#include "support/gif_fixture.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace fixture {

void CodeWriter::put(std::uint32_t code, std::uint32_t width) {
  // Codes are packed least significant bit first. From an empty writer, put(5, 3) then put(2, 3)
  // leaves 21 in six pending bits, which bytes() writes as a final partial byte.
  acc_ |= code << n_;
  n_ += width;
  while (n_ >= 8) {
    out_.push_back(static_cast<char>(acc_ & 0xFF));
    acc_ >>= 8;
    n_ -= 8;
  }
}

Bytes CodeWriter::bytes() const {
  Bytes b = out_;
  if (n_ > 0) b.push_back(static_cast<char>(acc_ & 0xFF));
  return b;
}

namespace {

class Encoder {
 public:
  explicit Encoder(const LzwOptions& o)
      : o_(o), roots_(1u << o.min_code_size), clear_(roots_), eoi_(roots_ + 1) {
    reset();
  }

  void emit(std::uint32_t code) {
    w_.put(code, width_);
    out_.codes.push_back({code, width_});
  }

  // A data code: written, then the width grows when the entry that a
  // decoder will define next no longer fits.
  void emit_data(std::uint32_t code) {
    emit(code);
    // With min_code_size 2, once next_ reaches 8 every later code is 4 bits until a clear. The
    // width never passes 12.
    if (next_ >= (1u << width_) && width_ < 12) ++width_;
  }

  void clear() {
    // The clear code goes out at the current width, before reset shrinks it back, because a
    // decoder reads it at that width.
    emit(clear_);
    reset();
  }

  void reset() {
    dict_.clear();
    next_ = roots_ + 2;
    width_ = static_cast<std::uint32_t>(o_.min_code_size) + 1;
    deferred_left_ = o_.deferred_codes;
  }

  Encoded run(const std::vector<std::uint8_t>& pixels) {
    if (o_.initial_clear) emit(clear_);
    if (!pixels.empty()) {
      std::uint32_t prefix = pixels[0];
      for (std::size_t i = 1; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i];
        // The key is the prefix code shifted above the 8-bit pixel, so prefixes below 4096 keep
        // keys distinct.
        const std::uint32_t key = (prefix << 8) | p;
        auto it = dict_.find(key);
        if (it != dict_.end()) {
          prefix = it->second;
          continue;
        }
        // On a miss the encoder emits the longest known prefix, adds prefix plus pixel as a new
        // entry, and restarts from the pixel. The last prefix is emitted after the loop. With no
        // pixels, only the optional clear and end codes are written.
        emit_data(prefix);
        prefix = p;
        add(key);
      }
      emit_data(prefix);
    }
    if (o_.end_code) emit(eoi_);
    out_.data = w_.bytes();
    return out_;
  }

 private:
  void add(std::uint32_t key) {
    const auto limit = static_cast<std::uint32_t>(o_.table_limit);
    if (next_ < limit) {
      dict_[key] = next_++;
      // eager_clear clears as soon as the table reaches table_limit. Without it, the clear waits
      // for the next miss at the full table, and that miss's key is not added.
      if (o_.eager_clear && next_ == limit) clear();
      return;
    }
    if (o_.deferred) {
      // At a full table with deferred set, deferred_codes misses pass with no new entries before
      // the clear. A negative count never clears, so codes stay at full width.
      if (deferred_left_ == 0) {
        clear();
      } else if (deferred_left_ > 0) {
        --deferred_left_;
      }
      return;
    }
    clear();
  }

  LzwOptions o_;
  std::uint32_t roots_, clear_, eoi_;
  std::uint32_t next_ = 0, width_ = 0;
  int deferred_left_ = -1;
  std::unordered_map<std::uint32_t, std::uint32_t> dict_;
  CodeWriter w_;
  Encoded out_;
};

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_table(Bytes& b, const std::vector<Rgb>& t) {
  for (const Rgb& c : t) {
    b.push_back(static_cast<char>(c.r));
    b.push_back(static_cast<char>(c.g));
    b.push_back(static_cast<char>(c.b));
  }
}

std::vector<std::uint8_t> interlace(const std::vector<std::uint8_t>& px, int w, int h) {
  std::vector<std::uint8_t> out;
  out.reserve(px.size());
  const int starts[4] = {0, 4, 2, 1};
  const int steps[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = starts[pass]; y < h; y += steps[pass]) {
      // Rows go out in stream order; for 5 rows that is 0, 4, 2, 1, 3.
      out.insert(out.end(), px.begin() + y * w, px.begin() + (y + 1) * w);
    }
  }
  return out;
}

}  // namespace

Encoded lzw_encode(const std::vector<std::uint8_t>& pixels, const LzwOptions& options) {
  return Encoder(options).run(pixels);
}

Bytes sub_blocks(const Bytes& data, std::size_t block_size, bool terminator) {
  Bytes out;
  for (std::size_t i = 0; i < data.size(); i += block_size) {
    const std::size_t n = std::min(block_size, data.size() - i);
    // Each chunk gets one length byte: 300 bytes at block_size 255 give chunks of 255 and 45, then
    // a 0 when terminator is set.
    out.push_back(static_cast<char>(n));
    out.append(data, i, n);
  }
  if (terminator) out.push_back('\0');
  return out;
}

std::vector<Rgb> palette(std::vector<Rgb> colours, int size_field) {
  // Resizes to exactly 2 << size_field entries, padding with black or truncating; size_field 2
  // gives 8.
  colours.resize(std::size_t{2} << size_field, Rgb{0, 0, 0});
  return colours;
}

std::uint8_t size_field(std::size_t entries) {
  std::uint8_t f = 0;
  while ((std::size_t{2} << f) < entries)
    ++f;
  // Accepts only exact powers of two from 2 up: 8 gives 2, while 6 or 1 throw.
  if ((std::size_t{2} << f) != entries) throw std::invalid_argument("table size");
  return f;
}

Bytes make_gif(const GifSpec& desc) {
  Bytes b = "GIF" + desc.version;
  put16(b, desc.width);
  put16(b, desc.height);
  std::uint8_t packed = 0;
  if (desc.global_table)
    packed = static_cast<std::uint8_t>(0x80 | size_field(desc.global_table->size()));
  b.push_back(static_cast<char>(packed));
  b.push_back(static_cast<char>(desc.background));
  b.push_back(static_cast<char>(desc.aspect));
  if (desc.global_table) put_table(b, *desc.global_table);
  // before_image and after_images are copied raw; nothing here writes a trailer byte.
  b += desc.before_image;
  for (const ImageSpec& im : desc.images) {
    b.push_back(0x2C);
    put16(b, im.left);
    put16(b, im.top);
    put16(b, im.width);
    put16(b, im.height);
    std::uint8_t ip = im.interlaced ? 0x40 : 0;
    if (im.local_table)
      ip = static_cast<std::uint8_t>(ip | 0x80 | size_field(im.local_table->size()));
    b.push_back(static_cast<char>(ip));
    if (im.local_table) put_table(b, *im.local_table);
    b.push_back(static_cast<char>(im.lzw.min_code_size));
    // Pixels are reordered before encoding, so the stream carries the interlaced row order.
    const auto px = im.interlaced ? interlace(im.pixels, im.width, im.height) : im.pixels;
    b += sub_blocks(lzw_encode(px, im.lzw).data, im.block_size);
  }
  b += desc.after_images;
  return b;
}

Bytes comment(const Bytes& text) {
  return "\x21\xFE" + sub_blocks(text);
}

Bytes graphic_control(int fields, int delay, int index) {
  Bytes b = "\x21\xF9\x04";
  // fields is written as given; for example, 0x09 means disposal 2 with a transparent index.
  b.push_back(static_cast<char>(fields));
  put16(b, static_cast<unsigned>(delay));
  b.push_back(static_cast<char>(index));
  b.push_back('\0');
  return b;
}

std::vector<std::uint8_t> picture(int width, int height, int colours, int phase) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Colour 0 fills a disc of radius min(width, height) / 5 whose centre circles with phase. At 10
  // by 10 and phase 0, the centre is 8,5 and the radius 2.
  const double cx = width * (0.5 + 0.3 * std::cos(phase * 0.5));
  const double cy = height * (0.5 + 0.3 * std::sin(phase * 0.5));
  const double r = std::min(width, height) / 5.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy;
      // Diagonal stripes cycle through colours 1 to colours - 1, shifted by phase; colours must be
      // at least 2, since colours - 1 is a divisor. At 10 by 10 with 4 colours, x + y = 7 gives 21
      // / 20 % 3 + 1 = 2.
      int c = (x + y + phase * 3) * (colours - 1) / std::max(1, width + height) % (colours - 1) + 1;
      if (dx * dx + dy * dy < r * r) c = 0;
      px[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(c);
    }
  }
  return px;
}

}  // namespace fixture
