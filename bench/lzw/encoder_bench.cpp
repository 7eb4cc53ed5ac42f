// The LZW encoder on the first image of GIF files: the bytes of its image
// data, greedy and smallest, beside the file's own and (with --peer DIR) those
// of the file of the same name in DIR, re-encoded by another program; and
// the encoder's speed in MB/s of pixels (1 MB = 10^6 pixels). Every stream
// it makes is decoded with giflib and must give the image's indices back.
//
// Usage: zoetrix_lzw_bench [--peer DIR] [--write DIR] FILE.gif...
// Prints one row per file and a total row, tab-separated; exits with status
// 1 when a stream does not decode to its image. With --write, also writes
// each stream as a GIF of its own, NAME.greedy.gif and NAME.smallest.gif,
// whose colour table gives index i the red value i, and NAME.rgb, the
// image's pixels as they must decode (bench/lzw/decoders.py checks other
// decoders with them).

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gif/lzw_encoder.h"

namespace {

struct FirstImage {
  int width = 0, height = 0;
  int minimum_code_size = 0;
  std::size_t data_bytes = 0;         // minimum code size byte, sub-blocks, terminator
  std::vector<std::uint8_t> indices;  // in stream order
};

GifFileType* open_gif(const char* path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path, &error);
  if (gif == nullptr) std::fprintf(stderr, "%s: %s\n", path, GifErrorString(error));
  return gif;
}

// The first image's minimum code size and image data size, read block by block.
bool read_data_size(const char* path, FirstImage& image) {
  GifFileType* gif = open_gif(path);
  if (gif == nullptr) return false;
  GifRecordType type;
  bool found = false;
  while (!found && DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) break;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) break;
      GifByteType* block;
      if (DGifGetCode(gif, &image.minimum_code_size, &block) != GIF_OK) break;
      image.data_bytes = 2;  // the code size byte and the terminator
      while (block != nullptr) {
        image.data_bytes += 1 + block[0];
        if (DGifGetCodeNext(gif, &block) != GIF_OK) break;
      }
      found = true;
    }
  }
  int error;
  DGifCloseFile(gif, &error);
  return found;
}

std::optional<FirstImage> read_first_image(const char* path) {
  FirstImage image;
  if (!read_data_size(path, image)) return std::nullopt;
  GifFileType* gif = open_gif(path);
  if (gif == nullptr) return std::nullopt;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    std::fprintf(stderr, "%s: giflib cannot decode it\n", path);
    int error;
    DGifCloseFile(gif, &error);
    return std::nullopt;
  }
  const SavedImage& im = gif->SavedImages[0];
  image.width = im.ImageDesc.Width;
  image.height = im.ImageDesc.Height;
  image.indices.assign(im.RasterBits, im.RasterBits + static_cast<std::size_t>(image.width) *
                                                          static_cast<std::size_t>(image.height));
  int error;
  DGifCloseFile(gif, &error);
  return image;
}

struct Memory {
  const std::string* bytes;
  std::size_t at;
};

int read_memory(GifFileType* gif, GifByteType* to, int n) {
  auto* m = static_cast<Memory*>(gif->UserData);
  const std::size_t k = std::min(m->bytes->size() - m->at, static_cast<std::size_t>(n));
  std::memcpy(to, m->bytes->data() + m->at, k);
  m->at += k;
  return static_cast<int>(k);
}

void put16(std::string& b, int v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

std::uint8_t green_of(int index) {
  return static_cast<std::uint8_t>(255 - index);
}
std::uint8_t blue_of(int index) {
  return static_cast<std::uint8_t>(index * 7);
}

// A GIF of the one image `image` whose image data is `data`; its colour table
// tells every index apart.
std::string gif_of(const FirstImage& image, const std::string& data) {
  std::string gif = "GIF89a";
  put16(gif, image.width);
  put16(gif, image.height);
  gif += static_cast<char>(0x80 | 7);
  gif += std::string(2, '\0');
  for (int i = 0; i < 256; ++i) {
    gif += static_cast<char>(i);
    gif += static_cast<char>(green_of(i));
    gif += static_cast<char>(blue_of(i));
  }
  gif += '\x2C';
  put16(gif, 0);
  put16(gif, 0);
  put16(gif, image.width);
  put16(gif, image.height);
  gif += '\0';
  gif += data;
  gif += ';';
  return gif;
}

// Whether giflib decodes `data` as the image data of `image` to its indices.
bool decodes_back(const FirstImage& image, const std::string& data) {
  const std::string gif = gif_of(image, data);
  Memory m{&gif, 0};
  int error = 0;
  GifFileType* g = DGifOpen(&m, read_memory, &error);
  if (g == nullptr) return false;
  const bool same =
      DGifSlurp(g) == GIF_OK && g->ImageCount == 1 &&
      std::equal(image.indices.begin(), image.indices.end(), g->SavedImages[0].RasterBits);
  DGifCloseFile(g, &error);
  return same;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

std::string rgb_of(const FirstImage& image) {
  std::string rgb;
  for (std::uint8_t i : image.indices) {
    rgb += static_cast<char>(i);
    rgb += static_cast<char>(green_of(i));
    rgb += static_cast<char>(blue_of(i));
  }
  return rgb;
}

struct Measured {
  std::string data;
  std::size_t bytes = 0;
  double seconds = 0;  // the fastest of the runs
  bool decodes = false;
};

Measured measure(const FirstImage& image, zoetrix::LzwEffort effort) {
  Measured m;
  std::string out;
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  for (int run = 0; run < 3 || Clock::now() - begin < std::chrono::milliseconds(30); ++run) {
    out.clear();
    const auto t0 = Clock::now();
    zoetrix::encode_image_data(image.indices, image.minimum_code_size, effort, out);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    m.seconds = run == 0 ? s : std::min(m.seconds, s);
  }
  m.bytes = out.size();
  m.decodes = decodes_back(image, out);
  m.data = std::move(out);
  return m;
}

struct Totals {
  std::size_t pixels = 0, original = 0, greedy = 0, smallest = 0, peer = 0;
  double greedy_s = 0, smallest_s = 0;
};

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void print_row(const std::string& name, const Totals& t, bool peer) {
  std::printf("%s\t%zu\t%zu\t%zu\t%zu\t", name.c_str(), t.pixels, t.original, t.greedy, t.smallest);
  if (peer)
    std::printf("%zu\t", t.peer);
  else
    std::printf("-\t");
  std::printf("%.1f\t%.1f\n", static_cast<double>(t.pixels) / t.greedy_s / 1e6,
              static_cast<double>(t.pixels) / t.smallest_s / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  std::string peer_dir, write_dir;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--peer") == 0 && i + 1 < argc) {
      peer_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
      write_dir = argv[++i];
    } else {
      files.push_back(argv[i]);
    }
  }
  std::printf("file\tpixels\toriginal\tgreedy\tsmallest\tpeer\tgreedy MB/s\tsmallest MB/s\n");
  Totals total;
  bool all_decode = true;
  for (const std::string& file : files) {
    const auto image = read_first_image(file.c_str());
    if (!image) return 2;
    Totals row;
    row.pixels = image->indices.size();
    row.original = image->data_bytes;
    const Measured greedy = measure(*image, zoetrix::LzwEffort::Greedy);
    const Measured smallest = measure(*image, zoetrix::LzwEffort::Smallest);
    row.greedy = greedy.bytes;
    row.smallest = smallest.bytes;
    row.greedy_s = greedy.seconds;
    row.smallest_s = smallest.seconds;
    if (!peer_dir.empty()) {
      FirstImage peer;
      const std::string path = peer_dir + "/" + base_name(file);
      if (!read_data_size(path.c_str(), peer)) return 2;
      row.peer = peer.data_bytes;
    }
    for (const auto& [what, m] : {std::pair{"greedy", greedy}, std::pair{"smallest", smallest}}) {
      if (!m.decodes) {
        std::fprintf(stderr, "%s: the %s stream does not decode to the image\n", file.c_str(),
                     what);
        all_decode = false;
      }
    }
    if (!write_dir.empty()) {
      const std::string stem = write_dir + "/" + base_name(file);
      if (!write_file(stem + ".greedy.gif", gif_of(*image, greedy.data)) ||
          !write_file(stem + ".smallest.gif", gif_of(*image, smallest.data)) ||
          !write_file(stem + ".rgb", rgb_of(*image))) {
        std::fprintf(stderr, "%s: cannot write the files\n", stem.c_str());
        return 2;
      }
    }
    print_row(base_name(file), row, !peer_dir.empty());
    total.pixels += row.pixels;
    total.original += row.original;
    total.greedy += row.greedy;
    total.smallest += row.smallest;
    total.peer += row.peer;
    total.greedy_s += row.greedy_s;
    total.smallest_s += row.smallest_s;
  }
  print_row("total", total, !peer_dir.empty());
  return all_decode ? 0 : 1;
}
