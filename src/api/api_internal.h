// What the C interface's own files share, and what the JavaScript package's
// bindings (wasm/bindings.cpp) ask of it beyond zoetrix.h: the words of its
// messages in the package's or the page's terms, and an inspection that
// makes no report.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/message.h"
#include "io/reader.h"
#include "zoetrix.h"

namespace zoetrix::api {

// The kind of the C interface a message is.
zoetrix_kind kind_of(MessageKind kind);

// The caller's read function as a reader's source.
class CallbackSource final : public ByteSource {
 public:
  CallbackSource(zoetrix_read_fn function, void* context) : read_(function), context_(context) {}
  std::ptrdiff_t read(std::uint8_t* buf, std::size_t n) override {
    const long got = read_(context_, buf, n);
    if (got >= 0) return got;
    errno = EIO;
    return -1;
  }
  std::string why_failed(int) const override { return "the read function failed"; }

 private:
  zoetrix_read_fn read_;
  void* context_;
};

// Words the merge's messages for `audience` (the library's by default);
// before the first input is added.
zoetrix_kind set_audience(zoetrix_merge* merge, Audience audience);

// Makes room for an output of `bytes` in a merge that keeps its output, so
// that it does not grow step by step; where memory is short, it grows as
// it needs.
zoetrix_kind reserve_output(zoetrix_merge* merge, std::size_t bytes);

// What zoetrix_inspect_memory gives, its problems worded for `audience`,
// without the text and JSON reports; NULL when out of memory.
zoetrix_info* inspect_without_reports(const void* data, std::size_t size, const char* name,
                                      Audience audience);

// The facts of a frame that frame_values gives: every zoetrix_frame_field.
inline constexpr int kFrameFields = ZOETRIX_FRAME_PAST_LAST_PIXEL_AT + 1;

// Every field of frames `first` to `first + count - 1` of `info`, one
// after the other, a frame's in the order of zoetrix_frame_field; returns
// how many frames there were.
std::size_t frame_values(const zoetrix_info* info, std::size_t first, std::size_t count,
                         double* out);

// The JSON object of the report on one input, as --info=json has it in its
// "files" array, with its "frames" left empty.
std::string json_without_frames(zoetrix_info* info);

}  // namespace zoetrix::api
