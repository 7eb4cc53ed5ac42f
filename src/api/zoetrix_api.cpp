// The library's C interface over the merge: the same path the command line
// takes, with the caller's callbacks for the output, the inputs and the
// warnings, and every failure turned into a kind and its words.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/message.h"
#include "base/stop.h"
#include "base/version.h"
#include "inspect/info_report.h"
#include "inspect/inspect.h"
#include "io/input_file.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/frame_settings.h"
#include "merge/merge.h"
#include "merge/selection.h"
#include "zoetrix.h"

namespace {

using zoetrix::Message;
using zoetrix::MessageKind;

zoetrix_kind api_kind(MessageKind kind) {
  switch (kind) {
    case MessageKind::CannotOpenInput:
      return ZOETRIX_ERROR_CANNOT_OPEN_INPUT;
    case MessageKind::NotAGif:
      return ZOETRIX_ERROR_NOT_A_GIF;
    case MessageKind::UnexpectedEnd:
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
      return ZOETRIX_ERROR_CANNOT_WRITE;
    case MessageKind::NothingToMerge:
      return ZOETRIX_ERROR_NOTHING_TO_MERGE;
    case MessageKind::BadSelection:
      return ZOETRIX_ERROR_BAD_SELECTION;
    case MessageKind::SelectionOutOfRange:
      return ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE;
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
    default:
      // The command line's own kinds (options, files, terminals) cannot
      // come from a merge; should one, it is still an error.
      return ZOETRIX_ERROR_INVALID_ARGUMENT;
  }
}

// The caller's write function as a writer's sink.
class CallbackSink final : public zoetrix::ByteSink {
 public:
  CallbackSink(zoetrix_write_fn function, void* context) : write_(function), context_(context) {}
  bool take(const std::uint8_t* data, std::size_t size) override {
    return write_(context_, data, size) == 0;
  }

 private:
  zoetrix_write_fn write_;
  void* context_;
};

// The caller's read function as a reader's source.
class CallbackSource final : public zoetrix::ByteSource {
 public:
  CallbackSource(zoetrix_read_fn function, void* context) : read_(function), context_(context) {}
  std::ptrdiff_t read(std::uint8_t* buf, std::size_t n) override {
    const long got = read_(context_, buf, n);
    if (got >= 0) return got;
    errno = EIO;
    return -1;
  }

 private:
  zoetrix_read_fn read_;
  void* context_;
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
    const std::string words = zoetrix::wording(message);
    const zoetrix_kind kind = api_kind(message.kind);
    const int input = zoetrix::is_about_input(message.kind) ? input_ : -1;
    if (callback_ != nullptr) {
      callback_(context_, kind, words.c_str(), input);
    } else {
      kept.push_back({kind, words, input});
    }
  }
  std::vector<KeptWarning> kept;

 private:
  zoetrix_warning_fn callback_;
  void* context_;
  int input_ = -1;
};

// An input kept for a merge that looks ahead before it writes, or whose
// frames are picked.
struct HeldInput {
  std::string name;
  std::string bytes;
  zoetrix::FrameSettings settings;
  int index = 0;
  std::size_t source = 0;  // the index of the first input with the same bytes
  // Added with zoetrix_merge_add_memory_frames: its selection (none for
  // every frame), and the frames found for it.
  bool picked = false;
  std::optional<zoetrix::Selection> selection;
  std::string selection_text;
  std::vector<std::size_t> frames;
};

bool valid(const zoetrix_options& o) {
  const bool screen_ok =
      o.screen == ZOETRIX_SCREEN_FIRST || o.screen == ZOETRIX_SCREEN_FIT ||
      (o.screen == ZOETRIX_SCREEN_SIZE && o.screen_width >= 1 && o.screen_width <= 65535 &&
       o.screen_height >= 1 && o.screen_height <= 65535);
  return screen_ok && o.loop_count >= -1 && o.loop_count <= 65535;
}

bool valid(const zoetrix_input_options& o) {
  return o.delay >= -1 && o.delay <= 65535 && o.disposal >= -1 && o.disposal <= 7 &&
         o.transparent_colour >= -1 && o.transparent_colour <= 0xFFFFFF;
}

}  // namespace

struct zoetrix_merge {
  zoetrix_merge(const zoetrix_options& o, zoetrix_write_fn write, void* write_context)
      : options(o),
        sink(write, write_context),
        out(write != nullptr ? std::make_unique<zoetrix::Writer>(&sink, "the output")
                             : std::make_unique<zoetrix::Writer>(&output)),
        warnings(o.on_warning, o.warning_context),
        looks_ahead(o.screen == ZOETRIX_SCREEN_FIT || (o.all_frames && o.loop_count < 0)) {
    merge_options.all_frames = o.all_frames != 0;
    merge_options.share_palette = o.share_palette != 0;
    if (o.screen == ZOETRIX_SCREEN_SIZE) merge_options.screen = {o.screen_width, o.screen_height};
  }

  zoetrix_options options;
  CallbackSink sink;
  std::string output;
  std::unique_ptr<zoetrix::Writer> out;
  ApiWarnings warnings;
  zoetrix::MergeOptions merge_options;
  std::unique_ptr<zoetrix::Merger> merger;
  bool looks_ahead;
  bool bounce = false;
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
  bool ended = false;
  std::string message;
  int error_input = -1;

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
    if (!merger) merger = std::make_unique<zoetrix::Merger>(*out, warnings, merge_options);
    return *merger;
  }

  // Runs `work`, turning what it throws into a kind and its words; the merge
  // ends at the first error.
  template <class Work>
  zoetrix_kind guarded(Work work) {
    if (ended) return fail(ZOETRIX_ERROR_MERGE_ENDED, "The merge has ended; make a new one\n", -1);
    try {
      work();
      return ZOETRIX_OK;
    } catch (const zoetrix::Stop& stop) {
      const int input = zoetrix::is_about_input(stop.message.kind) ? current_input : -1;
      return fail(api_kind(stop.message.kind), zoetrix::wording(stop.message), input);
    } catch (const std::exception&) {
      // The core throws nothing but its stops; what the standard library
      // throws (bad_alloc, length_error) means memory ran out.
      return fail(ZOETRIX_ERROR_OUT_OF_MEMORY, "Out of memory\n", current_input);
    }
  }

  zoetrix_kind fail(zoetrix_kind kind, std::string words, int input) {
    ended = true;
    message = std::move(words);
    error_input = input;
    return kind;
  }

  // The caller's bytes and options for the next input added from memory:
  // ZOETRIX_OK, or the error that ends the merge.
  zoetrix_kind check_memory_input(const void* data, std::size_t size,
                                  const zoetrix_input_options& o) {
    if ((data != nullptr || size == 0) && valid(o)) return ZOETRIX_OK;
    return fail(ZOETRIX_ERROR_INVALID_ARGUMENT,
                "The input's data or options are not valid; see zoetrix.h\n", inputs);
  }

  void merge_one(zoetrix::Reader& in, const zoetrix::FrameSettings& settings, int index,
                 std::optional<std::size_t> source = std::nullopt) {
    current_input = index;
    warnings.set_input(index);
    the_merger().add_file(in, settings, source);
    // What the input gave is handed on before the call returns.
    out->flush();
  }

  // The frames a picked input gives, found by a look into it.
  void pick(HeldInput& input) const {
    zoetrix::Reader in(input.bytes, input.name);
    const zoetrix::LookAhead seen = zoetrix::look_ahead(in, true, {});
    input.frames = zoetrix::picked_frames(input.selection, input.selection_text, input.name,
                                          seen.images, seen.fault);
  }

  void merge_picked(const HeldInput& input, const std::vector<std::size_t>& frames,
                    bool own_control) {
    current_input = input.index;
    warnings.set_input(input.index);
    the_merger().add_frames(input.bytes, input.name, frames, input.settings,
                            {input.source, own_control});
    out->flush();
  }

  // With the screen to fit, the loop count to find or a bounce, every input
  // is read once ahead, as the command line does.
  void merge_held() {
    zoetrix::ScreenSize fit;
    for (HeldInput& input : held) {
      zoetrix::Reader in(input.bytes, input.name);
      const bool all = merge_options.all_frames || input.picked;
      const zoetrix::LookAhead seen = zoetrix::look_ahead(in, all, fit);
      fit = seen.fit;
      if (!merge_options.loop_count_found) merge_options.loop_count_found = seen.loop_count;
      current_input = input.index;
      if (input.picked || (bounce && merge_options.all_frames)) pick(input);
    }
    if (options.screen == ZOETRIX_SCREEN_FIT) merge_options.screen = fit;
    std::vector<zoetrix::Pick> picks;
    for (std::size_t i = 0; i < held.size(); ++i) {
      const HeldInput& input = held[i];
      const bool every = input.picked || merge_options.all_frames;
      picks.push_back({i, every ? input.frames : std::vector<std::size_t>{0}});
      if (input.picked) {
        merge_picked(input, input.frames, true);
        continue;
      }
      zoetrix::Reader in(input.bytes, input.name);
      merge_one(in, input.settings, input.index, input.source);
    }
    if (!bounce) return;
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
    return it != held.end() && it->bytes != bytes;
  }

  HeldInput input_of(std::string shown, std::string bytes, const zoetrix_input_options& o,
                     int index, std::size_t source) const {
    HeldInput input;
    input.name = std::move(shown);
    input.bytes = std::move(bytes);
    input.settings = settings_for(o);
    input.index = index;
    input.source = source;
    return input;
  }

  int current_input = -1;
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

}  // namespace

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
    case ZOETRIX_ERROR_OUT_OF_MEMORY:
      return "out-of-memory";
    case ZOETRIX_ERROR_MERGE_ENDED:
      return "merge-ended";
    default:
      break;
  }
  for (int k = 0; k <= static_cast<int>(zoetrix::kLastMessageKind); ++k) {
    const auto message_kind = static_cast<MessageKind>(k);
    if (api_kind(message_kind) == kind && kind != ZOETRIX_ERROR_INVALID_ARGUMENT) {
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

zoetrix_merge* zoetrix_merge_create(const zoetrix_options* options, zoetrix_write_fn write,
                                    void* write_context) {
  zoetrix_options o;
  zoetrix_options_init(&o);
  if (options != nullptr) o = *options;
  if (!valid(o)) return nullptr;
  try {
    return new zoetrix_merge(o, write, write_context);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

zoetrix_kind zoetrix_merge_add_memory(zoetrix_merge* merge, const void* data, size_t size,
                                      const char* name, const zoetrix_input_options* options) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  const zoetrix_input_options o = input_options_or_defaults(options);
  const int index = merge->inputs;
  if (const zoetrix_kind refused = merge->check_memory_input(data, size, o); refused != ZOETRIX_OK)
    return refused;
  const std::string_view bytes(static_cast<const char*>(data), size);
  return merge->guarded([&] {
    ++merge->inputs;
    const std::size_t source = merge->source_of(data, size, index);
    if (merge->looks_ahead) {
      merge->held.push_back(
          merge->input_of(name_of(name, index), std::string(bytes), o, index, source));
      return;
    }
    const std::string shown = name_of(name, index);
    zoetrix::Reader in(bytes, shown);
    // Kept in memory, the animation grows by about what each input brings:
    // room for it is made before, so that the merge's many small writes
    // never wait for the string to grow.
    const std::size_t needed = merge->output.size() + size + 1024;
    if (merge->output.capacity() < needed) {
      merge->output.reserve(std::max(needed, 2 * merge->output.capacity()));
    }
    merge->merge_one(in, merge->settings_for(o), index, source);
  });
}

zoetrix_kind zoetrix_merge_add_reader(zoetrix_merge* merge, zoetrix_read_fn read, void* context,
                                      const char* name, const zoetrix_input_options* options) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  const zoetrix_input_options o = input_options_or_defaults(options);
  const int index = merge->inputs;
  if (read == nullptr || !valid(o)) {
    return merge->fail(ZOETRIX_ERROR_INVALID_ARGUMENT,
                       "The input's read function or options are not valid; see zoetrix.h\n",
                       index);
  }
  return merge->guarded([&] {
    ++merge->inputs;
    const std::string shown = name_of(name, index);
    CallbackSource source(read, context);
    if (merge->read_buffer.empty()) merge->read_buffer.resize(zoetrix::kInputBufferSize);
    zoetrix::Reader in(source, shown, merge->read_buffer.data(), merge->read_buffer.size());
    if (!merge->looks_ahead) {
      try {
        return merge->merge_one(in, merge->settings_for(o), index);
      } catch (const zoetrix::Stop&) {
        // What ended the input early was the read function's failure.
        if (in.error() != 0) zoetrix::stop_run(MessageKind::CannotOpenInput, shown);
        throw;
      }
    }
    // Kept whole until the merge looks ahead into it.
    std::string bytes;
    for (int c; (c = in.get()) >= 0;)
      bytes.push_back(static_cast<char>(c));
    merge->current_input = index;
    if (in.error() != 0) zoetrix::stop_run(MessageKind::CannotOpenInput, shown);
    merge->held.push_back(
        merge->input_of(shown, std::move(bytes), o, index, static_cast<std::size_t>(index)));
  });
}

zoetrix_kind zoetrix_merge_finish(zoetrix_merge* merge) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  return merge->guarded([&] {
    if (merge->inputs == 0) zoetrix::stop_run(MessageKind::NothingToMerge);
    if (merge->looks_ahead) merge->merge_held();
    merge->current_input = -1;
    merge->the_merger().finish();
    merge->out->flush();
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
  if (merge == nullptr) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  if (size != nullptr) *size = merge->output.size();
  return reinterpret_cast<const unsigned char*>(merge->output.data());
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

zoetrix_kind zoetrix_merge_add_memory_frames(zoetrix_merge* merge, const void* data, size_t size,
                                             const char* name, const zoetrix_input_options* options,
                                             const char* frames) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  const zoetrix_input_options o = input_options_or_defaults(options);
  const int index = merge->inputs;
  if (const zoetrix_kind refused = merge->check_memory_input(data, size, o); refused != ZOETRIX_OK)
    return refused;
  const std::string_view bytes(static_cast<const char*>(data), size);
  return merge->guarded([&] {
    const std::string shown = name_of(name, index);
    merge->current_input = index;
    HeldInput input =
        merge->input_of(shown, std::string(bytes), o, index, merge->source_of(data, size, index));
    input.picked = true;
    if (frames != nullptr) {
      input.selection_text = frames;
      input.selection = zoetrix::parse_selection(frames);
      if (!input.selection) {
        Message bad{MessageKind::BadSelection, shown + "#" + frames};
        bad.detail = frames;
        zoetrix::stop_run(std::move(bad));
      }
    }
    // Beginning with picked frames, the first loop count the inputs hold is
    // kept: it is looked for in all of them before anything is written.
    if (++merge->inputs == 1 && merge->options.loop_count < 0) merge->looks_ahead = true;
    if (merge->looks_ahead) {
      merge->held.push_back(std::move(input));
      return;
    }
    merge->pick(input);
    merge->merge_picked(input, input.frames, true);
  });
}

zoetrix_kind zoetrix_merge_set_bounce(zoetrix_merge* merge, int bounce) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  if (merge->inputs > 0) {
    return merge->fail(ZOETRIX_ERROR_INVALID_ARGUMENT,
                       "The bounce is set before the first input; see zoetrix.h\n", -1);
  }
  merge->bounce = bounce != 0;
  merge->looks_ahead = merge->looks_ahead || merge->bounce;
  return ZOETRIX_OK;
}

zoetrix_kind zoetrix_merge_set_speed(zoetrix_merge* merge, double speed) {
  if (merge == nullptr) return ZOETRIX_ERROR_INVALID_ARGUMENT;
  // Kept as a fraction of millionths, as the command line keeps 0.000001.
  constexpr double kMillion = 1e6;
  if (merge->inputs > 0 || !(speed >= 0.001 && speed <= 1000)) {
    return merge->fail(ZOETRIX_ERROR_INVALID_ARGUMENT,
                       "The speed is 0.001 to 1000, set before the first input; see zoetrix.h\n",
                       -1);
  }
  const auto num = static_cast<std::uint64_t>(std::llround(speed * kMillion));
  const std::uint64_t common = std::gcd(num, static_cast<std::uint64_t>(kMillion));
  merge->merge_options.speed = {static_cast<std::uint32_t>(num / common),
                                static_cast<std::uint32_t>(1000000 / common),
                                zoetrix::format("%g", speed)};
  return ZOETRIX_OK;
}

}  // extern "C"

struct zoetrix_info {
  zoetrix::InputInfo info;
  std::string json;
  std::string text;
  std::vector<std::string> words;  // of each problem
};

namespace {

zoetrix_info* reported(zoetrix::InputInfo info) {
  auto report = std::make_unique<zoetrix_info>();
  report->json = zoetrix::info_json_document(info);
  report->text = zoetrix::info_text(info);
  for (const Message& problem : info.problems)
    report->words.push_back(zoetrix::wording(problem));
  report->info = std::move(info);
  return report.release();
}

const char* shown_or_input(const char* name) {
  return name != nullptr ? name : "input";
}

long colour_value(const std::optional<std::array<std::uint8_t, 3>>& rgb) {
  if (!rgb) return -1;
  return static_cast<long>((*rgb)[0]) << 16 | static_cast<long>((*rgb)[1]) << 8 | (*rgb)[2];
}

}  // namespace

extern "C" {

zoetrix_info* zoetrix_inspect_memory(const void* data, size_t size, const char* name) {
  try {
    const std::string_view bytes(static_cast<const char*>(data), data != nullptr ? size : 0);
    zoetrix::Reader in(bytes, shown_or_input(name));
    return reported(zoetrix::inspect(in));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

zoetrix_info* zoetrix_inspect_reader(zoetrix_read_fn read, void* context, const char* name) {
  try {
    const std::string shown = shown_or_input(name);
    if (read == nullptr) return zoetrix_inspect_memory(nullptr, 0, name);
    CallbackSource source(read, context);
    std::vector<std::uint8_t> buffer(zoetrix::kInputBufferSize);
    zoetrix::Reader in(source, shown, buffer.data(), buffer.size());
    zoetrix::InputInfo info = zoetrix::inspect(in);
    if (in.error() != 0) {
      info.problems.insert(info.problems.begin(), Message{MessageKind::CannotOpenInput, shown});
    }
    return reported(std::move(info));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const char* zoetrix_info_json(const zoetrix_info* info) {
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

zoetrix_kind zoetrix_info_frame(const zoetrix_info* info, size_t index, zoetrix_frame_info* frame) {
  if (info == nullptr || frame == nullptr || index >= info->info.frames.size()) {
    return ZOETRIX_ERROR_INVALID_ARGUMENT;
  }
  const zoetrix::FrameInfo& f = info->info.frames[index];
  const std::optional<zoetrix::FrameControl>& c = f.control;
  *frame = zoetrix_frame_info{};
  frame->offset = f.offset;
  frame->left = f.left();
  frame->top = f.top();
  frame->width = f.width();
  frame->height = f.height();
  frame->delay = c ? c->delay : -1;
  frame->disposal = c ? c->disposal : -1;
  frame->transparent = c && c->transparent ? *c->transparent : -1;
  frame->transparent_colour = colour_value(f.transparent_colour);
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
  if (kind != nullptr) *kind = api_kind(problem.kind);
  if (frame != nullptr) *frame = problem.frame ? static_cast<long>(*problem.frame) : -1;
  return info->words[index].c_str();
}

void zoetrix_info_free(zoetrix_info* info) {
  delete info;
}

}  // extern "C"
