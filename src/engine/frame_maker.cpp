#include "engine/frame_maker.h"

#include <algorithm>
#include <array>
#include <bit>

namespace zoetrix {
namespace {

// Colours to indices: an open-addressed table sparse enough that a colour
// is mostly found at its first slot, the first index given for a colour
// kept.
class ColourMap {
 public:
  ColourMap() { slots_.fill(Slot{kNoPixel, -1}); }

  // The index of `p`, -1 when it has none; the last answer is remembered,
  // since neighbouring pixels are mostly alike.
  int find(Pixel p) const {
    if (p == last_key_) return last_value_;
    last_key_ = p;
    for (std::size_t s = slot(p);; s = (s + 1) & (kSlots - 1)) {
      if (slots_[s].key == p || slots_[s].index < 0) return last_value_ = slots_[s].index;
    }
  }
  void add(Pixel p, int index) {
    last_key_ = kNoPixel;
    for (std::size_t s = slot(p);; s = (s + 1) & (kSlots - 1)) {
      if (slots_[s].key == p) return;
      if (slots_[s].index < 0) {
        slots_[s] = Slot{p, index};
        return;
      }
    }
  }

 private:
  struct Slot {
    Pixel key;
    int index;
  };
  static constexpr std::size_t kSlots = 4096;  // sixteen times the colours a table holds
  // No colour, transparent or unknown pixel is this.
  static constexpr Pixel kNoPixel = 0x00FFFFFFU;
  static std::size_t slot(Pixel p) { return (p * 0x9E3779B1U) >> 20; }

  std::array<Slot, kSlots> slots_{};
  mutable Pixel last_key_ = kNoPixel;
  mutable int last_value_ = -1;
};

// Whether the target's pixel `t` must be drawn over the base's `b`.
bool to_draw(Pixel t, Pixel b, bool whole_screen) {
  return is_colour(t) && (whole_screen || t != b);
}

bool changed_at(const FrameGoal& goal, Pixel t, Pixel b) {
  return goal.whole_screen ? is_colour(t) : t != b;
}

// A colour table for the image: the global one, or one of its own.
struct TablePlan {
  bool global = false;
  ColourMap index;
  Palette colours{};  // for the rule that continues runs
  int entries = 0;    // of its own table
  std::optional<int> transparent;
};

bool plan_global(const FrameGoal& goal, const std::vector<Pixel>& colours, TablePlan& plan) {
  const ColourTable& g = *goal.global;
  if (g.entries == 0) return false;
  plan.global = true;
  plan.colours = palette_of(g);
  for (int i = 0; i < g.entries; ++i)
    plan.index.add(plan.colours[static_cast<std::size_t>(i)], i);
  std::array<bool, 256> used{};
  for (Pixel c : colours) {
    const int i = plan.index.find(c);
    if (i < 0) return false;
    used[static_cast<std::size_t>(i)] = true;
  }
  for (int i = 0; i < g.entries; ++i) {
    if (!used[static_cast<std::size_t>(i)]) {
      plan.transparent = i;
      break;
    }
  }
  return true;
}

// A table of the image's own for the colours of the pixels it draws, in
// the order first met, and a transparent index where it leaves pixels;
// false when they are more than 256.
bool plan_local(const FrameGoal& goal, const FrameNeeds& needs, std::vector<Pixel>& colours,
                TablePlan& plan) {
  const Rect& r = needs.rect;
  for (int y = r.top; y < r.bottom(); ++y) {
    const Pixel* t = goal.target->row(y);
    const Pixel* b = goal.base->row(y);
    const bool row_in_area = y >= goal.area.top && y < goal.area.bottom();
    for (int x = r.left; x < r.right(); ++x) {
      const Pixel p = t[x];
      const bool in_area = row_in_area && x >= goal.area.left && x < goal.area.right();
      if (!in_area || !is_colour(p) || !changed_at(goal, p, b[x]) || plan.index.find(p) >= 0) {
        continue;
      }
      if (colours.size() == 256) return false;
      plan.index.add(p, static_cast<int>(colours.size()));
      plan.colours[colours.size()] = p;
      colours.push_back(p);
    }
  }
  const int n = static_cast<int>(colours.size());
  if (needs.changed < r.area() && n < 256) plan.transparent = n;
  const int wanted = std::max(2, n + (plan.transparent ? 1 : 0));
  plan.entries = static_cast<int>(std::bit_ceil(static_cast<unsigned>(wanted)));
  return true;
}

// Fills `out` with the image's indices; false when a pixel cannot be shown.
// `highest` gets the highest index used.
bool build_indices(const FrameGoal& goal, const Rect& rect, const TablePlan& plan, int unchanged,
                   std::vector<std::uint8_t>& out, int& highest) {
  out.resize(rect.area());
  const int transparent = plan.transparent.value_or(-1);
  std::uint8_t* o = out.data();
  int previous = -1;
  int high = 0;
  for (int y = rect.top; y < rect.bottom(); ++y) {
    const Pixel* t = goal.target->row(y);
    const Pixel* b = goal.base->row(y);
    const bool row_in_area = y >= goal.area.top && y < goal.area.bottom();
    for (int x = rect.left; x < rect.right(); ++x) {
      const bool in_area = row_in_area && x >= goal.area.left && x < goal.area.right();
      const Pixel p = t[x];
      int index;
      if (in_area && changed_at(goal, p, b[x])) {
        index = plan.index.find(p);
      } else if (unchanged == 2 && previous >= 0 && previous != transparent &&
                 plan.colours[static_cast<std::size_t>(previous)] == p) {
        index = previous;
      } else if (unchanged == 1 || transparent < 0) {
        const int own = is_colour(p) ? plan.index.find(p) : -1;
        index = own >= 0 ? own : transparent;
      } else {
        index = transparent;
      }
      if (index < 0) return false;
      *o++ = static_cast<std::uint8_t>(index);
      previous = index;
      high = std::max(high, index);
    }
  }
  highest = high;
  return true;
}

int code_size_for(int highest_index) {
  return std::max(2, static_cast<int>(std::bit_width(static_cast<unsigned>(highest_index))));
}

// The image separator, descriptor and colour table of an image of `rect`.
std::string image_head(const Rect& rect, const TablePlan& plan) {
  std::string head;
  const auto put16 = [&](int v) {
    head.push_back(static_cast<char>(v & 0xFF));
    head.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  head.push_back(static_cast<char>(kImageSeparator));
  put16(rect.left);
  put16(rect.top);
  put16(rect.width);
  put16(rect.height);
  if (plan.global) {
    head.push_back(0);
    return head;
  }
  const int size_field = static_cast<int>(std::bit_width(static_cast<unsigned>(plan.entries))) - 2;
  head.push_back(static_cast<char>(kColourTableFlag | size_field));
  for (int i = 0; i < plan.entries; ++i) {
    const Pixel p = plan.colours[static_cast<std::size_t>(i)];
    head.push_back(static_cast<char>(p & 0xFF));
    head.push_back(static_cast<char>((p >> 8) & 0xFF));
    head.push_back(static_cast<char>((p >> 16) & 0xFF));
  }
  return head;
}

// The table that should cost least for a large image: its own table costs
// its bytes, but may need narrower codes than the global one.
bool global_pays(const FrameNeeds& needs, const std::vector<Pixel>& colours,
                 const TablePlan& global, const TablePlan& local) {
  int highest = global.transparent.value_or(0);
  for (Pixel c : colours)
    highest = std::max(highest, global.index.find(c));
  const int wider = code_size_for(highest) - code_size_for(local.entries - 1);
  // LZW codes carry about two pixels each.
  const std::size_t saved = needs.rect.area() * static_cast<std::size_t>(std::max(wider, 0)) / 16;
  return saved <= 3 * static_cast<std::size_t>(local.entries);
}

// Images up to this many pixels are made every way, to keep the smallest.
constexpr std::size_t kTryEveryWay = std::size_t{1} << 12;

}  // namespace

bool more_colours_than_a_table(const Canvas& canvas) {
  ColourMap seen;
  int colours = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    const Pixel* row = canvas.row(y);
    for (int x = 0; x < canvas.width(); ++x) {
      const Pixel p = row[x];
      if (!is_colour(p) || seen.find(p) >= 0) continue;
      if (++colours > 256) return true;
      seen.add(p, colours);
    }
  }
  return false;
}

FrameNeeds measure_frame(const FrameGoal& goal) {
  FrameNeeds needs;
  int left = goal.area.right(), right = goal.area.left, top = goal.area.bottom(), bottom = -1;
  const int from = goal.area.left, to = goal.area.right();
  const bool whole = goal.whole_screen;
  for (int y = goal.area.top; y < goal.area.bottom(); ++y) {
    const Pixel* t = goal.target->row(y);
    const Pixel* b = goal.base->row(y);
    // Counted without a branch, so that the compiler takes several pixels
    // at a time: most rows of a changed area are counted whole.
    std::size_t changed = 0;
    unsigned undrawable = 0;
    for (int x = from; x < to; ++x) {
      const Pixel p = t[x];
      const unsigned differs = p != b[x];
      const unsigned colour = is_colour(p);
      changed += (differs | whole) & colour;
      undrawable |= differs & (colour ^ 1U);
    }
    if (undrawable != 0) needs.drawable = false;
    if (changed == 0) continue;
    needs.changed += changed;
    int row_left = from, row_right = to - 1;
    while (!to_draw(t[row_left], b[row_left], whole))
      ++row_left;
    while (!to_draw(t[row_right], b[row_right], whole))
      --row_right;
    left = std::min(left, row_left);
    right = std::max(right, row_right + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (goal.whole_screen) {
    needs.rect = goal.target->whole();
  } else if (bottom >= 0 || !goal.cover.empty()) {
    const Rect changed = bottom >= 0 ? Rect{left, top, right - left, bottom - top} : Rect{};
    needs.rect = unite(changed, goal.cover);
  } else {
    // Nothing changed: one pixel, left as it is.
    needs.rect = goal.area.empty() ? Rect{0, 0, 1, 1} : Rect{goal.area.left, goal.area.top, 1, 1};
  }
  return needs;
}

std::optional<MadeFrame> make_frame(const FrameGoal& goal, const FrameNeeds& needs,
                                    FrameScratch& scratch, const FrameChoice* fixed) {
  if (!needs.possible()) return std::nullopt;
  TablePlan global, local;
  std::vector<Pixel> colours;
  local.colours.fill(opaque(0, 0, 0));
  if (!plan_local(goal, needs, colours, local)) return std::nullopt;
  const bool global_fits = plan_global(goal, colours, global);

  int highest = 0;
  std::optional<FrameChoice> choice;
  bool built = false;  // scratch.indices hold the choice's
  if (fixed != nullptr) {
    choice = *fixed;
  } else if (needs.rect.area() > kTryEveryWay) {
    const bool global_first = global_fits && global_pays(needs, colours, global, local);
    for (const bool use_global : {global_first, !global_first}) {
      if (use_global && !global_fits) continue;
      const TablePlan& plan = use_global ? global : local;
      if (build_indices(goal, needs.rect, plan, 2, scratch.indices, highest)) {
        choice = FrameChoice{use_global, 2};
        built = true;
        break;
      }
    }
  } else {
    std::size_t smallest = 0;
    for (const bool use_global : {true, false}) {
      if (use_global && !global_fits) continue;
      const TablePlan& plan = use_global ? global : local;
      for (int unchanged = 0; unchanged < (goal.whole_screen ? 1 : 3); ++unchanged) {
        if (!build_indices(goal, needs.rect, plan, unchanged, scratch.indices, highest)) continue;
        scratch.data.clear();
        encode_image_data(scratch.indices, code_size_for(highest), LzwEffort::Greedy, scratch.data);
        const std::size_t size = scratch.data.size() + 3 * static_cast<std::size_t>(plan.entries);
        if (!choice || size < smallest) {
          choice = FrameChoice{use_global, unchanged};
          smallest = size;
        }
      }
    }
  }
  if (!choice) return std::nullopt;
  const TablePlan& plan = choice->global_table ? global : local;
  if (!built &&
      !build_indices(goal, needs.rect, plan, choice->unchanged, scratch.indices, highest)) {
    return std::nullopt;
  }
  MadeFrame made;
  made.rect = needs.rect;
  made.choice = *choice;
  made.image = image_head(needs.rect, plan);
  const std::size_t head = made.image.size();
  encode_image_data(scratch.indices, code_size_for(highest), goal.effort, made.image);
  LastEncoding& last = scratch.last;
  last.indices.assign(scratch.indices.begin(), scratch.indices.end());
  last.code_size = code_size_for(highest);
  last.effort = goal.effort;
  last.data_size = made.image.size() - head;
  const bool uses_transparent =
      plan.transparent &&
      std::find(scratch.indices.begin(), scratch.indices.end(),
                static_cast<std::uint8_t>(*plan.transparent)) != scratch.indices.end();
  if (uses_transparent) made.transparent = static_cast<std::uint8_t>(*plan.transparent);
  return made;
}

std::optional<std::size_t> known_data_size(const FrameScratch& scratch,
                                           std::span<const std::uint8_t> indices, int code_size,
                                           LzwEffort effort) {
  const LastEncoding& last = scratch.last;
  if (last.code_size != code_size || last.effort != effort || last.indices.size() != indices.size())
    return std::nullopt;
  std::array<std::int16_t, 256> to, from;
  to.fill(-1);
  from.fill(-1);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint8_t a = indices[i], b = last.indices[i];
    if (to[a] == b) continue;
    if (to[a] >= 0 || from[b] >= 0) return std::nullopt;
    to[a] = b;
    from[b] = a;
  }
  return last.data_size;
}

}  // namespace zoetrix
