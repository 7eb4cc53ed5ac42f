#include "gif/image_data.h"

#include <cstdint>
#include <utility>

#include "base/stop.h"

namespace zoetrix {
namespace {

// After the end code: the rest of the current sub-block, any further
// sub-blocks and the terminator, so the image keeps all its data. Returns the
// number of bytes the last sub-block announced but the input did not have,
// and sets `cut` when the input ended before the terminator.
std::size_t copy_tail(Reader& in, std::size_t left_in_block, bool& cut) {
  std::size_t rest = left_in_block;
  for (;;) {
    const std::size_t got = in.skip(rest);
    if (got < rest) {
      cut = true;
      return rest - got;
    }
    const int length = in.get();
    if (length <= 0) {
      cut = length < 0;
      return 0;
    }
    rest = static_cast<std::size_t>(length);
  }
}

int read_minimum_code_size(Reader& in) {
  const int size = in.get();
  if (size < 0) stop_run(MessageKind::DataCutShort);
  if (size > kMaxMinimumCodeSize) {
    Message message{MessageKind::CodeSizeTooLarge};
    message.number[0] = size;
    stop_run(std::move(message));
  }
  return size;
}

void stop_on(const LzwTracker::Ending& ending) {
  using How = LzwTracker::Ending::How;
  if (ending.how == How::EndOfInput) stop_run(MessageKind::DataCutShort);
  if (ending.how == How::ChainTooLong) {
    Message message{MessageKind::ChainTooLong};
    message.number = {ending.chain_count, ending.chain_link};
    stop_run(std::move(message));
  }
}

// What was wrong with codes the copy went on past.
void warn_of_codes(const LzwTracker::Ending& ending, std::uint32_t clear_code,
                   WarningSink& warnings) {
  if (const auto& bad = ending.out_of_range) {
    Message message{MessageKind::CodeOutOfRange};
    message.number = {bad->code, clear_code, bad->widen_at, bad->width};
    warnings.warn(message);
  }
  if (const auto& damage = ending.damage) {
    Message message{MessageKind::DamagedCode};
    message.number = {static_cast<std::int64_t>(damage->offset), damage->code, damage->next_free};
    warnings.warn(message);
  }
}

}  // namespace

void copy_image_data(Reader& in, Writer& out, LzwTracker& tracker, unsigned width, unsigned height,
                     WarningSink& warnings, const LzwTracker::Tracing* tracing) {
  const int minimum_code_size = read_minimum_code_size(in);
  out.put(minimum_code_size);

  // Every byte read from here on goes to the output as it is.
  LzwTracker::Ending ending;
  std::uint64_t ended_at = 0;
  bool cut = false;
  std::size_t missing = 0;
  in.tee_begin(out);
  try {
    ending = tracker.follow(in, minimum_code_size, std::uint64_t{width} * height, tracing);
    ended_at = in.offset() - 1;
    if (ending.how == LzwTracker::Ending::How::EndCode) {
      missing = copy_tail(in, ending.left_in_block, cut);
    }
  } catch (...) {
    in.tee_end();
    throw;
  }
  in.tee_end();

  warn_of_codes(ending, std::uint32_t{1} << minimum_code_size, warnings);
  stop_on(ending);
  for (const Message& message : pixel_messages(ending, ended_at, width, height))
    warnings.warn(message);
  if (cut) {
    for (; missing > 0; --missing)
      out.put(0);
    out.put(0);
    warnings.warn({MessageKind::DataCutAfterEndCode});
  }
}

}  // namespace zoetrix
