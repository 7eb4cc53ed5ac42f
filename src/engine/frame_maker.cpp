#include "engine/frame_maker.h"

#include <algorithm>
#include <array>
#include <bit>

namespace zoetrix {
namespace {

// Colours to indices: a small open-addressed table, the first index given
// for a colour kept.
class ColourMap {
 public:
  ColourMap() { slots_.fill(kEmpty); }

  int find(Pixel p) const {
    for (std::size_t s = slot(p);; s = (s + 1) & (kSlots - 1)) {
      if (slots_[s] == kEmpty) return -1;
      if (keys_[s] == p) return slots_[s];
    }
  }
  void add(Pixel p, int index) {
    for (std::size_t s = slot(p);; s = (s + 1) & (kSlots - 1)) {
      if (slots_[s] == kEmpty) {
        keys_[s] = p;
        slots_[s] = static_cast<std::int16_t>(index);
        return;
      }
      if (keys_[s] == p) return;
    }
  }

 private:
  static constexpr std::size_t kSlots = 1024;  // four times the colours a table holds
  static constexpr std::int16_t kEmpty = -1;
  static std::size_t slot(Pixel p) { return (p * 0x9E3779B1U) >> 22; }

  std::array<Pixel, kSlots> keys_{};
  std::array<std::int16_t, kSlots> slots_{};
};

// What the target needs within the area: the changed pixels' rectangle and
// their colours, in the order first met.
struct Needs {
  bool drawable = true;  // no changed pixel is transparent or unknown
  Rect rect;
  std::size_t changed = 0;
  std::vector<Pixel> colours;  // more than 256 means too many
};

bool changed_at(const FrameGoal& goal, Pixel t, Pixel b) {
  return goal.whole_screen ? is_colour(t) : t != b;
}

Needs find_needs(const FrameGoal& goal) {
  Needs needs;
  ColourMap seen;
  int left = goal.area.right(), right = goal.area.left, top = goal.area.bottom(), bottom = -1;
  for (int y = goal.area.top; y < goal.area.bottom(); ++y) {
    const Pixel* t = goal.target->row(y);
    const Pixel* b = goal.base->row(y);
    for (int x = goal.area.left; x < goal.area.right(); ++x) {
      if (!is_colour(t[x])) {
        if (t[x] != b[x]) needs.drawable = false;
        continue;
      }
      if (!changed_at(goal, t[x], b[x])) continue;
      ++needs.changed;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = y + 1;
      if (seen.find(t[x]) < 0 && needs.colours.size() <= 256) {
        seen.add(t[x], 0);
        needs.colours.push_back(t[x]);
      }
    }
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

// A colour table for the image: the global one, or one of its own.
struct TablePlan {
  bool global = false;
  ColourMap index;
  Palette colours{};  // for the rule that continues runs
  int entries = 0;    // of its own table
  std::optional<int> transparent;
};

bool plan_global(const FrameGoal& goal, const Needs& needs, TablePlan& plan) {
  const ColourTable& g = *goal.global;
  if (g.entries == 0) return false;
  plan.global = true;
  plan.colours = palette_of(g);
  for (int i = 0; i < g.entries; ++i)
    plan.index.add(plan.colours[static_cast<std::size_t>(i)], i);
  std::array<bool, 256> used{};
  for (Pixel c : needs.colours) {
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

void plan_local(const Needs& needs, TablePlan& plan) {
  const int n = static_cast<int>(needs.colours.size());
  const bool keeps_some = needs.changed < needs.rect.area();
  plan.colours.fill(opaque(0, 0, 0));
  for (int i = 0; i < n; ++i) {
    plan.colours[static_cast<std::size_t>(i)] = needs.colours[static_cast<std::size_t>(i)];
    plan.index.add(needs.colours[static_cast<std::size_t>(i)], i);
  }
  if (keeps_some && n < 256) plan.transparent = n;
  const int wanted = std::max(2, n + (plan.transparent ? 1 : 0));
  plan.entries = static_cast<int>(std::bit_ceil(static_cast<unsigned>(wanted)));
}

// Fills `out` with the image's indices; false when a pixel cannot be shown.
// `highest` gets the highest index used.
bool build_indices(const FrameGoal& goal, const Rect& rect, const TablePlan& plan, int unchanged,
                   std::vector<std::uint8_t>& out, int& highest) {
  out.resize(rect.area());
  const int transparent = plan.transparent.value_or(-1);
  std::size_t k = 0;
  int previous = -1;
  highest = 0;
  for (int y = rect.top; y < rect.bottom(); ++y) {
    const Pixel* t = goal.target->row(y);
    const Pixel* b = goal.base->row(y);
    const bool row_in_area = y >= goal.area.top && y < goal.area.bottom();
    for (int x = rect.left; x < rect.right(); ++x) {
      const bool in_area = row_in_area && x >= goal.area.left && x < goal.area.right();
      const int own = is_colour(t[x]) ? plan.index.find(t[x]) : -1;
      int index;
      if (in_area && changed_at(goal, t[x], b[x])) {
        index = own;
      } else if (unchanged == 1) {
        index = own >= 0 ? own : transparent;
      } else if (unchanged == 2 && previous >= 0 && previous != transparent &&
                 plan.colours[static_cast<std::size_t>(previous)] == t[x]) {
        index = previous;
      } else {
        index = transparent >= 0 ? transparent : own;
      }
      if (index < 0) return false;
      out[k++] = static_cast<std::uint8_t>(index);
      previous = index;
      highest = std::max(highest, index);
    }
  }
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
  const int size_field = std::bit_width(static_cast<unsigned>(plan.entries)) - 2;
  head.push_back(static_cast<char>(kColourTableFlag | size_field));
  for (int i = 0; i < plan.entries; ++i) {
    const Pixel p = plan.colours[static_cast<std::size_t>(i)];
    head.push_back(static_cast<char>(p & 0xFF));
    head.push_back(static_cast<char>((p >> 8) & 0xFF));
    head.push_back(static_cast<char>((p >> 16) & 0xFF));
  }
  return head;
}

struct Attempt {
  FrameChoice choice;
  std::size_t size = 0;
};

}  // namespace

std::optional<MadeFrame> make_frame(const FrameGoal& goal, FrameScratch& scratch,
                                    const FrameChoice* fixed) {
  const Needs needs = find_needs(goal);
  if (!needs.drawable || needs.colours.size() > 256) return std::nullopt;

  TablePlan global, local;
  const bool global_fits = plan_global(goal, needs, global);
  plan_local(needs, local);

  std::optional<Attempt> best;
  int highest = 0;
  const auto attempt = [&](const FrameChoice& choice) {
    const TablePlan& plan = choice.global_table ? global : local;
    if (!build_indices(goal, needs.rect, plan, choice.unchanged, scratch.indices, highest)) return;
    scratch.data.clear();
    encode_image_data(scratch.indices, code_size_for(highest), LzwEffort::Greedy, scratch.data);
    const std::size_t size = scratch.data.size() + 3 * static_cast<std::size_t>(plan.entries);
    if (!best || size < best->size) best = Attempt{choice, size};
  };
  if (fixed != nullptr) {
    best = Attempt{*fixed, 0};
  } else {
    for (const bool use_global : {true, false}) {
      if (use_global && !global_fits) continue;
      for (int unchanged = 0; unchanged < (goal.whole_screen ? 1 : 3); ++unchanged)
        attempt({use_global, unchanged});
    }
    if (!best) return std::nullopt;
  }

  const TablePlan& plan = best->choice.global_table ? global : local;
  if (!build_indices(goal, needs.rect, plan, best->choice.unchanged, scratch.indices, highest)) {
    return std::nullopt;
  }
  MadeFrame made;
  made.rect = needs.rect;
  made.choice = best->choice;
  made.image = image_head(needs.rect, plan);
  encode_image_data(scratch.indices, code_size_for(highest), goal.effort, made.image);
  const bool uses_transparent =
      plan.transparent &&
      std::find(scratch.indices.begin(), scratch.indices.end(),
                static_cast<std::uint8_t>(*plan.transparent)) != scratch.indices.end();
  if (uses_transparent) made.transparent = static_cast<std::uint8_t>(*plan.transparent);
  return made;
}

}  // namespace zoetrix
