// giflib's whole reading (DGifSlurp) of GIF bytes in memory, for the
// checks that decode with it; the file is closed when the reading goes.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace fixture {

class GiflibReading {
 public:
  explicit GiflibReading(const std::string& bytes) : source_{&bytes, 0} {
    int error = 0;
    gif_ = DGifOpen(&source_, read_memory, &error);
    if (gif_ == nullptr) {
      error_ = words(error, "giflib could not open it");
    } else if (DGifSlurp(gif_) != GIF_OK) {
      // giflib can fail without an error code (an image of width 0).
      error_ = words(gif_->Error, "giflib could not read it");
      close();
    }
  }
  ~GiflibReading() { close(); }
  GiflibReading(const GiflibReading&) = delete;
  GiflibReading& operator=(const GiflibReading&) = delete;

  // The file read whole, or null when giflib could not read it.
  GifFileType* gif() const { return gif_; }
  // Why it could not.
  const std::string& error() const { return error_; }

 private:
  struct Source {
    const std::string* bytes;
    std::size_t pos;
  };

  static int read_memory(GifFileType* gif, GifByteType* dst, int n) {
    auto* src = static_cast<Source*>(gif->UserData);
    const std::size_t k = std::min(src->bytes->size() - src->pos, static_cast<std::size_t>(n));
    std::memcpy(dst, src->bytes->data() + src->pos, k);
    src->pos += k;
    return static_cast<int>(k);
  }

  static std::string words(int error, const char* otherwise) {
    const char* why = GifErrorString(error);
    return why != nullptr ? why : otherwise;
  }

  void close() {
    if (gif_ == nullptr) return;
    int error = 0;
    DGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }

  Source source_;
  GifFileType* gif_ = nullptr;
  std::string error_;
};

}  // namespace fixture
