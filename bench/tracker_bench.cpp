// The image data copier alone, on GIF data in memory: no files, no system
// calls, so the figure is what the LZW code tracker and the reader/writer
// pair cost per byte of compressed data. Beside it, the same copier taking
// codes one at a time (the portable way, which CPUs without AVX2 use), a
// memcpy of the same bytes (the floor) and the whole merge of the file
// (headers included).
//
// Usage: zoetrix_tracker_bench [benchmark flags] [FILE.gif...]
// Without files it measures two images made here with the test fixture
// encoder: a 640x480 photo-like picture with noise in 256 colours and a
// 4000x4000 image of a single colour. With files it measures each file's
// first image instead.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/stop.h"
#include "fixtures/gif_fixture.h"
#include "gif/image_data.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/merge.h"

namespace {

struct Sample {
  std::string name;
  std::string gif;           // the whole file
  std::size_t data_at = 0;   // offset of the first image's minimum code size byte
  std::size_t data_end = 0;  // offset just past that image's block terminator
  unsigned width = 0;        // of that image
  unsigned height = 0;
};

// Deterministic noise for the photo-like picture.
std::uint32_t next_random(std::uint32_t& s) {
  s = s * 1664525U + 1013904223U;
  return s >> 8;
}

std::string photo_gif() {
  constexpr int kW = 640, kH = 480;
  std::vector<std::uint8_t> px = fixture::picture(kW, kH, 256, 3);
  std::uint32_t seed = 12345;
  for (std::uint8_t& p : px) {
    const int jitter = static_cast<int>(next_random(seed) % 9) - 4;
    p = static_cast<std::uint8_t>(std::clamp(p + jitter, 0, 255));
  }
  std::vector<fixture::Rgb> colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7)});
  }
  fixture::GifSpec desc;
  desc.width = kW;
  desc.height = kH;
  desc.global_table = fixture::palette(colours, 7);
  fixture::ImageSpec image;
  image.width = kW;
  image.height = kH;
  image.pixels = std::move(px);
  desc.images.push_back(std::move(image));
  return fixture::make_gif(desc);
}

std::string flat_gif() {
  constexpr int kSide = 4000;
  std::vector<fixture::Rgb> colours = {{51, 102, 204}};
  fixture::GifSpec desc;
  desc.width = kSide;
  desc.height = kSide;
  desc.global_table = fixture::palette(colours, 7);
  fixture::ImageSpec image;
  image.width = kSide;
  image.height = kSide;
  image.pixels.assign(static_cast<std::size_t>(kSide) * kSide, 0);
  desc.images.push_back(std::move(image));
  return fixture::make_gif(desc);
}

// Where the first image's data starts: after the screen, the global table,
// the extension blocks and the image descriptor with its local table; and
// the image's size.
std::size_t image_data_offset(const std::string& gif, unsigned& width, unsigned& height) {
  auto byte = [&](std::size_t i) {
    return i < gif.size() ? static_cast<std::uint8_t>(gif[i]) : std::uint8_t{0};
  };
  auto table = [](std::uint8_t packed) {
    return (packed & 0x80) ? 3 * (std::size_t{2} << (packed & 7)) : 0;
  };
  std::size_t at = 13 + table(byte(10));
  while (byte(at) == 0x21) {
    at += 2;
    while (byte(at) != 0)
      at += 1 + byte(at);
    ++at;
  }
  width = byte(at + 5) | byte(at + 6) << 8;
  height = byte(at + 7) | byte(at + 8) << 8;
  return at + 10 + table(byte(at + 9));
}

// Warnings, worded, one after another.
struct WordedWarnings final : zoetrix::WarningSink {
  std::string log;
  void warn(const zoetrix::Message& message) override { log += zoetrix::wording(message); }
};

// Finds where the first image's data starts and ends, and checks that the
// whole merge goes through cleanly.
bool locate(Sample& s) {
  try {
    WordedWarnings err;
    std::string scratch;
    zoetrix::Writer w(&scratch);
    zoetrix::Merger merger(w, err);
    zoetrix::Reader whole(std::string_view(s.gif), s.name);
    merger.add_file(whole, zoetrix::FrameSettings{});
    s.data_at = image_data_offset(s.gif, s.width, s.height);
    const std::string_view data = std::string_view(s.gif).substr(s.data_at);
    zoetrix::Reader in(data, s.name);
    zoetrix::LzwTracker tracker;
    zoetrix::copy_image_data(in, w, tracker, s.width, s.height, err);
    s.data_end = s.gif.size() - in.buffered();
    if (!err.log.empty()) {
      std::fprintf(stderr, "%s: %s", s.name.c_str(), err.log.c_str());
      return false;
    }
    return true;
  } catch (const zoetrix::Stop& stop) {
    std::fprintf(stderr, "%s: %s", s.name.c_str(), zoetrix::wording(stop.message).c_str());
    return false;
  }
}

void set_rate(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
  state.counters["compressed_bytes"] = static_cast<double>(bytes);
}

// The image data copier alone: the reader stands at the minimum code size
// byte.
void BM_Copier(benchmark::State& state, const Sample* s, zoetrix::LzwTracker::Unpacking unpacking) {
  const std::string_view data(s->gif.data() + s->data_at, s->data_end - s->data_at);
  zoetrix::LzwTracker tracker(unpacking);
  WordedWarnings err;
  std::string out;
  out.reserve(data.size() + 64);
  for (auto _ : state) {
    out.clear();
    zoetrix::Writer w(&out, std::size_t{1} << 17);
    zoetrix::Reader in(data, "x");
    zoetrix::copy_image_data(in, w, tracker, s->width, s->height, err);
    w.flush();
    benchmark::DoNotOptimize(out.data());
  }
  if (out != data) state.SkipWithError("the copier's output differs from its input");
  set_rate(state, data.size());
}

// The whole merge of the file as the first input: headers, control blocks
// and image data.
void BM_Merge(benchmark::State& state, const Sample* s) {
  std::string out;
  out.reserve(s->gif.size() + 64);
  for (auto _ : state) {
    WordedWarnings err;
    out.clear();
    zoetrix::Writer w(&out, std::size_t{1} << 17);
    zoetrix::Reader in(std::string_view(s->gif), "x");
    zoetrix::Merger merger(w, err);
    merger.add_file(in, zoetrix::FrameSettings{});
    w.flush();
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state, s->gif.size());
}

// The floor: the same image data bytes, copied with memcpy.
void BM_Memcpy(benchmark::State& state, const Sample* s) {
  const std::size_t n = s->data_end - s->data_at;
  std::unique_ptr<char[]> dst(new char[n]);
  for (auto _ : state) {
    std::memcpy(dst.get(), s->gif.data() + s->data_at, n);
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  set_rate(state, n);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::unique_ptr<Sample>> samples;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream f(argv[i], std::ios::binary);
      if (!f) {
        std::fprintf(stderr, "zoetrix_tracker_bench: can't open %s\n", argv[i]);
        return 1;
      }
      std::ostringstream bytes;
      bytes << f.rdbuf();
      std::string name = argv[i];
      // The file and its directory name it: corpora use the same file names.
      std::size_t slash = name.find_last_of('/');
      if (slash != std::string::npos && slash > 0) slash = name.find_last_of('/', slash - 1);
      if (slash != std::string::npos) name.erase(0, slash + 1);
      samples.push_back(std::make_unique<Sample>(Sample{name, bytes.str()}));
    }
  } else {
    samples.push_back(std::make_unique<Sample>(Sample{"photo640x480", photo_gif()}));
    samples.push_back(std::make_unique<Sample>(Sample{"flat4000x4000", flat_gif()}));
  }
  for (auto& s : samples) {
    if (!locate(*s)) return 1;
    benchmark::RegisterBenchmark(("Copier/" + s->name).c_str(), BM_Copier, s.get(),
                                 zoetrix::LzwTracker::Unpacking::Fastest);
    benchmark::RegisterBenchmark(("Portable/" + s->name).c_str(), BM_Copier, s.get(),
                                 zoetrix::LzwTracker::Unpacking::Portable);
    benchmark::RegisterBenchmark(("Memcpy/" + s->name).c_str(), BM_Memcpy, s.get());
    benchmark::RegisterBenchmark(("Merge/" + s->name).c_str(), BM_Merge, s.get());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
