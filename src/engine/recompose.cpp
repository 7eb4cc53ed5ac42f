#include "engine/recompose.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/stop.h"
#include "gif/control_blocks.h"

namespace zoetrix {
namespace {

constexpr std::uint8_t kInterlaceFlag = 0x40;
constexpr std::uint8_t kSortFlag = 0x20;
constexpr int kControlBlockBytes = 8;
// Images up to this many pixels are made for every disposal, to compare
// their sizes; larger ones only for the disposal that should cost least.
constexpr std::size_t kCheapImage = std::size_t{1} << 12;

std::size_t pixels_of(std::size_t width, std::size_t height) {
  return width * height;
}

bool too_large(const Screen& screen, const RecomposeOptions& options) {
  const ScreenSize size = screen.size();
  return pixels_of(size.width, size.height) > options.max_pixels;
}

// The screen is composed unless it has no pixels, or too many to be held.
bool composes(const Screen& screen, const RecomposeOptions& options) {
  const ScreenSize size = screen.size();
  if (size.width == 0 || size.height == 0) return false;
  if (!too_large(screen, options)) return true;
  if (options.goal == Recomposition::Optimize) return false;
  Message message{MessageKind::TooLargeToUnoptimize};
  message.number = {size.width, size.height, static_cast<std::int64_t>(options.max_pixels), 1};
  stop_run(std::move(message));
}

bool same_table(const ColourTable& a, const ColourTable& b) {
  return a.entries == b.entries && std::memcmp(a.rgb.data(), b.rgb.data(), a.bytes()) == 0;
}

int delay_of(const SourceFrame& frame) {
  return frame.control ? frame.control->delay : 0;
}

int disposal_value(Disposal disposal) {
  switch (disposal) {
    case Disposal::Keep:
      return 1;
    case Disposal::Clear:
      return 2;
    case Disposal::Restore:
      return 3;
  }
  return 1;
}

// Browsers show a delay of 0 or 1 hundredths as 10: two delays are added
// only where every viewer shows their sum as they showed the two.
bool delays_add_up(int held, int next) {
  return held >= 2 && next >= 2 && held + next <= 65535;
}

}  // namespace

Recomposer::Recomposer(Writer& out, const Screen& screen, const RecomposeOptions& options,
                       WarningSink& warnings)
    : out_(out),
      warnings_(warnings),
      options_(options),
      global_(screen.global_table),
      global_palette_(palette_of(screen.global_table)),
      pass_through_(!composes(screen, options)),
      display_(pass_through_ ? 0 : static_cast<int>(screen.size().width),
               pass_through_ ? 0 : static_cast<int>(screen.size().height)),
      shown_(display_.shown().width(), display_.shown().height()),
      under_(shown_.width(), shown_.height()),
      base_(shown_.width(), shown_.height()) {}

void Recomposer::pass(std::span<const std::uint8_t> block) {
  if (held_) {
    between_.append(reinterpret_cast<const char*>(block.data()), block.size());
  } else {
    out_.write(block.data(), block.size());
  }
}

void Recomposer::add(const SourceFrame& frame) {
  if (pass_through_) {
    write_through(frame);
    return;
  }
  const FramePixels pixels = decode(frame);
  const bool optimize = options_.goal == Recomposition::Optimize;
  std::optional<Pixel> undecoded;
  if (optimize && pixels.decoded < pixels.rect.area()) undecoded = unknown_pixel(++damage_marks_);
  const int disposal = frame.control ? frame.control->disposal : 0;
  const Rect changed =
      display_.shown().difference(shown_, display_.show(pixels, disposal_of(disposal), undecoded));
  if (optimize && !undecoded && held_ && changed.empty() && fold_into_held(frame)) return;
  choose_and_write(frame, pixels, changed, undecoded);
}

FramePixels Recomposer::decode(const SourceFrame& frame) {
  const Image& image = frame.image;
  FramePixels pixels;
  pixels.rect = {static_cast<int>(image.left()), static_cast<int>(image.top()),
                 static_cast<int>(image.width()), static_cast<int>(image.height())};
  pixels.interlaced = (image.descriptor[8] & kInterlaceFlag) != 0;
  local_palette_ = palette_of(image.local_table);
  pixels.palette = image.local_table.entries > 0 ? &local_palette_ : &global_palette_;
  if (frame.control) pixels.transparent = frame.control->transparent;
  const std::size_t area = pixels.rect.area();
  if (area > options_.max_pixels) {
    if (options_.goal == Recomposition::Unoptimize) {
      Message message{MessageKind::TooLargeToUnoptimize};
      message.number = {image.width(), image.height(),
                        static_cast<std::int64_t>(options_.max_pixels), 0};
      stop_run(std::move(message));
    }
    return pixels;  // not decoded: what it draws is unknown
  }
  indices_.resize(area);
  pixels.decoded = decoder_.decode_image_data(frame.data, indices_).pixels;
  pixels.indices = indices_;
  return pixels;
}

bool Recomposer::fold_into_held(const SourceFrame& frame) {
  const int next = delay_of(frame);
  if (!delays_add_up(held_->delay, next)) return false;
  held_->delay += next;
  return true;
}

void Recomposer::choose_and_write(const SourceFrame& frame, const FramePixels& pixels, Rect changed,
                                  std::optional<Pixel> undecoded) {
  std::optional<Option> best = best_option(frame, pixels, changed, undecoded);
  if (!best && undecoded && pixels.rect.area() <= options_.max_pixels) {
    // A damaged image that cannot be drawn over what the images before it
    // leave: drawn as browsers show it, with what its data reached.
    display_.redraw(pixels, std::nullopt);
    best = best_option(frame, pixels, changed, std::nullopt);
  }
  if (!best) {
    // Nothing shows it exactly: the source image, over what is there.
    best = Option{Disposing{}, source_image(frame, pixels), std::nullopt, 0};
  }
  commit(std::move(*best), changed);
}

// The ways the held image can be disposed of. Clearing it may leave
// pixels that the next frame shows transparent, and the held image did not
// cover, showing a colour: it is then also made again to cover them.
std::vector<Recomposer::Disposing> Recomposer::disposings(Rect changed) {
  if (!held_) return {Disposing{}};
  const Disposing keep{Disposal::Keep, {}, std::nullopt};
  const Disposing clear{Disposal::Clear, held_->rect, std::nullopt};
  const Disposing restore{Disposal::Restore, held_->rect, std::nullopt};
  std::vector<Disposing> all;
  if (options_.goal == Recomposition::Unoptimize) {
    all = {clear, keep, restore};
  } else {
    all = {keep, clear, restore};
  }
  const Canvas& target = display_.shown();
  Rect bare;
  for (int y = changed.top; y < changed.bottom(); ++y) {
    const Pixel* t = target.row(y);
    const Pixel* now = shown_.row(y);
    for (int x = changed.left; x < changed.right(); ++x) {
      if (!is_colour(t[x]) && t[x] != now[x]) bare = unite(bare, Rect{x, y, 1, 1});
    }
  }
  const Rect wider = unite(held_->rect, bare);
  if (wider == held_->rect) return all;
  const FrameGoal goal{&shown_, &under_, wider, false, &global_, options_.effort, wider};
  if (std::optional<MadeFrame> again = make_frame(goal, scratch_)) {
    all.push_back({Disposal::Clear, wider, std::move(again)});
  }
  return all;
}

Rect Recomposer::region_for(const Disposing& disposing, Rect changed) const {
  if (options_.goal == Recomposition::Unoptimize) return shown_.whole();
  if (disposing.disposal == Disposal::Keep) return changed;
  return unite(changed, disposing.cleared);
}

void Recomposer::prepare_base(const Disposing& disposing, Rect region) {
  if (held_ && disposing.disposal == Disposal::Restore) {
    base_.copy(under_, region);
    return;
  }
  base_.copy(shown_, region);
  if (held_ && disposing.disposal == Disposal::Clear) base_.fill(disposing.cleared, kTransparent);
}

bool Recomposer::source_fits(const FramePixels& pixels, Rect region,
                             std::optional<Pixel> undecoded) {
  draw(base_, pixels, undecoded, region);
  return base_.same(display_.shown(), region);
}

Recomposer::OutputFrame Recomposer::source_image(const SourceFrame& frame,
                                                 const FramePixels& pixels) const {
  OutputFrame out;
  std::array<std::uint8_t, 9> descriptor = frame.image.descriptor;
  const ColourTable& local = frame.image.local_table;
  const bool keep_table = local.entries > 0 && !same_table(local, global_);
  if (!keep_table)
    descriptor[8] &= static_cast<std::uint8_t>(~(kColourTableFlag | kSortFlag | kSizeFieldMask));
  out.image.push_back(static_cast<char>(kImageSeparator));
  out.image.append(reinterpret_cast<const char*>(descriptor.data()), descriptor.size());
  if (keep_table) out.image.append(reinterpret_cast<const char*>(local.rgb.data()), local.bytes());
  out.image.append(reinterpret_cast<const char*>(frame.data.data()), frame.data.size());
  out.rect = clip(pixels.rect, shown_.width(), shown_.height());
  out.delay = delay_of(frame);
  out.transparent = pixels.transparent;
  out.input_disposal = frame.control ? frame.control->disposal : 0;
  return out;
}

std::optional<Recomposer::Option> Recomposer::best_option(const SourceFrame& frame,
                                                          const FramePixels& pixels, Rect changed,
                                                          std::optional<Pixel> undecoded) {
  const std::vector<Disposing> all = disposings(changed);
  if (options_.goal == Recomposition::Unoptimize) return whole_screen_option(frame, pixels, all);
  std::optional<Option> best;
  const auto consider = [&](Option option) {
    option.cost = cost_of(option.disposing, option.frame, option.frame.image.size());
    if (!best || option.cost < best->cost) best = std::move(option);
  };
  // Each way the image can be drawn, measured; the one that should cost
  // least is made, and the others where that is cheap.
  struct Way {
    const Disposing* disposing;
    Rect region;
    FrameNeeds needs;
  };
  std::vector<Way> ways;
  std::vector<const Disposing*> source_fits_after;
  for (const Disposing& disposing : all) {
    const Rect region = region_for(disposing, changed);
    prepare_base(disposing, region);
    const FrameGoal goal{&display_.shown(), &base_, region, false, &global_, options_.effort, {}};
    FrameNeeds needs = measure_frame(goal);
    if (needs.possible()) ways.push_back({&disposing, region, std::move(needs)});
    if (source_fits(pixels, region, undecoded)) source_fits_after.push_back(&disposing);
  }
  std::stable_sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) {
    return a.needs.estimate() < b.needs.estimate();
  });
  // The source's image, where it fits, as it is; where it draws about all
  // that changes anyway, nothing else is made. Its indices encoded again
  // are tried last, where nothing made is much smaller.
  const OutputFrame source = source_image(frame, pixels);
  for (const Disposing* disposing : source_fits_after)
    consider({*disposing, source, std::nullopt, 0});
  const std::size_t drawn = clip(pixels.rect, shown_.width(), shown_.height()).area();
  const bool source_will_do =
      !source_fits_after.empty() && !ways.empty() && ways.front().needs.changed * 10 >= drawn * 9;
  for (std::size_t i = 0; i < ways.size() && !source_will_do; ++i) {
    if (i > 0 && ways[i].needs.rect.area() > kCheapImage) continue;
    prepare_base(*ways[i].disposing, ways[i].region);
    const FrameGoal goal{&display_.shown(), &base_, ways[i].region, false, &global_,
                         options_.effort,   {}};
    if (std::optional<MadeFrame> made = make_frame(goal, ways[i].needs, scratch_)) {
      OutputFrame out{std::move(made->image), made->rect, delay_of(frame), made->transparent,
                      frame.control ? frame.control->disposal : 0};
      consider({*ways[i].disposing, std::move(out), made->choice, 0});
    }
  }
  const bool whole = pixels.decoded == pixels.rect.area() && pixels.decoded > 0;
  if (whole && !source_fits_after.empty() && options_.effort != LzwEffort::Greedy &&
      2 * best->cost > static_cast<std::int64_t>(source.image.size()) &&
      again_may_win(frame, source, pixels, source_fits_after, best->cost)) {
    const OutputFrame again = encoded_again(frame, source, pixels);
    for (const Disposing* disposing : source_fits_after)
      consider({*disposing, again, std::nullopt, 0});
  }
  return best;
}

// What `frame` costs in bytes after `disposing`, its image `image_bytes`
// long.
std::int64_t Recomposer::cost_of(const Disposing& disposing, const OutputFrame& frame,
                                 std::size_t image_bytes) const {
  const bool held_has_control = held_ && (held_->delay != 0 || held_->transparent);
  const bool has_control = frame.delay != 0 || frame.transparent;
  std::int64_t cost =
      static_cast<std::int64_t>(image_bytes) + (has_control ? kControlBlockBytes : 0) +
      (disposing.disposal != Disposal::Keep && !held_has_control ? kControlBlockBytes : 0);
  if (disposing.held_again) {
    cost += static_cast<std::int64_t>(disposing.held_again->image.size()) -
            static_cast<std::int64_t>(held_->image.size());
  }
  return cost;
}

// The code size for the source's indices encoded again: a whole decoded
// image had one of 2 to 8, and its indices may allow a smaller one.
int Recomposer::code_size_again(const SourceFrame& frame, const FramePixels& pixels) {
  const std::uint8_t highest = *std::max_element(pixels.indices.begin(), pixels.indices.end());
  return std::min<int>(frame.data[0], std::max(2, static_cast<int>(std::bit_width(highest))));
}

// Whether the source's indices encoded again might cost less than `best`
// after one of `fits_after`: not when the length of their data is known
// without encoding them and no disposal makes it cheaper.
bool Recomposer::again_may_win(const SourceFrame& frame, const OutputFrame& source,
                               const FramePixels& pixels,
                               const std::vector<const Disposing*>& fits_after,
                               std::int64_t best) const {
  const std::optional<std::size_t> data_size =
      known_data_size(scratch_, pixels.indices, code_size_again(frame, pixels), options_.effort);
  if (!data_size) return true;
  const std::size_t bytes = source.image.size() - frame.data.size() + *data_size;
  if (bytes >= source.image.size()) return false;  // the source's image is kept
  return std::any_of(fits_after.begin(), fits_after.end(), [&](const Disposing* disposing) {
    return cost_of(*disposing, source, bytes) < best;
  });
}

// The source's image with its decoded indices encoded again, with the
// effort asked for; the same pixels, often in fewer bytes.
Recomposer::OutputFrame Recomposer::encoded_again(const SourceFrame& frame,
                                                  const OutputFrame& source,
                                                  const FramePixels& pixels) const {
  OutputFrame again = source;
  again.image.resize(source.image.size() - frame.data.size());
  encode_image_data(pixels.indices, code_size_again(frame, pixels), options_.effort, again.image);
  if (again.image.size() >= source.image.size()) return source;
  return again;
}

// Unoptimising: the whole screen as one image over the first disposal of
// the held image that allows it; else the source's image where it fits,
// with a warning.
std::optional<Recomposer::Option> Recomposer::whole_screen_option(
    const SourceFrame& frame, const FramePixels& pixels, const std::vector<Disposing>& all) {
  // A source image of the whole screen that shows the moment over nothing
  // is that moment's image as it is.
  const bool over_nothing = !held_ || held_->rect == shown_.whole();  // once it is cleared
  if (over_nothing && pixels.rect == shown_.whole() && pixels.decoded == pixels.rect.area()) {
    prepare_base(all.front(), shown_.whole());
    if (source_fits(pixels, shown_.whole(), std::nullopt)) {
      return Option{all.front(), source_image(frame, pixels), std::nullopt, 0};
    }
  }
  std::optional<Option> source;
  // Too many colours for one table rule every way out; only the source's
  // image is then looked for.
  const bool one_image_may_show_it = !more_colours_than_a_table(display_.shown());
  for (const Disposing& disposing : all) {
    const Rect region = shown_.whole();
    prepare_base(disposing, region);
    const FrameGoal goal{&display_.shown(), &base_, region, true, &global_, options_.effort, {}};
    std::optional<MadeFrame> made;
    if (one_image_may_show_it) made = make_frame(goal, scratch_);
    if (made) {
      OutputFrame out{std::move(made->image), made->rect, delay_of(frame), made->transparent,
                      frame.control ? frame.control->disposal : 0};
      return Option{disposing, std::move(out), made->choice, 0};
    }
    if (!source && source_fits(pixels, region, std::nullopt)) {
      source = Option{disposing, source_image(frame, pixels), std::nullopt, 0};
    }
  }
  warnings_.warn({MessageKind::TooManyColoursToUnoptimize});
  return source;
}

void Recomposer::commit(Option option, Rect changed) {
  if (held_) {
    const Disposing& d = option.disposing;
    if (d.held_again) {
      held_->image = d.held_again->image;
      held_->rect = d.held_again->rect;
      held_->transparent = d.held_again->transparent;
    }
    write_held(disposal_value(d.disposal));
    // What a viewer of the output shows once the held image is disposed of.
    if (d.disposal != Disposal::Restore) under_.copy(shown_, held_->rect);
    if (d.disposal == Disposal::Clear) under_.fill(held_->rect, kTransparent);
  }
  shown_.copy(display_.shown(), changed);
  held_ = std::move(option.frame);
}

void Recomposer::write_held(int disposal) {
  const OutputFrame& held = *held_;
  const bool control = options_.goal == Recomposition::Unoptimize || held.delay != 0 ||
                       held.transparent || disposal >= 2;
  if (control) write_graphic_control(out_, FrameControl{disposal, held.delay, held.transparent});
  out_.write(held.image);
  out_.write(between_);
  between_.clear();
}

void Recomposer::write_through(const SourceFrame& frame) {
  if (frame.control) write_graphic_control(out_, *frame.control);
  out_.put(kImageSeparator);
  out_.write(frame.image.descriptor.data(), frame.image.descriptor.size());
  out_.write(frame.image.local_table.rgb.data(), frame.image.local_table.bytes());
  out_.write(frame.data.data(), frame.data.size());
}

void Recomposer::finish() {
  if (held_) {
    write_held(options_.goal == Recomposition::Unoptimize ? 2 : held_->input_disposal);
    held_.reset();
  }
  out_.write(between_);
  between_.clear();
}

}  // namespace zoetrix
