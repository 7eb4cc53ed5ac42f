// Header merge: the first input supplies the output's header, logical screen
// and global colour table; every input contributes its first image, whose
// colours travel with it as a local colour table when they were global.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/the_end.h"
#include "merge/merge.h"

namespace zoetrix {
namespace {

constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr std::size_t kReadBuffer = std::size_t{1} << 17;

[[noreturn]] void unexpected_end() {
  TheEnd1("GIF_Read_Header: Unexpected End of File\n");
}

// Reads exactly `n` bytes into `dst`; returns how many there were.
std::size_t read_bytes(Reader& in, std::uint8_t* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    int c = in.get();
    if (c < 0) return i;
    dst[i] = static_cast<std::uint8_t>(c);
  }
  return n;
}

void read_exact(Reader& in, std::uint8_t* dst, std::size_t n) {
  if (read_bytes(in, dst, n) != n) unexpected_end();
}

DescriptorFlags flags_of(std::uint8_t packed) {
  return {static_cast<std::uint8_t>(packed & 0x80), static_cast<std::uint8_t>(packed & 7)};
}

std::size_t table_bytes(std::uint8_t pix) {
  return 3 * static_cast<std::size_t>(gif_ptwo[pix + 1U]);
}

}  // namespace

void GIF_Read_File(MergeState& st, const std::string& name, int first_file, Writer& out) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) TheEnd1(format("Can't open %s for reading.\n", name.c_str()));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (st.in_buf.empty()) st.in_buf.resize(kReadBuffer);
  Reader in(fd, name, st.in_buf.data(), st.in_buf.size());
  // A directory opens like a file on this system; it fails on the first read.
  if (!in.fill() && in.error() == EISDIR) {
    TheEnd1(format("Can't open %s for reading.\n", name.c_str()));
  }
  GIF_Merge(st, in, out, first_file);
}

void GIF_Merge(MergeState& st, Reader& in, Writer& out, int first_file) {
  GIF_Screen_Header(st, in, out, first_file);
  GIF_Find_Image(st, in);
  GIF_Image_Header(st, in, out, first_file);
  GIF_Decompress(st, in, out);
}

void GIF_Screen_Header(MergeState& st, Reader& in, Writer& out, int first_file) {
  std::uint8_t sig[6];
  std::size_t got = read_bytes(in, sig, sizeof sig);
  // Only "GIF" is tested: the version digits vary and do not matter here.
  if (std::memcmp(sig, "GIF", got < 3 ? got : 3) != 0) {
    std::string name(in.name());
    TheEnd1(format("%s is not a GIF file\n", name.c_str()));
  }
  if (got != sizeof sig) unexpected_end();
  if (first_file) out.write("GIF89a");

  // Width, height, packed byte, background colour index, pixel aspect.
  std::uint8_t screen[7];
  read_exact(in, screen, sizeof screen);
  if (first_file) out.write(screen, sizeof screen);
  st.gifscrn = flags_of(screen[4]);
  st.imagec = gif_ptwo[st.gifscrn.pix + 1U];

  if (st.gifscrn.m) {
    std::size_t n = table_bytes(st.gifscrn.pix);
    read_exact(in, st.gif_cmap.data(), n);
    if (first_file) out.write(st.gif_cmap.data(), n);
  }
  if (first_file) {
    st.out_cmapc = st.gifscrn.m ? st.imagec : 0;
    st.out_cmap = st.gif_cmap;
  }
  st.screen_was_last = 1;
}

void GIF_Find_Image(MergeState&, Reader& in) {
  for (;;) {
    int c = in.get();
    if (c < 0) unexpected_end();
    if (c == kImageSeparator) return;
    if (c != kExtensionIntroducer) continue;  // stray byte: dropped
    // Extension: a label, then sub-blocks up to a zero length byte. It is
    // skipped whole, so a 0x2C byte inside it is not taken for a separator.
    if (in.get() < 0) unexpected_end();
    for (;;) {
      int len = in.get();
      if (len < 0) unexpected_end();
      if (len == 0) break;
      if (in.skip(static_cast<std::size_t>(len)) != static_cast<std::size_t>(len)) {
        unexpected_end();
      }
    }
  }
}

void GIF_Image_Header(MergeState& st, Reader& in, Writer& out, int first_file) {
  // Left, top, width and height pass unchanged: a later file's image keeps
  // its own offsets on the first file's logical screen.
  std::uint8_t desc[9];
  read_exact(in, desc, sizeof desc);
  std::uint8_t packed = desc[8];
  st.gifimage = flags_of(packed);

  // A later file's global colours become its image's local table, so that
  // each frame keeps its own colours. A file without a global table has
  // nothing to carry: its image is drawn with the output's global table.
  const bool carry = st.screen_was_last && !first_file && st.gifscrn.m;
  if (carry) packed |= 0x80;
  if (!st.gifimage.m) packed = static_cast<std::uint8_t>((packed & ~7) | st.gifscrn.pix);
  desc[8] = packed;

  std::size_t local_bytes = 0;
  if (st.gifimage.m) {
    local_bytes = table_bytes(st.gifimage.pix);
    read_exact(in, st.gif_cmap.data(), local_bytes);
  }

  // The transparent colour is looked up in the table the frame is drawn with.
  if (st.gifimage.m) {
    GIF_Control_Blocks(st, out, first_file, st.gif_cmap.data(), gif_ptwo[st.gifimage.pix + 1U]);
  } else if (st.gifscrn.m) {
    GIF_Control_Blocks(st, out, first_file, st.gif_cmap.data(), st.imagec);
  } else {
    GIF_Control_Blocks(st, out, first_file, st.out_cmap.data(), st.out_cmapc);
  }

  out.put(kImageSeparator);
  out.write(desc, sizeof desc);
  if (st.gifimage.m) {
    out.write(st.gif_cmap.data(), local_bytes);
  } else if (carry) {
    out.write(st.gif_cmap.data(), 3 * static_cast<std::size_t>(st.imagec));
  }
  st.screen_was_last = 0;
}

}  // namespace zoetrix
