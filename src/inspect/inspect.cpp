#include "inspect/inspect.h"

#include <algorithm>
#include <utility>

#include "base/stop.h"
#include "gif/gif_format.h"
#include "gif/lzw_tracker.h"

namespace zoetrix {
namespace {

constexpr int kPlainTextLabel = 0x01;
constexpr int kCommentLabel = 0xFE;
constexpr int kApplicationLabel = 0xFF;

// What stands after the blocks between two images.
enum class Next { Image, Trailer, End, Stray };

// The colour of entry `index` in the table a frame is drawn with: its own,
// else the global one.
std::optional<std::array<std::uint8_t, 3>> colour_of(std::uint8_t index, const Image& image,
                                                     const Screen& screen) {
  const ColourTable& table =
      image.local_table.entries > 0 ? image.local_table : screen.global_table;
  if (index >= table.entries) return std::nullopt;
  const std::uint8_t* rgb = &table.rgb[3 * static_cast<std::size_t>(index)];
  return std::array<std::uint8_t, 3>{rgb[0], rgb[1], rgb[2]};
}

// Follows one input block by block, telling the sink what it holds and
// what is wrong.
class Inspector {
 public:
  Inspector(Reader& in, InspectionSink& sink) : in_(in), sink_(sink), name_(in.name()) {}

  void run() {
    std::optional<Message> fault;
    try {
      screen_ = read_screen(in_, nullptr);
    } catch (const Stop& stop) {
      fault = stop.message;
    }
    sink_.start(name_, screen_);
    if (fault) {
      problem(*fault);
    } else {
      read_blocks();
    }
    count_the_rest();
  }

 private:
  void read_blocks() {
    try {
      ImageExtensions pending;
      for (Next next = read_between(true, pending); next == Next::Image;
           next = read_between(false, pending)) {
        if (!read_frame(pending)) break;
        pending = {};
      }
    } catch (const Stop& stop) {
      problem(stop.message);
    }
  }

  void problem(Message message, std::optional<std::size_t> frame = std::nullopt) {
    message.subject = name_;
    message.frame = frame;
    sink_.problem(message);
  }

  void problem(MessageKind kind, std::optional<std::size_t> frame,
               std::initializer_list<std::int64_t> numbers) {
    Message message{kind};
    std::copy(numbers.begin(), numbers.end(), message.number.begin());
    problem(std::move(message), frame);
  }

  // Reads the blocks up to the next image separator (consumed) or what ends
  // the images. Before the first image, bytes that start no block are
  // passed over and a trailer with more after it is one of them, as the
  // merge does; after an image such a byte ends the frames.
  Next read_between(bool before_first, ImageExtensions& pending) {
    std::uint64_t strays = 0;
    std::uint64_t first_stray = 0;
    const auto ends = [&](Next next) {
      if (strays > 0) {
        problem(MessageKind::StrayBytesSkipped, std::nullopt,
                {static_cast<std::int64_t>(strays), static_cast<std::int64_t>(first_stray)});
      }
      return next;
    };
    for (;;) {
      const int c = in_.get();
      if (c == kImageSeparator) return ends(Next::Image);
      if (c < 0) return ends(cut_short(before_first));
      if (c == kTrailer && (!before_first || !in_.fill())) {
        trailer_ = true;
        if (before_first) problem(MessageKind::HoldsNoImage);
        return ends(Next::Trailer);
      }
      if (c == kExtensionIntroducer) {
        if (!read_extension_block(pending)) return ends(cut_short(before_first));
        continue;
      }
      if (!before_first) {
        problem(MessageKind::StrayBytesEndFrames, std::nullopt,
                {static_cast<std::int64_t>(in_.offset() - 1)});
        return Next::Stray;
      }
      if (strays++ == 0) first_stray = in_.offset() - 1;
    }
  }

  // The input ended between blocks: before any image the merge cannot use
  // it; after one, the trailer is missing.
  Next cut_short(bool before_first) {
    if (before_first) {
      problem(MessageKind::UnexpectedEnd);
    } else {
      problem(MessageKind::EndsWithoutTrailer, std::nullopt,
              {static_cast<std::int64_t>(in_.offset())});
    }
    return Next::End;
  }

  bool read_extension_block(ImageExtensions& pending) {
    const std::uint64_t at = in_.offset() - 1;
    std::string body;
    const std::optional<Extension> e = read_extension(in_, &body, kKeptText);
    if (!e) return false;
    note_extension(*e, pending);
    if (e->label == kGraphicControlLabel) return true;
    ExtensionInfo x{at, in_.offset() - at, e->label, {}, frames_, std::nullopt};
    if (e->label == kCommentLabel) x.text = std::move(body);
    if (e->label == kApplicationLabel) {
      x.text.assign(e->first.begin(),
                    e->first.begin() + std::min<std::size_t>(e->first_length, 11));
      ImageExtensions alone;
      note_extension(*e, alone);
      x.loop_count = alone.loop_count;
    }
    sink_.extension(x);
    return true;
  }

  // Reads one image from its descriptor through its data; false when
  // nothing after it can be read.
  bool read_frame(const ImageExtensions& pending) {
    const std::size_t index = frames_++;
    FrameInfo f;
    f.offset = in_.offset() - 1;
    f.control = pending.control;
    f.end = DataEnd::EndOfInput;
    const bool read = read_descriptor(f, index);
    if (read) {
      const std::uint64_t start = in_.offset();
      read_data(f, index);
      f.data_bytes = in_.offset() - start;
    }
    f.end_at = in_.offset();
    sink_.frame(f, index);
    return read && f.end != DataEnd::EndOfInput;
  }

  // The descriptor and colour table; false when the input ends in them.
  bool read_descriptor(FrameInfo& f, std::size_t index) {
    Image im;
    try {
      im = read_image(in_);
    } catch (const Stop& stop) {
      problem(stop.message, index);
      return false;
    }
    f.descriptor = im.descriptor;
    f.local_table = im.local_table.entries;
    if (f.control && f.control->transparent) {
      f.transparent_colour = colour_of(*f.control->transparent, im, *screen_);
    }
    const ScreenSize screen = screen_->size();
    if (im.left() + im.width() > screen.width || im.top() + im.height() > screen.height) {
      problem(MessageKind::FrameOutsideScreen, index,
              {im.width(), im.height(), im.left(), im.top(), screen.width, screen.height});
    }
    return true;
  }

  void read_data(FrameInfo& f, std::size_t index) {
    const int size = in_.get();
    if (size < 0) {
      problem(MessageKind::DataCutShort, index, {});
      return;
    }
    f.code_size = size;
    if (size > kMaxMinimumCodeSize) {
      problem(MessageKind::CodeSizeTooLarge, index, {size});
      f.end = pass_sub_blocks(0, index) ? DataEnd::NotRead : DataEnd::EndOfInput;
      return;
    }
    const LzwTracker::Ending ending =
        tracker_.follow(in_, size, std::uint64_t{f.width()} * f.height());
    note_codes(ending, size, f, index);
    using How = LzwTracker::Ending::How;
    switch (ending.how) {
      case How::EndCode:
        f.end = DataEnd::EndCode;
        note_pixels(ending, f, index);
        f.after_end_code_at = in_.offset();
        f.after_end_code = ending.left_in_block;
        f.cut_after_end_code = !pass_tail(ending.left_in_block, f.after_end_code);
        if (f.cut_after_end_code) problem(MessageKind::DataCutAfterEndCode, index, {});
        return;
      case How::Terminator:
        f.end = DataEnd::Terminator;
        note_pixels(ending, f, index);
        return;
      case How::EndOfInput:
        problem(MessageKind::DataCutShort, index, {});
        return;
      case How::ChainTooLong:
        problem(MessageKind::ChainTooLong, index, {ending.chain_count, ending.chain_link});
        f.end =
            pass_sub_blocks(ending.left_in_block, index) ? DataEnd::Corrupt : DataEnd::EndOfInput;
        return;
    }
  }

  void note_codes(const LzwTracker::Ending& ending, int size, FrameInfo& f, std::size_t index) {
    if (const auto& bad = ending.out_of_range) {
      problem(MessageKind::CodeOutOfRange, index,
              {bad->code, std::int64_t{1} << size, bad->widen_at, bad->width});
      f.out_of_range_at = in_.offset() - 1;
    }
    if (const auto& damage = ending.damage) {
      problem(MessageKind::DamagedCode, index,
              {static_cast<std::int64_t>(damage->offset), damage->code, damage->next_free});
      f.damaged_at = damage->offset;
    }
  }

  // What the pixels drawn say, as the merge says it; the input stands right
  // after the byte that ended the codes.
  void note_pixels(const LzwTracker::Ending& ending, FrameInfo& f, std::size_t index) {
    for (const Message& m : pixel_messages(ending, in_.offset() - 1, f.width(), f.height())) {
      if (m.kind == MessageKind::ImageCutShort) f.cut_short_at = m.number[0];
      if (m.kind == MessageKind::PixelsPastEnd) f.past_last_pixel_at = m.number[0];
      problem(m, index);
    }
    if (!ending.damage) f.pixels = ending.pixels;
  }

  // Passes `left` bytes of the current sub-block and the sub-blocks after
  // it through the terminator, adding their data bytes to `bytes`; false
  // when the input ends first.
  bool pass_tail(std::size_t left, std::uint64_t& bytes) {
    for (std::size_t n = left;;) {
      if (in_.skip(n) != n) return false;
      const int length = in_.get();
      if (length < 0) return false;
      if (length == 0) return true;
      n = static_cast<std::size_t>(length);
      bytes += n;
    }
  }

  // The same for data whose codes cannot be followed; the input's end is
  // damage of its own.
  bool pass_sub_blocks(std::size_t left, std::size_t index) {
    std::uint64_t ignored = 0;
    if (pass_tail(left, ignored)) return true;
    problem(MessageKind::DataCutShort, index, {});
    return false;
  }

  // Reads to the input's end, for its size and what follows the trailer.
  void count_the_rest() {
    const std::uint64_t end_of_blocks = in_.offset();
    // After a read that failed, what was read is all there is.
    if (in_.error() == 0) {
      try {
        constexpr std::size_t kStep = std::size_t{1} << 20;
        while (in_.skip(kStep) == kStep) {
        }
      } catch (const Stop& stop) {
        problem(stop.message);
      }
    }
    InputEnd end;
    end.size = in_.offset();
    end.frames = frames_;
    end.trailer = trailer_;
    if (trailer_) end.after_trailer = end.size - end_of_blocks;
    sink_.end(end);
  }

  Reader& in_;
  InspectionSink& sink_;
  const std::string name_;
  std::optional<Screen> screen_;
  std::size_t frames_ = 0;
  bool trailer_ = false;
  LzwTracker tracker_;
};

// Gathers what an inspection finds.
class Gathered final : public InspectionSink {
 public:
  void start(const std::string& name, const std::optional<Screen>& screen) override {
    info.name = name;
    info.screen = screen;
  }
  void extension(const ExtensionInfo& extension) override { info.extensions.push_back(extension); }
  void frame(const FrameInfo& frame, std::size_t) override { info.frames.push_back(frame); }
  void problem(const Message& problem) override { info.problems.push_back(problem); }
  void end(const InputEnd& end) override { info.end = end; }

  InputInfo info;
};

}  // namespace

bool is_damage(MessageKind kind) {
  return kind != MessageKind::FrameOutsideScreen && kind != MessageKind::DataEndsBeforeEndCode &&
         kind != MessageKind::PixelsPastEnd;
}

bool InputInfo::damaged() const {
  return std::any_of(problems.begin(), problems.end(),
                     [](const Message& m) { return is_damage(m.kind); });
}

std::optional<int> loop_count_obeyed(const std::vector<ExtensionInfo>& extensions) {
  const auto last = std::find_if(extensions.rbegin(), extensions.rend(),
                                 [](const ExtensionInfo& x) { return x.loop_count.has_value(); });
  return last != extensions.rend() ? last->loop_count : std::nullopt;
}

void inspect(Reader& in, InspectionSink& sink) {
  Inspector(in, sink).run();
}

InputInfo inspect(Reader& in) {
  Gathered gathered;
  inspect(in, gathered);
  return std::move(gathered.info);
}

void replay(const InputInfo& info, InspectionSink& sink) {
  sink.start(info.name, info.screen);
  // Each extension before the frame it stands before.
  auto x = info.extensions.begin();
  for (std::size_t i = 0; i <= info.frames.size(); ++i) {
    for (; x != info.extensions.end() && x->before_frame == i; ++x)
      sink.extension(*x);
    if (i < info.frames.size()) sink.frame(info.frames[i], i);
  }
  for (const Message& problem : info.problems)
    sink.problem(problem);
  sink.end(info.end);
}

const char* extension_name(int label) {
  switch (label) {
    case kCommentLabel:
      return "comment";
    case kApplicationLabel:
      return "application";
    case kPlainTextLabel:
      return "plain-text";
    default:
      return "unknown";
  }
}

}  // namespace zoetrix
