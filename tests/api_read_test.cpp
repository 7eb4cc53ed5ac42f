// The library with a read function that fails part way: the failure is an
// error wherever it comes, never the end of the input, and a read function
// is not called again after it failed or came to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/api_merge.h"
#include "support/read_faults.h"
#include "support/worked_example.h"
#include "zoetrix.h"

namespace {

using fixture::Bytes;

// The bytes of an input in pieces of at most 7 bytes, up to `stop`, where
// the read function fails (or, with `ends`, comes to the end); the calls
// made after that are counted.
struct Source {
  const Bytes* bytes;
  std::size_t stop;
  bool ends = false;
  std::size_t at = 0;
  bool over = false;
  int calls_after = 0;
};

long read_piece(void* context, unsigned char* buffer, size_t capacity) {
  auto* s = static_cast<Source*>(context);
  if (s->over) ++s->calls_after;
  if (s->at == s->stop) {
    s->over = true;
    return s->ends ? 0 : -1;
  }
  const std::size_t n = std::min({capacity, std::size_t{7}, s->stop - s->at});
  std::memcpy(buffer, s->bytes->data() + s->at, n);
  s->at += n;
  return static_cast<long>(n);
}

// a.gif from memory, then the clip through `source`, every frame merged:
// with a loop count given the clip is merged as it is read, without one it
// is held until finish to look for the loop count.
fixture::ApiResult merge_clip(Source& source, bool held) {
  zoetrix_options options;
  zoetrix_options_init(&options);
  options.all_frames = 1;
  if (!held) options.loop_count = 0;
  zoetrix_merge* m = zoetrix_merge_create(&options, nullptr, nullptr);
  const Bytes a = fixture::kA;
  zoetrix_kind kind = zoetrix_merge_add_memory(m, a.data(), a.size(), "a.gif", nullptr);
  if (kind == ZOETRIX_OK) kind = zoetrix_merge_add_reader(m, read_piece, &source, "clip", nullptr);
  return fixture::finish_merge(m, kind);
}

TEST(ApiRead, AFailedReadEndsTheMergeWhereverItComes) {
  const fixture::FaultyAnimation clip = fixture::faulty_animation();
  for (const bool held : {false, true}) {
    for (const fixture::ReadFault& fault : clip.faults) {
      SCOPED_TRACE(std::string(fault.name) + (held ? ", held" : ", merged as read"));
      Source source{&clip.bytes, fault.offset};
      const fixture::ApiResult r = merge_clip(source, held);
      EXPECT_EQ(r.kind, ZOETRIX_ERROR_CANNOT_OPEN_INPUT);
      EXPECT_EQ(r.message, "Can't read clip: the read function failed\n");
      EXPECT_EQ(r.error_input, 1);
      EXPECT_EQ(source.calls_after, 0);
    }
  }
}

// An input that ends early is damage or a warning, not a failed read, and
// the read function is not asked for more after its end.
TEST(ApiRead, NoReadAfterTheEnd) {
  const fixture::FaultyAnimation clip = fixture::faulty_animation();
  for (const bool held : {false, true}) {
    for (const std::size_t end : {clip.faults[2].offset, clip.bytes.size()}) {
      SCOPED_TRACE(std::to_string(end) + (held ? ", held" : ", merged as read"));
      Source source{&clip.bytes, end, true};
      const fixture::ApiResult r = merge_clip(source, held);
      EXPECT_NE(r.kind, ZOETRIX_ERROR_CANNOT_OPEN_INPUT) << r.message;
      EXPECT_EQ(source.calls_after, 0);
    }
  }
}

// Inspection notes the failed read as the last problem, and the input as
// damaged.
TEST(ApiRead, InspectionNotesTheFailedRead) {
  const fixture::FaultyAnimation clip = fixture::faulty_animation();
  for (const fixture::ReadFault& fault : clip.faults) {
    SCOPED_TRACE(fault.name);
    Source source{&clip.bytes, fault.offset};
    zoetrix_info* info = zoetrix_inspect_reader(read_piece, &source, "clip");
    ASSERT_NE(info, nullptr);
    const std::size_t problems = zoetrix_info_problem_count(info);
    ASSERT_GE(problems, 1u);
    zoetrix_kind kind = ZOETRIX_OK;
    EXPECT_STREQ(zoetrix_info_problem(info, problems - 1, &kind, nullptr),
                 "Can't read clip: the read function failed\n");
    EXPECT_EQ(kind, ZOETRIX_ERROR_CANNOT_OPEN_INPUT);
    EXPECT_EQ(zoetrix_info_damaged(info), 1);
    EXPECT_EQ(source.calls_after, 0);
    zoetrix_info_free(info);
  }
}

}  // namespace
