/*
 * Reads frame selections such as "3", "2-", "5-1" or "3--2" into a Selection and turns one into
 * frame numbers among an input's images. parse_selection checks only the text. resolve applies it
 * to an image count, counting negative ends back from the last frame. picked_frames ends the run
 * on an unreadable input or a selection that reaches past its frames. played_back builds the
 * backward order a bounce plays, and selection_text names a list of frames for messages.
 */
#include "merge/selection.h"

#include <algorithm>

#include "base/format.h"
#include "base/stop.h"

namespace zoetrix {
namespace {

// A frame number at the front of `text`, with its sign; moves `text` past
// it. Nothing when there are no digits, or too many to be a frame.
std::optional<std::int64_t> take_end(std::string_view& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t start = negative ? 1 : 0;
  std::size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9')
    ++end;
  // At most nine digits keep the value below 10^9, so the loop below cannot overflow.
  if (end == start || end - start > 9) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = start; i < end; ++i)
    value = value * 10 + (text[i] - '0');
  text.remove_prefix(end);
  if (negative && value == 0) return std::nullopt;  // -0 counts from neither end
  return negative ? -value : value;
}

// The frame an end names among `count`, or nothing beyond them.
std::optional<std::size_t> frame_of(std::int64_t end, std::size_t count) {
  const auto n = static_cast<std::int64_t>(count);
  // With 10 frames, -1 names frame 9 and -10 frame 0; -11 and 10 are beyond.
  const std::int64_t frame = end < 0 ? n + end : end;
  if (frame < 0 || frame >= n) return std::nullopt;
  return static_cast<std::size_t>(frame);
}

}  // namespace

std::optional<Selection> parse_selection(std::string_view text) {
  Selection s;
  const std::optional<std::int64_t> first = take_end(text);
  if (!first) return std::nullopt;
  s.first = *first;
  if (text.empty()) return s;
  // Only a dash may follow the first end; "3-" with nothing after it runs through the last frame.
  if (text[0] != '-') return std::nullopt;
  text.remove_prefix(1);
  if (text.empty()) {
    s.through_last = true;
    return s;
  }
  // The second end may be negative too: "3--2" runs from frame 3 to the one before the last.
  s.last = take_end(text);
  if (!s.last || !text.empty()) return std::nullopt;
  return s;
}

std::optional<std::vector<std::size_t>> resolve(const Selection& selection, std::size_t count) {
  const std::optional<std::size_t> first = frame_of(selection.first, count);
  std::optional<std::size_t> last = first;
  // With no images there is no last frame, so "0-" fails like any other end.
  if (selection.through_last) last = count > 0 ? std::optional(count - 1) : std::nullopt;
  if (selection.last) last = frame_of(*selection.last, count);
  if (!first || !last) return std::nullopt;
  std::vector<std::size_t> frames;
  // A last end before the first gives a falling run: "5-2" gives 5, 4, 3, 2. Stopping on equality
  // means f never steps past either end.
  const int step = *last >= *first ? 1 : -1;
  for (std::size_t f = *first;; f += static_cast<std::size_t>(step)) {
    frames.push_back(f);
    if (f == *last) break;
  }
  return frames;
}

std::vector<std::size_t> picked_frames(const std::optional<Selection>& selection,
                                       const std::string& text, const std::string& name,
                                       std::size_t images, const std::optional<Message>& fault) {
  // An input where no image separator was reached and the look-ahead met damage stops with that
  // damage, named after the input.
  if (images == 0 && fault) {
    Message unread = *fault;
    unread.subject = name;
    stop_run(std::move(unread));
  }
  if (!selection) {
    std::vector<std::size_t> every(images);
    for (std::size_t i = 0; i < images; ++i)
      every[i] = i;
    return every;
  }
  std::optional<std::vector<std::size_t>> frames = resolve(*selection, images);
  if (!frames) {
    Message beyond{MessageKind::SelectionOutOfRange, name};
    beyond.detail = text;
    beyond.number[0] = static_cast<std::int64_t>(images);
    stop_run(std::move(beyond));
  }
  return std::move(*frames);
}

std::vector<Pick> played_back(const std::vector<Pick>& forward) {
  // The first frame of the first non-empty pick and the last of the last are dropped, so the
  // turning points are not shown twice: {0,1,2,3} plays back 2, 1, and {0,1} plays back nothing.
  std::vector<Pick> back(forward.rbegin(), forward.rend());
  for (Pick& pick : back)
    std::reverse(pick.frames.begin(), pick.frames.end());
  const auto first_with_frames =
      std::find_if(back.begin(), back.end(), [](const Pick& p) { return !p.frames.empty(); });
  if (first_with_frames != back.end())
    first_with_frames->frames.erase(first_with_frames->frames.begin());
  const auto last_with_frames =
      std::find_if(back.rbegin(), back.rend(), [](const Pick& p) { return !p.frames.empty(); });
  if (last_with_frames != back.rend()) last_with_frames->frames.pop_back();
  std::erase_if(back, [](const Pick& p) { return p.frames.empty(); });
  return back;
}

std::string selection_text(const std::vector<std::size_t>& frames) {
  if (frames.empty()) return {};
  // Only the ends are shown, so a falling run reads "#5-2".
  if (frames.size() == 1) return format("#%zu", frames.front());
  return format("#%zu-%zu", frames.front(), frames.back());
}

}  // namespace zoetrix
