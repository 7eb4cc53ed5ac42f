#include "gif/lzw_smallest.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace zoetrix::lzw {
namespace {

// Strings longer than this are taken whole: a shorter one can save at most
// one code in so many pixels, and trying each costs more than it saves.
constexpr std::uint32_t kLookaheadLimit = 32;
// A growing table takes a shorter string only when the next one then reaches
// at least this much further: the pixel after a shorter string extends it to
// one the table has, so the decoder's new entry is a second code for it,
// wasted.
constexpr std::uint32_t kGrowingMargin = 3;
// Parsing a growing table both ways is tried again this many tables after
// the shorter strings gained less than kFlexibleGain (in thousandths).
constexpr int kFlexibleRest = 8;
constexpr std::size_t kFlexibleGain = 20;
// A full table is kept only when it costs this much less (in thousandths)
// than a fresh one over the pixels the fresh one takes to fill: the fresh
// table then goes on with strings of those pixels, the full one with older
// ones.
constexpr std::uint64_t kKeepGain = 40;
// The longest strings cost at most a few per cent more than the best parse:
// a full table that loses by more than this (in thousandths) with them is
// not parsed again.
constexpr std::uint64_t kRoughSlack = 30;

std::uint64_t less_by(std::uint64_t bits, std::uint64_t thousandths) {
  return bits - bits * thousandths / 1000;
}

// The width of a code after `codes` codes since a clear.
std::uint32_t code_width(std::uint32_t first_entry, std::uint32_t first_width,
                         std::uint32_t codes) {
  const auto w = static_cast<std::uint32_t>(std::bit_width(first_entry + codes - 1));
  return std::clamp(w, first_width, kMaxWidth);
}

// How a table grows: with the longest string at each step, or with the one
// that lets the next reach furthest.
enum class Growth { Greedy, Flexible };

// Codes not yet sent, and their bits.
struct Codes {
  std::vector<std::uint16_t> codes;
  std::uint64_t bits = 0;

  void clear() {
    codes.clear();
    bits = 0;
  }
  void push(std::uint32_t code, std::uint32_t width) {
    codes.push_back(static_cast<std::uint16_t>(code));
    bits += width;
  }
};

// One table from a clear on, and where its parse of the pixels stands: each
// step sends one code and defines the entry the decoder will define on
// reading the next.
class TableParse {
 public:
  TableParse(std::span<const std::uint8_t> pixels, std::uint32_t first_entry,
             std::uint32_t first_width)
      : pixels_(pixels), first_entry_(first_entry), first_width_(first_width) {}

  void restart(std::size_t at) {
    dictionary_.reset();
    next_ = first_entry_;
    at_ = at;
    for (Match& m : recent_)
      m.at = kNowhere;
    longest_from_.fill(1);
  }

  std::size_t at() const { return at_; }
  bool full() const { return next_ >= kLzwCodes; }

  // Parses until the table is full or the pixels end.
  void grow(Growth growth, Codes& out) {
    out.clear();
    if (growth == Growth::Greedy) {
      grow_greedy(out);
      return;
    }
    while (at_ < pixels_.size() && !full()) {
      const std::uint32_t width = next_width();
      out.push(step(pixels_.size(), kGrowingMargin), width);
    }
  }

  // The bits of the longest strings from at() to `end` with the full table,
  // or more than `limit` once they are.
  std::uint64_t greedy_bits(std::size_t end, std::uint64_t limit) const {
    std::uint64_t bits = 0;
    for (std::size_t at = at_; at < end && bits <= limit; bits += kMaxWidth) {
      std::uint32_t code = pixels_[at++];
      for (; at < end; ++at) {
        code = dictionary_.find(code, pixels_[at]);
        if (code == Dictionary::kNone) break;
      }
    }
    return bits;
  }

  // With the full table: the codes up to `end`, or fewer once their bits are
  // more than `limit`. Each string is the one after which the next reaches
  // furthest, which with a table that no longer changes sends the fewest
  // codes.
  void parse_full(std::size_t end, std::uint64_t limit, Codes& out) {
    out.clear();
    while (at_ < end && out.bits <= limit)
      out.push(step(end, 1), kMaxWidth);
  }

 private:
  std::uint32_t next_width() const {
    return code_width(first_entry_, first_width_, next_ - first_entry_);
  }

  void grow_greedy(Codes& out) {
    const std::size_t n = pixels_.size();
    std::uint32_t code = pixels_[at_];
    std::size_t start = at_;
    for (std::size_t i = at_ + 1; i < n; ++i) {
      const std::uint32_t index = pixels_[i];
      const Dictionary::Found found = dictionary_.look_up(code, index);
      if (found.code != Dictionary::kNone) {
        code = found.code;
        continue;
      }
      out.push(code, next_width());
      dictionary_.add_at(found, code, index, next_);
      note(code, i - start + 1, pixels_[start]);
      if (full()) {
        at_ = i;
        return;
      }
      code = index;
      start = i;
    }
    out.push(code, next_width());
    at_ = n;
  }

  // Sends the string at at() that ends no later than `end` and lets the next
  // one reach furthest (a shorter one only when it reaches `margin`
  // further), and returns its code.
  std::uint32_t step(std::size_t end, std::uint32_t margin) {
    const Match m = longest_now(at_);
    const auto longest = static_cast<std::uint32_t>(std::min<std::size_t>(m.length, end - at_));
    std::uint32_t length = longest;
    if (longest > 1 && longest <= kLookaheadLimit && at_ + longest < pixels_.size())
      length = furthest_reaching(longest, margin);
    std::uint32_t code = m.code;
    for (std::uint32_t i = length; i < m.length; ++i)
      code = prefix_[code];
    at_ += length;
    define(code, length, length < m.length);
    return code;
  }

  // The longest string the table knew at a position when it was asked:
  // its length and code; `entries` is how many entries the table had then.
  struct Match {
    std::size_t at;
    std::uint32_t length;
    std::uint32_t code;
    std::uint32_t entries;
  };

  // The longest string at `from` in the table as it is now.
  Match longest_now(std::size_t from) {
    Match& m = match_at(from);
    if (m.entries != next_) {
      extend(m);  // entries defined since can only make it longer
      m.entries = next_;
    }
    return m;
  }

  // The longest string at `from`, found when first asked for since the
  // restart (an entry defined since can make it longer: close enough for
  // choosing).
  Match& match_at(std::size_t from) {
    Match& m = recent_[from % kRecent];
    if (m.at != from) {
      m = {from, 1, pixels_[from], next_};
      extend(m);
    }
    return m;
  }

  void extend(Match& m) const {
    for (; m.at + m.length < pixels_.size(); ++m.length) {
      const std::uint32_t longer = dictionary_.find(m.code, pixels_[m.at + m.length]);
      if (longer == Dictionary::kNone) break;
      m.code = longer;
    }
  }

  // The length of at most `longest` at at() after which the next string
  // reaches furthest; a shorter one only when it reaches `margin` further.
  std::uint32_t furthest_reaching(std::uint32_t longest, std::uint32_t margin) {
    std::uint32_t length = longest;
    std::size_t reach = longest + match_at(at_ + longest).length;
    for (std::uint32_t l = longest - 1; l >= 1; --l) {
      // Skipped when no string the table has can reach further from there.
      if (l + longest_from_[pixels_[at_ + l]] < reach + margin) continue;
      const std::size_t r = l + match_at(at_ + l).length;
      if (r >= reach + margin) {
        reach = r;
        length = l;
      }
    }
    return length;
  }

  // The decoder defines the string of `code` (`length` pixels, up to at())
  // followed by the next pixel when it reads the next code. When the string
  // was not the longest, the table has that one already: the new entry goes
  // unused.
  void define(std::uint32_t code, std::uint32_t length, bool known) {
    if (full() || at_ >= pixels_.size()) return;
    if (known) {
      ++next_;
    } else {
      add(code, pixels_[at_], length + 1, pixels_[at_ - length]);
    }
  }

  // Defines the next entry as `code` followed by `index`, a string of
  // `length` pixels that starts with `first`.
  void add(std::uint32_t code, std::uint32_t index, std::size_t length, std::uint32_t first) {
    dictionary_.add(code, index, next_);
    note(code, length, first);
  }

  // The rest of defining the next entry, once it is in the dictionary.
  void note(std::uint32_t code, std::size_t length, std::uint32_t first) {
    prefix_[next_] = static_cast<std::uint16_t>(code);
    ++next_;
    std::uint16_t& longest = longest_from_[first];
    longest = std::max(longest, static_cast<std::uint16_t>(length));
  }

  static constexpr std::size_t kRecent = 2 * kLookaheadLimit;
  static constexpr std::size_t kNowhere = ~std::size_t{0};

  std::span<const std::uint8_t> pixels_;
  const std::uint32_t first_entry_;
  const std::uint32_t first_width_;
  Dictionary dictionary_;
  std::array<std::uint16_t, kLzwCodes> prefix_{};
  // The length of the longest string that starts with each colour index.
  std::array<std::uint16_t, 256> longest_from_{};
  std::uint32_t next_ = 0;
  std::size_t at_ = 0;
  // The longest strings at the positions asked for lately.
  std::array<Match, kRecent> recent_{};
};

// A table and the codes of its parse not yet sent.
struct Epoch {
  std::unique_ptr<TableParse> table;
  Codes codes;
};

class SmallestEncoder {
 public:
  SmallestEncoder(std::span<const std::uint8_t> pixels, CodePacker& packer, int minimum_code_size)
      : pixels_(pixels), packer_(packer) {
    first_width_ = static_cast<std::uint32_t>(minimum_code_size) + 1;
  }

  void run() {
    Epoch& first = fresh_epoch(0);
    send(first.codes);
    std::swap(current_, first);
    while (current_.table->at() < pixels_.size())
      keep_or_clear();
  }

 private:
  // With a full table: parses the pixels ahead after a clear until the new
  // table is full, and with the full table, and sends the cheaper.
  void keep_or_clear() {
    const std::size_t from = current_.table->at();
    Epoch& fresh = fresh_epoch(from);
    const std::size_t to = fresh.table->at();
    const std::uint64_t limit = less_by(fresh.codes.bits + kMaxWidth, kKeepGain);
    TableParse& full = *current_.table;
    bool keep = full.greedy_bits(to, limit + limit * kRoughSlack / 1000) <=
                limit + limit * kRoughSlack / 1000;
    if (keep) {
      full.parse_full(to, limit, current_.codes);
      keep = full.at() == to && current_.codes.bits <= limit;
    }
    if (keep) {
      send(current_.codes);
    } else {
      packer_.clear();
      send(fresh.codes);
      std::swap(current_, fresh);
    }
  }

  // Parses from `from` after a clear, and returns the table that fills
  // further on (or that costs fewer bits to the end): the longest strings,
  // and, where that paid lately, the furthest reaching.
  Epoch& fresh_epoch(std::size_t from) {
    table_of(greedy_).restart(from);
    greedy_.table->grow(Growth::Greedy, greedy_.codes);
    if (flexible_rest_ > 0) {
      --flexible_rest_;
      return greedy_;
    }
    table_of(flexible_).restart(from);
    flexible_.table->grow(Growth::Flexible, flexible_.codes);
    const std::size_t g = greedy_.table->at() - from, f = flexible_.table->at() - from;
    if (g == f && f == pixels_.size() - from)
      return flexible_.codes.bits < greedy_.codes.bits ? flexible_ : greedy_;
    if (f * 1000 <= g * (1000 + kFlexibleGain)) flexible_rest_ = kFlexibleRest;
    return f > g ? flexible_ : greedy_;
  }

  // The epoch's table, made when first needed (a small image needs two).
  TableParse& table_of(Epoch& epoch) {
    if (!epoch.table)
      epoch.table = std::make_unique<TableParse>(pixels_, packer_.first_entry(), first_width_);
    return *epoch.table;
  }

  void send(const Codes& codes) {
    for (std::uint16_t code : codes.codes)
      packer_.put(code);
  }

  std::span<const std::uint8_t> pixels_;
  CodePacker& packer_;
  std::uint32_t first_width_;
  Epoch current_, greedy_, flexible_;
  int flexible_rest_ = 0;
};

}  // namespace

void encode_smallest(std::span<const std::uint8_t> indices, int minimum_code_size,
                     CodePacker& packer) {
  SmallestEncoder(indices, packer, minimum_code_size).run();
}

}  // namespace zoetrix::lzw
