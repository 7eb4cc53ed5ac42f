// The C interface's inspection: what --info says of one input, as its
// reports, and frame by frame and problem by problem.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api_internal.h"
#include "base/message.h"
#include "inspect/info_report.h"
#include "inspect/inspect.h"
#include "io/input_file.h"
#include "io/reader.h"
#include "zoetrix.h"

// The handle that zoetrix_inspect_memory and zoetrix_inspect_reader return and zoetrix_info_free
// deletes. Every string the getters below hand out points into it, so those pointers live only as
// long as the handle. json and text stay empty when it is made without reports, and words holds
// one entry per problem, at the same index as info.problems.
struct zoetrix_info {
  zoetrix::InputInfo info;
  std::string json;
  std::string text;
  std::vector<std::string> words;  // of each problem
  zoetrix::Audience audience = zoetrix::Audience::Library;
};

namespace {

using zoetrix::Audience;
using zoetrix::FrameInfo;
using zoetrix::Message;

// The reports and the words are made from info before it is moved into the handle, because the
// moved-from value may no longer hold them. release hands ownership to the C caller.
zoetrix_info* reported(zoetrix::InputInfo info, Audience audience, bool with_reports) {
  auto report = std::make_unique<zoetrix_info>();
  report->audience = audience;
  if (with_reports) {
    report->json = zoetrix::info_json_document(info, audience);
    report->text = zoetrix::info_text(info, audience);
  }
  for (const Message& problem : info.problems)
    report->words.push_back(zoetrix::wording(problem, audience));
  report->info = std::move(info);
  return report.release();
}

// A null data pointer is read as an empty input whatever size is given: NULL with size 10 gives an
// empty view. Only running out of memory is caught, and it yields NULL.
zoetrix_info* inspected(const void* data, std::size_t size, const char* name, Audience audience,
                        bool with_reports) {
  try {
    const std::string_view bytes(static_cast<const char*>(data), data != nullptr ? size : 0);
    zoetrix::Reader in(bytes, name != nullptr ? name : "input");
    return reported(zoetrix::inspect(in), audience, with_reports);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Packs the colour with its first byte highest: {0x12, 0x34, 0x56} gives 0x123456. An absent
// colour gives -1, which no packed colour can equal.
long long colour_value(const std::optional<std::array<std::uint8_t, 3>>& rgb) {
  if (!rgb) return -1;
  return static_cast<long long>((*rgb)[0]) << 16 | static_cast<long long>((*rgb)[1]) << 8 |
         (*rgb)[2];
}

// -1 stands for an absent value here, as in every optional field of a frame.
long long or_none(const std::optional<std::uint64_t>& value) {
  return value ? static_cast<long long>(*value) : -1;
}

long long data_end(zoetrix::DataEnd end) {
  switch (end) {
    case zoetrix::DataEnd::EndCode:
      return ZOETRIX_DATA_END_CODE;
    case zoetrix::DataEnd::Terminator:
      return ZOETRIX_DATA_END_TERMINATOR;
    case zoetrix::DataEnd::EndOfInput:
      return ZOETRIX_DATA_END_OF_INPUT;
    case zoetrix::DataEnd::Corrupt:
      return ZOETRIX_DATA_END_CORRUPT;
    case zoetrix::DataEnd::NotRead:
      return ZOETRIX_DATA_END_NOT_READ;
  }
  // Reached only for a value outside the enumeration's five cases.
  return -1;
}

// Field `field` of the frame `f`, as zoetrix_info_frame_value gives it.
std::optional<long long> field_of(const FrameInfo& f, int field) {
  // The result is nullopt only for a field number that no case names; every known field gives a
  // number, with -1 for "none". Fields taken from the frame's control block give -1 when the frame
  // has no such block.
  const std::optional<zoetrix::FrameControl>& c = f.control;
  const auto u = [](std::uint64_t v) { return static_cast<long long>(v); };
  switch (field) {
    case ZOETRIX_FRAME_OFFSET:
      return u(f.offset);
    case ZOETRIX_FRAME_LEFT:
      return f.left();
    case ZOETRIX_FRAME_TOP:
      return f.top();
    case ZOETRIX_FRAME_WIDTH:
      return f.width();
    case ZOETRIX_FRAME_HEIGHT:
      return f.height();
    case ZOETRIX_FRAME_DELAY:
      return c ? c->delay : -1;
    case ZOETRIX_FRAME_DISPOSAL:
      return c ? c->disposal : -1;
    case ZOETRIX_FRAME_TRANSPARENT:
      // -1 both when there is no control block and when the block names no transparent index.
      return c && c->transparent ? *c->transparent : -1;
    case ZOETRIX_FRAME_TRANSPARENT_COLOUR:
      return colour_value(f.transparent_colour);
    case ZOETRIX_FRAME_LOCAL_TABLE:
      return f.local_table;
    case ZOETRIX_FRAME_INTERLACED:
      return f.interlaced() ? 1 : 0;
    case ZOETRIX_FRAME_CODE_SIZE:
      return f.code_size;
    case ZOETRIX_FRAME_COMPRESSED_BYTES:
      return u(f.data_bytes);
    case ZOETRIX_FRAME_COMPLETE:
      return f.complete() ? 1 : 0;
    case ZOETRIX_FRAME_DATA_END:
      return data_end(f.end);
    case ZOETRIX_FRAME_DATA_END_AT:
      return u(f.end_at);
    case ZOETRIX_FRAME_BYTES_AFTER_END_CODE:
      return u(f.after_end_code);
    case ZOETRIX_FRAME_BYTES_AFTER_END_CODE_AT:
      // The position of the bytes after the end code means something only when such bytes exist;
      // otherwise it is -1.
      return f.after_end_code > 0 ? u(f.after_end_code_at) : -1;
    case ZOETRIX_FRAME_CUT_AFTER_END_CODE:
      return f.cut_after_end_code ? 1 : 0;
    case ZOETRIX_FRAME_CODE_BEYOND_TABLE_AT:
      return or_none(f.out_of_range_at);
    case ZOETRIX_FRAME_DAMAGED_CODE_AT:
      return or_none(f.damaged_at);
    case ZOETRIX_FRAME_PIXELS:
      return or_none(f.pixels);
    case ZOETRIX_FRAME_CUT_SHORT_AT:
      return or_none(f.cut_short_at);
    case ZOETRIX_FRAME_PAST_LAST_PIXEL_AT:
      return or_none(f.past_last_pixel_at);
  }
  return std::nullopt;
}

}  // namespace

namespace zoetrix::api {

zoetrix_info* inspect_without_reports(const void* data, std::size_t size, const char* name,
                                      Audience audience) {
  return inspected(data, size, name, audience, false);
}

// out needs room for count * kFrameFields doubles.
std::size_t frame_values(const zoetrix_info* info, std::size_t first, std::size_t count,
                         double* out) {
  const std::vector<FrameInfo>& frames = info->info.frames;
  // Clips the range to the frames there are. With 5 frames, first 3 and count 10, end is 5, so 2
  // frames and 2 * kFrameFields values are written and 2 is returned. A first at or past the count
  // gives end == first, so nothing is written and 0 is returned.
  const std::size_t end = first < frames.size() ? std::min(frames.size(), first + count) : first;
  for (std::size_t i = first; i < end; ++i) {
    for (int field = 0; field < kFrameFields; ++field)
      *out++ = static_cast<double>(field_of(frames[i], field).value_or(-1));
  }
  return end - first;
}

std::string json_without_frames(zoetrix_info* info) {
  std::vector<FrameInfo> frames;
  // The frames are swapped out so that info_json writes an empty "frames", then swapped back,
  // leaving the handle as it was; this is why info is not const.
  frames.swap(info->info.frames);
  std::string json = info_json(info->info, info->audience);
  frames.swap(info->info.frames);
  return json;
}

}  // namespace zoetrix::api

extern "C" {

zoetrix_info* zoetrix_inspect_memory(const void* data, size_t size, const char* name) {
  return inspected(data, size, name, Audience::Library, true);
}

zoetrix_info* zoetrix_inspect_reader(zoetrix_read_fn read, void* context, const char* name) {
  try {
    const std::string shown = name != nullptr ? name : "input";
    // With no read function, the input is inspected as empty through the memory path, under the
    // caller's name.
    if (read == nullptr) return zoetrix_inspect_memory(nullptr, 0, name);
    zoetrix::api::CallbackSource source(read, context);
    std::vector<std::uint8_t> buffer(zoetrix::kInputBufferSize);
    // The reader pulls from the callback through a buffer of kInputBufferSize bytes owned by this
    // call.
    zoetrix::Reader in(source, shown, buffer.data(), buffer.size());
    return reported(zoetrix::inspect(in), Audience::Library, true);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const char* zoetrix_info_json(const zoetrix_info* info) {
  // A null handle gives an empty string, never NULL.
  return info != nullptr ? info->json.c_str() : "";
}

const char* zoetrix_info_text(const zoetrix_info* info) {
  return info != nullptr ? info->text.c_str() : "";
}

int zoetrix_info_damaged(const zoetrix_info* info) {
  return info != nullptr && info->info.damaged() ? 1 : 0;
}

size_t zoetrix_info_frame_count(const zoetrix_info* info) {
  return info != nullptr ? info->info.frames.size() : 0;
}

zoetrix_kind zoetrix_info_frame_value(const zoetrix_info* info, size_t index, int field,
                                      long long* value) {
  // On any of these errors, *value is left untouched.
  if (info == nullptr || value == nullptr || index >= info->info.frames.size()) {
    return ZOETRIX_ERROR_INVALID_ARGUMENT;
  }
  const std::optional<long long> v = field_of(info->info.frames[index], field);
  // An unknown field number is refused in the same way as a bad index.
  if (!v) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  *value = *v;
  return ZOETRIX_OK;
}

zoetrix_kind zoetrix_info_frame(const zoetrix_info* info, size_t index, zoetrix_frame_info* frame) {
  if (info == nullptr || frame == nullptr || index >= info->info.frames.size()) {
    return ZOETRIX_ERROR_INVALID_ARGUMENT;
  }
  const FrameInfo& f = info->info.frames[index];
  // get is called only with fields that field_of knows, so the optional it dereferences always
  // holds a value.
  const auto get = [&](int field) { return *field_of(f, field); };
  *frame = zoetrix_frame_info{};
  frame->offset = static_cast<unsigned long long>(get(ZOETRIX_FRAME_OFFSET));
  frame->left = f.left();
  frame->top = f.top();
  frame->width = f.width();
  frame->height = f.height();
  frame->delay = static_cast<int>(get(ZOETRIX_FRAME_DELAY));
  frame->disposal = static_cast<int>(get(ZOETRIX_FRAME_DISPOSAL));
  frame->transparent = static_cast<int>(get(ZOETRIX_FRAME_TRANSPARENT));
  frame->transparent_colour = static_cast<long>(get(ZOETRIX_FRAME_TRANSPARENT_COLOUR));
  frame->local_table = f.local_table;
  frame->interlaced = f.interlaced() ? 1 : 0;
  frame->code_size = f.code_size;
  frame->compressed_bytes = f.data_bytes;
  frame->complete = f.complete() ? 1 : 0;
  return ZOETRIX_OK;
}

size_t zoetrix_info_problem_count(const zoetrix_info* info) {
  return info != nullptr ? info->info.problems.size() : 0;
}

const char* zoetrix_info_problem(const zoetrix_info* info, size_t index, zoetrix_kind* kind,
                                 long* frame) {
  if (info == nullptr || index >= info->info.problems.size()) return nullptr;
  const Message& problem = info->info.problems[index];
  if (kind != nullptr) *kind = zoetrix::api::kind_of(problem.kind);
  // -1 when the problem is about no particular frame.
  if (frame != nullptr) *frame = problem.frame ? static_cast<long>(*problem.frame) : -1;
  // The words were made once, when the handle was built, in the audience it was made for.
  return info->words[index].c_str();
}

void zoetrix_info_free(zoetrix_info* info) {
  delete info;
}

}  // extern "C"
