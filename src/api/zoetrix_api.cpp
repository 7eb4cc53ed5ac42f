// The library's C interface over the merge: the same path the command line
// takes, with the caller's callbacks for the output, the inputs and the
// warnings, and every failure turned into a kind and its words.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/api_internal.h"
#include "base/format.h"
#include "base/message.h"
#include "base/stop.h"
#include "base/version.h"
#include "engine/optimize.h"
#include "engine/unoptimize.h"
#include "io/input_file.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/frame_settings.h"
#include "merge/merge.h"
#include "merge/selection.h"
#include "zoetrix.h"

namespace zoetrix::api {

zoetrix_kind kind_of(MessageKind kind) {
  switch (kind) {
    case MessageKind::CannotOpenInput:
    case MessageKind::CannotRead:
      return ZOETRIX_ERROR_CANNOT_OPEN_INPUT;
    case MessageKind::NotAGif:
      return ZOETRIX_ERROR_NOT_A_GIF;
    case MessageKind::UnexpectedEnd:
    case MessageKind::EmptyInput:
      return ZOETRIX_ERROR_UNEXPECTED_END;
    case MessageKind::HoldsNoImage:
      return ZOETRIX_ERROR_HOLDS_NO_IMAGE;
    case MessageKind::DataCutShort:
      return ZOETRIX_ERROR_DATA_CUT_SHORT;
    case MessageKind::CodeSizeTooLarge:
      return ZOETRIX_ERROR_CODE_SIZE_TOO_LARGE;
    case MessageKind::ChainTooLong:
      return ZOETRIX_ERROR_CHAIN_TOO_LONG;
    case MessageKind::CannotWrite:
    case MessageKind::WriteFunctionFailed:
      return ZOETRIX_ERROR_CANNOT_WRITE;
    case MessageKind::NothingToMerge:
      return ZOETRIX_ERROR_NOTHING_TO_MERGE;
    case MessageKind::BadSelection:
      return ZOETRIX_ERROR_BAD_SELECTION;
    case MessageKind::SelectionOutOfRange:
      return ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE;
    case MessageKind::OutOfMemory:
      return ZOETRIX_ERROR_OUT_OF_MEMORY;
    case MessageKind::MergeEnded:
      return ZOETRIX_ERROR_MERGE_ENDED;
    case MessageKind::TransparentWithoutTable:
      return ZOETRIX_WARNING_TRANSPARENT_WITHOUT_TABLE;
    case MessageKind::TransparentInexact:
      return ZOETRIX_WARNING_TRANSPARENT_INEXACT;
    case MessageKind::CodeOutOfRange:
      return ZOETRIX_WARNING_CODE_OUT_OF_RANGE;
    case MessageKind::DamagedCode:
      return ZOETRIX_WARNING_DAMAGED_CODE;
    case MessageKind::DataEndsBeforeEndCode:
      return ZOETRIX_WARNING_DATA_ENDS_BEFORE_END_CODE;
    case MessageKind::DataCutAfterEndCode:
      return ZOETRIX_WARNING_DATA_CUT_AFTER_END_CODE;
    case MessageKind::MoreThanOneImage:
      return ZOETRIX_WARNING_MORE_THAN_ONE_IMAGE;
    case MessageKind::FrameOutsideScreen:
      return ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN;
    case MessageKind::StrayBytesSkipped:
      return ZOETRIX_WARNING_STRAY_BYTES_SKIPPED;
    case MessageKind::StrayBytesEndFrames:
      return ZOETRIX_WARNING_STRAY_BYTES_END_FRAMES;
    case MessageKind::ReorderedFrameDepends:
      return ZOETRIX_WARNING_REORDERED_FRAME_DEPENDS;
    case MessageKind::DelayRounded:
      return ZOETRIX_WARNING_DELAY_ROUNDED;
    case MessageKind::DelayTooLong:
      return ZOETRIX_WARNING_DELAY_TOO_LONG;
    case MessageKind::EndsWithoutTrailer:
      return ZOETRIX_WARNING_ENDS_WITHOUT_TRAILER;
    case MessageKind::ImageCutShort:
      return ZOETRIX_WARNING_IMAGE_CUT_SHORT;
    case MessageKind::PixelsPastEnd:
      return ZOETRIX_WARNING_PIXELS_PAST_END;
    case MessageKind::SmallDelay:
      return ZOETRIX_WARNING_SMALL_DELAY;
    case MessageKind::DelayRaised:
      return ZOETRIX_WARNING_DELAY_RAISED;
    case MessageKind::TooLargeToUnoptimize:
      return ZOETRIX_ERROR_TOO_LARGE_TO_UNOPTIMIZE;
    case MessageKind::TooManyColoursToUnoptimize:
      return ZOETRIX_WARNING_TOO_MANY_COLOURS_TO_UNOPTIMIZE;
    default:
      // The caller's own errors, and the command line's kinds (options,
      // files, terminals), which cannot come from a merge; should one, it
      // is still an error.
      return ZOETRIX_ERROR_INVALID_ARGUMENT;
  }
}

}  // namespace zoetrix::api

namespace {

using zoetrix::Audience;
using zoetrix::Message;
using zoetrix::MessageKind;
using zoetrix::api::kind_of;

// The caller's write function as a writer's sink; what it returned when it
// refused bytes is kept for the message.
class CallbackSink final : public zoetrix::ByteSink {
 public:
  CallbackSink(zoetrix_write_fn function, void* context) : write_(function), context_(context) {}
  bool take(const std::uint8_t* data, std::size_t size) override {
    refused_with_ = write_(context_, data, size);
    return refused_with_ == 0;
  }
  int refused_with() const { return refused_with_; }

 private:
  zoetrix_write_fn write_;
  void* context_;
  int refused_with_ = 0;
};

// The output kept in the merge, in memory of the C library's allocator so
// that the caller can take it over and free it with zoetrix_free.
class KeptOutput final : public zoetrix::ByteSink {
 public:
  KeptOutput() = default;
  KeptOutput(const KeptOutput&) = delete;
  KeptOutput& operator=(const KeptOutput&) = delete;
  ~KeptOutput() override { std::free(data_); }

  bool take(const std::uint8_t* data, std::size_t size) override {
    reserve(size_ + size);
    std::memcpy(data_ + size_, data, size);
    size_ += size;
    return true;
  }

  // Room for `needed` bytes in all, made at least twice as large as before
  // when it grows, so that many small writes never wait for it.
  void reserve(std::size_t needed) {
    if (needed <= capacity_) return;
    const std::size_t capacity = std::max(needed, 2 * capacity_);
    auto* grown = static_cast<unsigned char*>(std::realloc(data_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
  }

  // Hands the bytes over; the output starts again empty.
  unsigned char* release(std::size_t* size) {
    unsigned char* taken = size_ > 0 ? data_ : nullptr;
    if (size != nullptr) *size = size_;
    if (taken == nullptr) std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return taken;
  }

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct KeptWarning {
  zoetrix_kind kind;
  std::string words;
  int input;
};

// Warnings on their way to the caller, with the input they are about.
class ApiWarnings final : public zoetrix::WarningSink {
 public:
  ApiWarnings(zoetrix_warning_fn callback, void* context)
      : callback_(callback), context_(context) {}
  void set_input(int input) { input_ = input; }
  void warn(const Message& message) override {
    const std::string words = zoetrix::wording(message, audience);
    const zoetrix_kind kind = kind_of(message.kind);
    const int input = zoetrix::is_about_input(message.kind) ? input_ : -1;
    if (callback_ != nullptr) {
      callback_(context_, kind, words.c_str(), input);
    } else {
      kept.push_back({kind, words, input});
    }
  }
  // A deque: the words of a warning stay where they are as more come.
  std::deque<KeptWarning> kept;
  Audience audience = Audience::Library;

 private:
  zoetrix_warning_fn callback_;
  void* context_;
  int input_ = -1;
};

// An input kept for a merge that looks ahead before it writes, or whose
// frames are picked: a copy of its bytes, or the caller's own.
struct HeldInput {
  std::string name;
  std::string copy;
  std::string_view borrowed;
  bool is_borrowed = false;
  zoetrix::FrameSettings settings;
  int index = 0;
  std::size_t source = 0;  // the index of the first input with the same bytes
  // Added with zoetrix_merge_add_memory_frames: its selection (none for
  // every frame), and the frames found for it.
  bool picked = false;
  std::optional<zoetrix::Selection> selection;
  std::string selection_text;
  std::vector<std::size_t> frames;

  std::string_view bytes() const { return is_borrowed ? borrowed : std::string_view(copy); }
  // Makes it hold its bytes itself, unless the caller lends them.
  void keep(bool borrow) {
    if (borrow || !is_borrowed) return;
    copy.assign(borrowed);
    is_borrowed = false;
  }
};

// A value out of range, for the field or argument `what`.
Message invalid(std::string what, std::string value, std::string allowed) {
  Message m(MessageKind::InvalidArgument, std::move(what));
  m.detail = std::move(value);
  m.allowed = std::move(allowed);
  return m;
}

std::string number_text(long long value) {
  return zoetrix::format("%lld", value);
}

// What is wrong with `o`, if anything.
std::optional<Message> check(const zoetrix_options& o) {
  if (o.loop_count < -1 || o.loop_count > 65535) {
    return invalid("zoetrix_options.loop_count", number_text(o.loop_count),
                   "-1 (no loop block), 0 (for ever) or 1 to 65535");
  }
  if (o.screen < ZOETRIX_SCREEN_FIRST || o.screen > ZOETRIX_SCREEN_SIZE) {
    return invalid("zoetrix_options.screen", number_text(o.screen),
                   "ZOETRIX_SCREEN_FIRST, ZOETRIX_SCREEN_FIT or ZOETRIX_SCREEN_SIZE");
  }
  if (o.screen != ZOETRIX_SCREEN_SIZE) return std::nullopt;
  for (const auto& [name, size] : {std::pair{"zoetrix_options.screen_width", o.screen_width},
                                   {"zoetrix_options.screen_height", o.screen_height}}) {
    if (size < 1 || size > 65535)
      return invalid(name, number_text(size), "1 to 65535 with ZOETRIX_SCREEN_SIZE");
  }
  return std::nullopt;
}

// What is wrong with the options `o` of the input `name`, if anything.
std::optional<Message> check(const zoetrix_input_options& o, const std::string& name) {
  const auto field = [&](const char* f) {
    return zoetrix::format("zoetrix_input_options.%s of %s", f, name.c_str());
  };
  if (o.delay < -1 || o.delay > 65535) {
    return invalid(field("delay"), number_text(o.delay),
                   "-1 (each frame's own with all_frames, else 50) or 0 to 65535");
  }
  if (o.disposal < -1 || o.disposal > 7) {
    return invalid(field("disposal"), number_text(o.disposal),
                   "-1 (each frame's own with all_frames, else 2) or 0 to 7");
  }
  if (o.transparent_colour < -1 || o.transparent_colour > 0xFFFFFF) {
    return invalid(field("transparent_colour"), number_text(o.transparent_colour),
                   "-1 (the input's own) or 0x000000 to 0xFFFFFF");
  }
  return std::nullopt;
}

// The settings zoetrix_merge_set takes, with their ranges. A setting is
// added as a zoetrix_setting value at the end of the enumeration in
// zoetrix.h, a row here, a case in zoetrix_merge::apply, and, for the
// package, a row in the SETTINGS table of npm/zoetrix.mjs.
struct SettingRule {
  zoetrix_setting setting;
  const char* name;
  double low, high;
  bool whole;  // only whole numbers
  const char* allowed;
};

constexpr SettingRule kSettings[] = {
    {ZOETRIX_SETTING_BOUNCE, "ZOETRIX_SETTING_BOUNCE", 0, 1, true, "0 or 1"},
    {ZOETRIX_SETTING_SPEED, "ZOETRIX_SETTING_SPEED", 0.001, 1000, false, "0.001 to 1000"},
    {ZOETRIX_SETTING_BORROW_INPUTS, "ZOETRIX_SETTING_BORROW_INPUTS", 0, 1, true, "0 or 1"},
    {ZOETRIX_SETTING_EXACT_SPEED, "ZOETRIX_SETTING_EXACT_SPEED", 0, 1, true, "0 or 1"},
    {ZOETRIX_SETTING_OPTIMIZE, "ZOETRIX_SETTING_OPTIMIZE", 0, 1, true, "0 or 1"},
    {ZOETRIX_SETTING_UNOPTIMIZE, "ZOETRIX_SETTING_UNOPTIMIZE", 0, 1, true, "0 or 1"},
};

const SettingRule* rule_of(int setting) {
  for (const SettingRule& rule : kSettings) {
    if (rule.setting == setting) return &rule;
  }
  return nullptr;
}

// What is wrong with making `setting` `value`, if anything.
std::optional<Message> check(int setting, double value) {
  const SettingRule* rule = rule_of(setting);
  if (rule == nullptr) {
    return invalid(
        "the setting", number_text(setting),
        zoetrix::format("a zoetrix_setting this library (%s) knows", zoetrix::kVersion.data()));
  }
  const bool in_range = value >= rule->low && value <= rule->high;  // false for NaN
  if (in_range && (!rule->whole || value == std::floor(value))) return std::nullopt;
  return invalid(rule->name, zoetrix::format("%g", value), rule->allowed);
}

}  // namespace

struct zoetrix_merge {
  zoetrix_merge(const zoetrix_options& o, zoetrix_write_fn write, void* write_context)
      : options(o),
        keeps_output(write == nullptr),
        sink(write, write_context),
        out(write != nullptr ? std::make_unique<zoetrix::Writer>(&sink, "the output")
                             : std::make_unique<zoetrix::Writer>(&output, "the output", 1 << 12)),
        warnings(o.on_warning, o.warning_context),
        looks_ahead(o.screen == ZOETRIX_SCREEN_FIT || (o.all_frames && o.loop_count < 0)) {
    merge_options.all_frames = o.all_frames != 0;
    merge_options.share_palette = o.share_palette != 0;
    if (o.screen == ZOETRIX_SCREEN_SIZE) merge_options.screen = {o.screen_width, o.screen_height};
  }

  zoetrix_options options;
  bool keeps_output;  // made without a write function
  CallbackSink sink;
  KeptOutput output;
  std::unique_ptr<zoetrix::Writer> out;
  ApiWarnings warnings;
  zoetrix::PlayedBackWarnings said{warnings};
  zoetrix::MergeOptions merge_options;
  std::unique_ptr<zoetrix::Merger> merger;
  // With ZOETRIX_SETTING_OPTIMIZE, the merge is written through the
  // optimizer to the output.
  std::optional<zoetrix::OptimizingWriter> optimizing;
  bool looks_ahead;
  bool bounce = false;
  bool borrow = false;
  bool optimize = false;
  bool unoptimize = false;
  std::vector<HeldInput> held;
  // Where the bytes of each input added from memory were, and its index:
  // the same bytes are the same input.
  struct Data {
    const void* at;
    std::size_t size;
    std::size_t index;
  };
  std::vector<Data> data_of;
  std::vector<std::uint8_t> read_buffer;
  int inputs = 0;
  int current_input = -1;
  bool ended = false;
  // The error that ended the merge.
  std::string message;
  int error_input = -1;

  Audience audience() const { return warnings.audience; }

  zoetrix::FrameSettings settings_for(const zoetrix_input_options& o) const {
    zoetrix::FrameSettings s;
    if (o.delay >= 0) s.delay = o.delay, s.delay_given = true;
    if (o.disposal >= 0) s.disposal = o.disposal, s.disposal_given = true;
    if (o.transparent_colour >= 0) {
      const long c = o.transparent_colour;
      s.transparent_colour =
          static_cast<std::int32_t>((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16);
    }
    // The loop count holds for the whole run, as one given before the first
    // file.
    if (options.loop_count >= 0) s.loop_count = options.loop_count, s.loop_count_given = true;
    return s;
  }

  zoetrix::Merger& the_merger() {
    if (merger) return *merger;
    // In the program's words, an exact speed is named as its option writes
    // it: --speed=F,exact.
    zoetrix::Speed& speed = merge_options.speed;
    if (audience() == Audience::CommandLine && speed.exact && !speed.text.empty())
      speed.text += ",exact";
    if (optimize) optimizing.emplace(*out);
    merge_options.whole_frames = unoptimize;
    merger = std::make_unique<zoetrix::Merger>(optimizing ? optimizing->writer() : *out, said,
                                               merge_options);
    return *merger;
  }

  // Hands on what the merge has written so far.
  void flush() {
    if (optimizing) optimizing->writer().flush();
    out->flush();
  }

  // Ends the animation and writes what is held back.
  void end_output() {
    the_merger().finish();
    if (optimizing) optimizing->finish();
    out->flush();
  }

  // The size of the merge before the optimizer made it smaller.
  std::uint64_t size_before_optimizing() const {
    return optimizing ? optimizing->written() : out->written();
  }

  // Ends the merge with `m`, about the input `input`; the first error's
  // words and input are the ones kept.
  zoetrix_kind fail(const Message& m, int input) {
    if (message.empty()) {
      message = zoetrix::wording(m, audience());
      error_input = input;
    }
    ended = true;
    return kind_of(m.kind);
  }

  // What a call on a merge that has ended returns.
  zoetrix_kind call_after_end() { return fail(Message(MessageKind::MergeEnded), -1); }

  // Runs `work`, turning what it throws into a kind and its words; the merge
  // ends at the first error.
  template <class Work>
  zoetrix_kind guarded(Work work) {
    if (ended) return call_after_end();
    try {
      work();
      return ZOETRIX_OK;
    } catch (const zoetrix::Stop& stop) {
      return fail_with(stop.message);
    } catch (const std::exception&) {
      // The core throws nothing but its stops; what the standard library
      // throws (bad_alloc, length_error) means memory ran out.
      return fail(Message(MessageKind::OutOfMemory), current_input);
    }
  }

  zoetrix_kind fail_with(const Message& stopped) {
    if (stopped.kind == MessageKind::CannotWrite && sink.refused_with() != 0) {
      // It was the caller's write function that refused the bytes.
      Message refused(MessageKind::WriteFunctionFailed);
      refused.number[0] = sink.refused_with();
      return fail(refused, -1);
    }
    return fail(stopped, zoetrix::is_about_input(stopped.kind) ? current_input : -1);
  }

  // The caller's bytes and options for the next input added from memory:
  // ZOETRIX_OK, or the error that ends the merge.
  zoetrix_kind check_memory_input(const void* data, std::size_t size,
                                  const zoetrix_input_options& o, const std::string& name) {
    if (data == nullptr && size > 0) {
      return fail(invalid("the data of " + name, "NULL",
                          zoetrix::format("the address of its %zu bytes", size)),
                  inputs);
    }
    if (const std::optional<Message> bad = check(o, name)) return fail(*bad, inputs);
    return ZOETRIX_OK;
  }

  zoetrix_kind apply(int setting, double value) {
    if (ended) return call_after_end();
    if (const std::optional<Message> bad = check(setting, value)) return fail(*bad, -1);
    if (inputs > 0)
      return fail(Message(MessageKind::SetAfterFirstInput, rule_of(setting)->name), -1);
    switch (rule_of(setting)->setting) {
      case ZOETRIX_SETTING_BOUNCE:
        bounce = value != 0;
        looks_ahead = looks_ahead || bounce;
        break;
      case ZOETRIX_SETTING_SPEED:
        set_speed(value);
        break;
      case ZOETRIX_SETTING_BORROW_INPUTS:
        borrow = value != 0;
        break;
      case ZOETRIX_SETTING_EXACT_SPEED:
        merge_options.speed.exact = value != 0;
        break;
      case ZOETRIX_SETTING_OPTIMIZE:
        optimize = value != 0;
        break;
      case ZOETRIX_SETTING_UNOPTIMIZE:
        unoptimize = value != 0;
        break;
    }
    return ZOETRIX_OK;
  }

  void set_speed(double speed) {
    // Kept as a fraction of millionths, as the command line keeps 0.000001.
    constexpr double kMillion = 1e6;
    const auto num = static_cast<std::uint64_t>(std::llround(speed * kMillion));
    const std::uint64_t common = std::gcd(num, static_cast<std::uint64_t>(kMillion));
    merge_options.speed.num = static_cast<std::uint32_t>(num / common);
    merge_options.speed.den = static_cast<std::uint32_t>(1000000 / common);
    merge_options.speed.text = zoetrix::format("%g", speed);
  }

  void merge_one(zoetrix::Reader& in, const zoetrix::FrameSettings& settings, int index,
                 std::optional<std::size_t> source = std::nullopt) {
    set_input(index);
    the_merger().add_file(in, settings, source);
    // What the input gave is handed on before the call returns.
    flush();
  }

  // Merges `in`, with its frames made whole when the merge unoptimizes.
  void merge_reading(zoetrix::Reader& in, const std::string& name,
                     const zoetrix::FrameSettings& settings, int index,
                     std::optional<std::size_t> source) {
    if (!unoptimize) return merge_one(in, settings, index, source);
    set_input(index);
    zoetrix::UnoptimizedReading whole(in, name, merge_options.all_frames, said);
    merge_one(whole.reader(), settings, index, source);
  }

  // The bytes of `in`, its frames made whole, read now.
  std::string unoptimized(zoetrix::Reader& in, const std::string& name, int index, bool picked) {
    set_input(index);
    zoetrix::UnoptimizedReading whole(in, name, picked || merge_options.all_frames, said);
    return whole.whole();
  }

  void set_input(int index) {
    current_input = index;
    warnings.set_input(index);
  }

  // The frames a picked input gives, found by a look into it.
  static void pick(HeldInput& input) {
    zoetrix::Reader in(input.bytes(), input.name);
    const zoetrix::LookAhead seen = zoetrix::look_ahead(in, true, {});
    input.frames = zoetrix::picked_frames(input.selection, input.selection_text, input.name,
                                          seen.images, seen.fault);
  }

  void merge_picked(const HeldInput& input, const std::vector<std::size_t>& frames,
                    bool own_control) {
    set_input(input.index);
    the_merger().add_frames(input.bytes(), input.name, frames, input.settings,
                            {input.source, own_control});
    flush();
  }

  // With the screen to fit, the loop count to find or a bounce, every input
  // is read once ahead, as the command line does.
  void merge_held() {
    zoetrix::ScreenSize fit;
    std::size_t bytes = 0;
    for (HeldInput& input : held) {
      zoetrix::Reader in(input.bytes(), input.name);
      const bool all = merge_options.all_frames || input.picked;
      const zoetrix::LookAhead seen = zoetrix::look_ahead(in, all, fit);
      fit = seen.fit;
      if (!merge_options.loop_count_found) merge_options.loop_count_found = seen.loop_count;
      current_input = input.index;
      if (!input.picked && bounce && merge_options.all_frames) pick(input);
      bytes += input.bytes().size();
    }
    if (options.screen == ZOETRIX_SCREEN_FIT) merge_options.screen = fit;
    // The animation is about as large as its inputs (twice, bouncing).
    if (keeps_output) output.reserve(output.size() + (bounce ? 2 : 1) * bytes + 1024);
    std::vector<zoetrix::Pick> picks;
    for (std::size_t i = 0; i < held.size(); ++i) {
      const HeldInput& input = held[i];
      const bool every = input.picked || merge_options.all_frames;
      picks.push_back({i, every ? input.frames : std::vector<std::size_t>{0}});
      if (input.picked) {
        merge_picked(input, input.frames, true);
        continue;
      }
      zoetrix::Reader in(input.bytes(), input.name);
      merge_one(in, input.settings, input.index, input.source);
    }
    if (!bounce) return;
    said.turn_back();
    for (const zoetrix::Pick& back : zoetrix::played_back(picks)) {
      const HeldInput& input = held[back.input];
      merge_picked(input, back.frames, input.picked || merge_options.all_frames);
    }
  }

  // Inputs added from the same bytes are the same input. A caller may
  // reuse its buffer for another file: where the earlier input is held, its
  // bytes tell.
  std::size_t source_of(const void* data, std::size_t size, int index) {
    const std::string_view bytes(static_cast<const char*>(data), size);
    for (const Data& d : data_of) {
      if (d.at == data && d.size == size && !held_other_than(d.index, bytes)) return d.index;
    }
    data_of.push_back({data, size, static_cast<std::size_t>(index)});
    return static_cast<std::size_t>(index);
  }

  bool held_other_than(std::size_t index, std::string_view bytes) const {
    const auto it = std::find_if(held.begin(), held.end(), [&](const HeldInput& h) {
      return static_cast<std::size_t>(h.index) == index;
    });
    return it != held.end() && it->bytes() != bytes;
  }

  // An input of the caller's bytes, which it holds only as long as the
  // call that adds it.
  HeldInput input_of(std::string shown, std::string_view bytes, const zoetrix_input_options& o,
                     int index, std::size_t source) const {
    HeldInput input;
    input.name = std::move(shown);
    input.borrowed = bytes;
    input.is_borrowed = true;
    input.settings = settings_for(o);
    input.index = index;
    input.source = source;
    return input;
  }

  void hold(HeldInput input) {
    input.keep(borrow);
    held.push_back(std::move(input));
  }

  // Holds `input` with its frames made whole instead of its own bytes.
  void unoptimize_input(HeldInput& input) {
    zoetrix::Reader in(input.bytes(), input.name);
    input.copy = unoptimized(in, input.name, input.index, input.picked);
    input.is_borrowed = false;
  }
};

namespace {

std::string name_of(const char* name, int index) {
  return name != nullptr ? std::string(name) : "input " + std::to_string(index + 1);
}

zoetrix_input_options input_options_or_defaults(const zoetrix_input_options* options) {
  zoetrix_input_options o;
  zoetrix_input_options_init(&o);
  return options != nullptr ? *options : o;
}

// Picks the frames of `input`, then merges them now, or holds them until
// finish when the merge looks ahead.
void add_picked(zoetrix_merge& merge, HeldInput input) {
  // Beginning with picked frames, the first loop count the inputs hold is
  // kept: it is looked for in all of them before anything is written.
  if (++merge.inputs == 1 && merge.options.loop_count < 0) merge.looks_ahead = true;
  // A selection beyond the input's frames is refused here, by the add.
  zoetrix_merge::pick(input);
  if (merge.looks_ahead) return merge.hold(std::move(input));
  merge.merge_picked(input, input.frames, true);
}

}  // namespace

namespace zoetrix::api {

zoetrix_kind set_audience(zoetrix_merge* merge, Audience audience) {
  if (merge == nullptr || merge->inputs > 0) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  merge->warnings.audience = audience;
  return ZOETRIX_OK;
}

zoetrix_kind reserve_output(zoetrix_merge* merge, std::size_t bytes) {
  if (merge == nullptr || !merge->keeps_output) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  try {
    merge->output.reserve(bytes);
  } catch (const std::bad_alloc&) {
    // The output then grows as it needs, as far as memory goes.
  }
  return ZOETRIX_OK;
}

}  // namespace zoetrix::api

extern "C" {

unsigned zoetrix_version_number(void) {
  return ZOETRIX_VERSION_NUMBER;
}

const char* zoetrix_version_string(void) {
  return zoetrix::kVersion.data();
}

const char* zoetrix_kind_name(int kind) {
  switch (kind) {
    case ZOETRIX_OK:
      return "ok";
    case ZOETRIX_ERROR_INVALID_ARGUMENT:
      return "invalid-argument";
    default:
      break;
  }
  for (int k = 0; k <= static_cast<int>(zoetrix::kLastMessageKind); ++k) {
    const auto message_kind = static_cast<MessageKind>(k);
    if (kind_of(message_kind) == kind && kind != ZOETRIX_ERROR_INVALID_ARGUMENT) {
      return zoetrix::kind_name(message_kind);
    }
  }
  return nullptr;
}

int zoetrix_is_error(int kind) {
  return kind != ZOETRIX_OK && kind < 100 && zoetrix_kind_name(kind) != nullptr;
}

void zoetrix_options_init(zoetrix_options* options) {
  if (options == nullptr) return;
  *options = zoetrix_options{};
  options->loop_count = -1;
  options->screen = ZOETRIX_SCREEN_FIRST;
}

void zoetrix_input_options_init(zoetrix_input_options* options) {
  if (options == nullptr) return;
  options->delay = -1;
  options->disposal = -1;
  options->transparent_colour = -1;
}

zoetrix_kind zoetrix_merge_open(zoetrix_merge** merge, const zoetrix_options* options,
                                zoetrix_write_fn write, void* write_context) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  *merge = nullptr;
  zoetrix_options o;
  zoetrix_options_init(&o);
  if (options != nullptr) o = *options;
  try {
    *merge = new zoetrix_merge(o, write, write_context);
  } catch (const std::bad_alloc&) {
    return ZOETRIX_ERROR_OUT_OF_MEMORY;
  }
  if (const std::optional<Message> bad = check(o)) return (*merge)->fail(*bad, -1);
  return ZOETRIX_OK;
}

zoetrix_merge* zoetrix_merge_create(const zoetrix_options* options, zoetrix_write_fn write,
                                    void* write_context) {
  zoetrix_merge* merge = nullptr;
  if (zoetrix_merge_open(&merge, options, write, write_context) == ZOETRIX_OK) return merge;
  zoetrix_merge_free(merge);
  return nullptr;
}

zoetrix_kind zoetrix_merge_set(zoetrix_merge* merge, int setting, double value) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  return merge->apply(setting, value);
}

zoetrix_kind zoetrix_merge_set_bounce(zoetrix_merge* merge, int bounce) {
  return zoetrix_merge_set(merge, ZOETRIX_SETTING_BOUNCE, bounce != 0 ? 1 : 0);
}

zoetrix_kind zoetrix_merge_set_speed(zoetrix_merge* merge, double speed) {
  return zoetrix_merge_set(merge, ZOETRIX_SETTING_SPEED, speed);
}

zoetrix_kind zoetrix_merge_add_memory(zoetrix_merge* merge, const void* data, size_t size,
                                      const char* name, const zoetrix_input_options* options) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  if (merge->ended) return merge->call_after_end();
  const zoetrix_input_options o = input_options_or_defaults(options);
  const int index = merge->inputs;
  const std::string shown = name_of(name, index);
  if (const zoetrix_kind refused = merge->check_memory_input(data, size, o, shown);
      refused != ZOETRIX_OK)
    return refused;
  const std::string_view bytes(static_cast<const char*>(data), size);
  return merge->guarded([&] {
    ++merge->inputs;
    const std::size_t source = merge->source_of(data, size, index);
    if (merge->looks_ahead) {
      HeldInput input = merge->input_of(shown, bytes, o, index, source);
      if (merge->unoptimize) merge->unoptimize_input(input);
      return merge->hold(std::move(input));
    }
    zoetrix::Reader in(bytes, shown);
    // Kept in memory, the animation grows by about what each input brings:
    // room for it is made before, so that the merge's many small writes
    // never wait for it to grow.
    if (merge->keeps_output) merge->output.reserve(merge->output.size() + size + 1024);
    merge->merge_reading(in, shown, merge->settings_for(o), index, source);
  });
}

zoetrix_kind zoetrix_merge_add_reader(zoetrix_merge* merge, zoetrix_read_fn read, void* context,
                                      const char* name, const zoetrix_input_options* options) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  if (merge->ended) return merge->call_after_end();
  const zoetrix_input_options o = input_options_or_defaults(options);
  const int index = merge->inputs;
  const std::string shown = name_of(name, index);
  if (read == nullptr) {
    return merge->fail(invalid("the read function of " + shown, "NULL", "a zoetrix_read_fn"),
                       index);
  }
  if (const std::optional<Message> bad = check(o, shown)) return merge->fail(*bad, index);
  return merge->guarded([&] {
    ++merge->inputs;
    zoetrix::api::CallbackSource source(read, context);
    if (merge->read_buffer.empty()) merge->read_buffer.resize(zoetrix::kInputBufferSize);
    zoetrix::Reader in(source, shown, merge->read_buffer.data(), merge->read_buffer.size());
    if (!merge->looks_ahead)
      return merge->merge_reading(in, shown, merge->settings_for(o), index, std::nullopt);
    // Kept whole until the merge looks ahead into it.
    merge->current_input = index;
    HeldInput input = merge->input_of(shown, {}, o, index, static_cast<std::size_t>(index));
    input.copy =
        merge->unoptimize ? merge->unoptimized(in, shown, index, false) : zoetrix::read_to_end(in);
    input.is_borrowed = false;
    merge->held.push_back(std::move(input));
  });
}

zoetrix_kind zoetrix_merge_add_memory_frames(zoetrix_merge* merge, const void* data, size_t size,
                                             const char* name, const zoetrix_input_options* options,
                                             const char* frames) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  if (merge->ended) return merge->call_after_end();
  const zoetrix_input_options o = input_options_or_defaults(options);
  const int index = merge->inputs;
  const std::string shown = name_of(name, index);
  if (const zoetrix_kind refused = merge->check_memory_input(data, size, o, shown);
      refused != ZOETRIX_OK)
    return refused;
  const std::string_view bytes(static_cast<const char*>(data), size);
  return merge->guarded([&] {
    merge->current_input = index;
    HeldInput input = merge->input_of(shown, bytes, o, index, merge->source_of(data, size, index));
    input.picked = true;
    if (merge->unoptimize) merge->unoptimize_input(input);
    if (frames != nullptr) {
      input.selection_text = frames;
      input.selection = zoetrix::parse_selection(frames);
      if (!input.selection) {
        Message bad{MessageKind::BadSelection, shown + "#" + frames};
        bad.detail = frames;
        zoetrix::stop_run(std::move(bad));
      }
    }
    add_picked(*merge, std::move(input));
  });
}

zoetrix_kind zoetrix_merge_finish(zoetrix_merge* merge) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  return merge->guarded([&] {
    if (merge->inputs == 0) zoetrix::stop_run(MessageKind::NothingToMerge);
    if (merge->looks_ahead) merge->merge_held();
    merge->current_input = -1;
    merge->end_output();
    merge->ended = true;
  });
}

const char* zoetrix_merge_message(const zoetrix_merge* merge) {
  return merge != nullptr ? merge->message.c_str() : "";
}

int zoetrix_merge_error_input(const zoetrix_merge* merge) {
  return merge != nullptr ? merge->error_input : -1;
}

const unsigned char* zoetrix_merge_output(const zoetrix_merge* merge, size_t* size) {
  if (size != nullptr) *size = merge != nullptr ? merge->output.size() : 0;
  return merge != nullptr ? merge->output.data() : nullptr;
}

unsigned char* zoetrix_merge_take_output(zoetrix_merge* merge, size_t* size) {
  if (merge == nullptr) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  return merge->output.release(size);
}

size_t zoetrix_merge_size_before_optimizing(const zoetrix_merge* merge) {
  return merge != nullptr ? static_cast<size_t>(merge->size_before_optimizing()) : 0;
}

void zoetrix_free(void* memory) {
  std::free(memory);
}

size_t zoetrix_merge_warning_count(const zoetrix_merge* merge) {
  return merge != nullptr ? merge->warnings.kept.size() : 0;
}

const char* zoetrix_merge_warning(const zoetrix_merge* merge, size_t index, zoetrix_kind* kind,
                                  int* input) {
  if (merge == nullptr || index >= merge->warnings.kept.size()) return nullptr;
  const KeptWarning& w = merge->warnings.kept[index];
  if (kind != nullptr) *kind = w.kind;
  if (input != nullptr) *input = w.input;
  return w.words.c_str();
}

void zoetrix_merge_free(zoetrix_merge* merge) {
  delete merge;
}

}  // extern "C"
