// Image data copier and LZW code tracker.
//
// GIF image data is a minimum code size byte followed by sub-blocks (a length
// byte, then that many bytes) and a zero length byte. Nothing in that framing
// says where the LZW code stream ends, and encoders do not always put the
// terminator right after the end code, so the copier follows the codes the way
// a decoder does: it keeps which codes are defined, which code each one
// extends, and the current code width, but no pixels. Every byte it reads goes
// to the output unchanged.

#include <bit>
#include <cstring>

#include "driver/the_end.h"
#include "merge/merge.h"

namespace zoetrix {
namespace {

// The highest index a new table entry can get, and the highest code the
// tracker takes at all (codes above it can come only from 13-bit streams).
constexpr std::uint32_t kLastEntry = 4099;
constexpr std::uint32_t kMaxCode = 4100;
// A prefix chain longer than this cannot come from a real encoder: the chain
// runs in a circle or through stale entries.
constexpr std::int32_t kMaxChain = 4100;

struct NoTrace {
  void operator()(std::uint32_t, std::uint32_t) const {}
};

struct VectorTrace {
  std::vector<TracedCode>* codes;
  void operator()(std::uint32_t code, std::uint32_t width) const {
    codes->push_back({code, width});
  }
};

[[noreturn, gnu::noinline]] void eof_in_data() {
  TheEnd1("EOF in data stream\n");
}

// Entries below this can be defined without the width growing.
std::uint32_t grow_limit(std::int32_t incsize) {
  return std::min(static_cast<std::uint32_t>(incsize), kLastEntry + 1);
}

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Walks the chain of prefix links from `code` to a root. Returns false when
// it is longer than any encoder can make (it then runs in a circle or
// through stale entries), with the count and the link where it stopped.
[[gnu::noinline]] bool walk_chain(const TableEntry* table, std::uint32_t code, std::int32_t& count,
                                  std::int32_t& link) {
  std::int32_t i = 0;
  std::int32_t e = static_cast<std::int32_t>(code);
  for (;;) {
    ++i;
    link = table[static_cast<std::uint32_t>(e)].prefix;
    if (i > kMaxChain) {
      count = i;
      return false;
    }
    if (link < 0) return true;
    e = link;
  }
}

[[noreturn, gnu::noinline]] void chain_too_long(std::int32_t count, std::int32_t link) {
  TheEnd1(format("Error: Sending i=%ld index=%ld\n", static_cast<long>(count),
                 static_cast<long>(link)));
}

[[gnu::noinline]] void code_out_of_range(MergeState& st, std::uint32_t code, std::int32_t incsize,
                                         std::uint32_t width) {
  const LzwState& t = st.lzw;
  st.log->say(format("\nError! in stream=%lx \n", static_cast<unsigned long>(code)));
  st.log->say(format("CLEAR=%lx INCSIZE=%lx EOI=%lx code_size=%lx \n",
                     static_cast<unsigned long>(t.CLEAR), static_cast<unsigned long>(incsize),
                     static_cast<unsigned long>(t.EOI), static_cast<unsigned long>(width)));
}

// Defines `index` as extending `prev`, a root or an entry defined in order
// since the last clear: its chain is safe.
inline void define_entry(TableEntry* table, std::uint8_t* safe, std::uint32_t index,
                         std::int32_t prev) {
  safe[index] = 1;
  table[index] = {1, prev};
}

// The reading state as follow_codes keeps it in locals.
struct Held {
  std::uint64_t acc;
  std::uint32_t nbits;
  std::int32_t block;
  std::uint32_t width;
  std::int32_t incsize;
  std::uint32_t nextab;
};

// Hands the reading state back to LzwState. After a code has been taken,
// whole bytes still held were fetched ahead of need and go back to the
// input; in the middle of a code every byte held is part of it. (The state
// comes by value, so that the caller's locals can stay in registers.)
void hand_back(LzwState& t, Reader& in, Held h, bool after_code) {
  const std::uint32_t ahead = after_code ? h.nbits / 8 : 0;
  in.rewind(ahead);
  t.num_bits = h.nbits - 8 * ahead;
  t.bits = static_cast<std::uint32_t>(h.acc & ((std::uint64_t{1} << t.num_bits) - 1));
  t.gif_block_size = h.block + static_cast<std::int32_t>(ahead);
  t.code_size = h.width;
  t.INCSIZE = h.incsize;
  t.nextab = h.nextab;
}

// Follows the codes up to the end code. Returns false when a zero length
// byte ended the data first.
//
// The reading state is kept in locals while the codes go by, and handed
// back to LzwState on the way out. Inside a sub-block whose next 8 bytes are
// buffered, whole bytes are taken into a 64-bit word at once; any byte taken
// ahead of need is given back before anything can observe the input's
// position, so the input always stands right after the byte that completed
// the last code, as if it were read a byte at a time.
template <bool Walk, class Trace>
bool follow_codes(MergeState& st, Reader& in, const Trace& trace) {
  LzwState& t = st.lzw;
  TableEntry* const table = t.table.data();
  std::uint8_t* const safe = t.safe.data();

  std::uint64_t acc = t.bits;
  std::uint32_t nbits = t.num_bits;
  std::int32_t block = t.gif_block_size;
  std::uint32_t width = t.code_size;
  std::int32_t incsize = t.INCSIZE;
  std::uint32_t nextab = t.nextab;
  std::uint32_t clear = static_cast<std::uint32_t>(t.CLEAR);
  std::uint32_t eoi = static_cast<std::uint32_t>(t.EOI);
  bool first = true;
  std::int32_t prev = 0;
  std::int32_t count = 0;  // where a chain walk stopped, for its message
  std::int32_t link = 0;
  // While the codes since the last clear are in order, `next` is the entry
  // the next code defines, and the table is only written, never searched.
  bool in_order = true;
  bool in_order_after_first = false;  // in order, and past the first code
  std::uint32_t next = nextab;
  // The lowest entry whose definition widens the codes, or 4100.
  std::uint32_t grow_at = grow_limit(incsize);
  for (;;) {
    if (!Walk && in_order_after_first) {
      // The common case on its own, with only what it needs in registers:
      // a stream in order, codes of defined entries or of the entry about
      // to be defined, whole bytes inside the current sub-block, and a
      // width that cannot change. Anything else leaves the loop before its
      // code is taken, and the code is handled below.
      const std::uint8_t* const start = in.peek();
      const std::uint8_t* p = start;
      const std::uint8_t* const lim = p + std::min(in.buffered(), static_cast<std::size_t>(block));
      const std::uint32_t mask = gif_mask[width];
      const std::uint32_t limit = grow_at;
      const std::uint32_t cl = clear;
      std::uint64_t a = acc;
      std::uint32_t nb = nbits;
      std::uint32_t nx = next;
      std::int32_t pv = prev;
      for (;;) {
        if (nb < width) {
          if (lim - p < 8) break;
          const std::uint32_t take = (63 - nb) / 8;
          a |= (load_le64(p) & ((std::uint64_t{1} << (8 * take)) - 1)) << nb;
          nb += 8 * take;
          p += take;
        }
        const std::uint32_t code = static_cast<std::uint32_t>(a) & mask;
        if (code > nx || code - cl < 2 || nx >= limit) break;
        a >>= width;
        nb -= width;
        trace(code, width);
        define_entry(table, safe, nx++, pv);
        pv = static_cast<std::int32_t>(code);
      }
      in.advance(static_cast<std::size_t>(p - start));
      block -= static_cast<std::int32_t>(p - start);
      acc = a;
      nbits = nb;
      next = nx;
      prev = pv;
    }
    if (nbits < width) {
      if (block >= 8 && in.buffered() >= 8) {
        const std::uint32_t take = (63 - nbits) / 8;
        const std::uint64_t word = load_le64(in.peek()) & ((std::uint64_t{1} << (8 * take)) - 1);
        acc |= word << nbits;
        nbits += 8 * take;
        in.advance(take);
        block -= static_cast<std::int32_t>(take);
      } else {
        // Near the end of a sub-block or of the buffer: a byte at a time.
        do {
          if (block == 0) {
            const int len = in.get();
            if (len <= 0) {
              hand_back(t, in, {acc, nbits, block, width, incsize, in_order ? next : nextab},
                        false);
              if (len < 0) eof_in_data();
              return false;
            }
            block = len;
          }
          const int b = in.get();
          if (b < 0) {
            hand_back(t, in, {acc, nbits, block, width, incsize, in_order ? next : nextab}, false);
            eof_in_data();
          }
          --block;
          acc |= static_cast<std::uint64_t>(b) << nbits;
          nbits += 8;
        } while (nbits < width);
      }
    }
    const std::uint32_t read_width = width;
    std::uint32_t code = static_cast<std::uint32_t>(acc) & gif_mask[width];
    acc >>= width;
    nbits -= width;

    // The common case, in a stream in order: a defined code, or the code of
    // the entry about to be defined (a string repeating its first pixel),
    // taken in as few steps as it can be. While the width can still grow,
    // both lie below the value that widens the codes, so the width changes
    // only when the entry defined reaches it.
    if (!Walk && in_order_after_first && code <= next && code - clear >= 2) {
      if (next < grow_at) {
        trace(code, read_width);
        define_entry(table, safe, next++, prev);
        prev = static_cast<std::int32_t>(code);
        continue;
      }
      if (code < next) {
        trace(code, read_width);
        if (next <= kLastEntry) {
          if (next == static_cast<std::uint32_t>(incsize)) {
            ++width;
            incsize = 2 * incsize + 1;
            if (width > 11) width = 12;
            grow_at = grow_limit(incsize);
          }
          define_entry(table, safe, next++, prev);
        }
        prev = static_cast<std::int32_t>(code);
        continue;
      }
    }
    if (code > kMaxCode) {
      code_out_of_range(st, code, incsize, width);
      code = eoi;
    }
    // A code naming the entry about to be defined, when that entry is the
    // largest the current width can carry, widens the codes that follow.
    if (code == static_cast<std::uint32_t>(incsize) && width <= 11) {
      ++width;
      incsize = 2 * incsize + 1;
      grow_at = grow_limit(incsize);
    }
    trace(code, read_width);

    if (!Walk && in_order) {
      // Every code since the clear was well-formed: the entries defined are
      // exactly those below `next`, each extending a root or an entry
      // defined before it, so a code below `next` names a defined entry
      // (or is the clear or end code) and `next` itself is the only free
      // code that may come.
      if (code < next) {
        // Other than the clear and end codes, only a first code (a root)
        // comes this way; the rest were taken above.
        if (code - clear >= 2) {
          first = false;
          in_order_after_first = true;
          prev = static_cast<std::int32_t>(code);
          continue;
        }
      } else if (code == next && !first && next <= kLastEntry) {
        define_entry(table, safe, next++, prev);
        prev = static_cast<std::int32_t>(code);
        continue;
      } else {
        // Anything else is followed entry by entry until the next clear.
        in_order = false;
        in_order_after_first = false;
        nextab = next;
      }
    }

    if (code == clear) {
      if (!Walk && in_order) {
        // Only the entries defined since the last clear are in use besides
        // the roots, which stay as they are: free just those, so that a run
        // of clear codes costs no more than other codes.
        for (std::uint32_t i = clear + 2; i < next; ++i) {
          table[i].in_use = 0;
          safe[i] = 0;
        }
        width = static_cast<std::uint32_t>(t.root_code_size) + 1;
        incsize = static_cast<std::int32_t>(2 * clear - 1);
        nextab = clear + 2;
      } else {
        GIF_Clear_Table(t);
        width = t.code_size;
        incsize = t.INCSIZE;
        nextab = t.nextab;
      }
      next = nextab;
      grow_at = grow_limit(incsize);
      in_order = true;
      first = true;
      in_order_after_first = false;
      continue;
    }
    if (code == eoi) {
      hand_back(t, in, {acc, nbits, block, width, incsize, in_order ? next : nextab}, true);
      return true;
    }
    if (first) {
      if ((Walk || !safe[code]) && !walk_chain(table, code, count, link)) {
        hand_back(t, in, {acc, nbits, block, width, incsize, in_order ? next : nextab}, true);
        chain_too_long(count, link);
      }
      first = false;
    } else if (table[code].in_use) {
      if ((Walk || !safe[code]) && !walk_chain(table, code, count, link)) {
        hand_back(t, in, {acc, nbits, block, width, incsize, in_order ? next : nextab}, true);
        chain_too_long(count, link);
      }
      // The next free entry is defined. A full table is legal: the encoder
      // may keep sending codes and clear later; until then nothing is defined.
      while (nextab <= kLastEntry && table[nextab].in_use)
        ++nextab;
      if (nextab <= kLastEntry) {
        if (nextab == static_cast<std::uint32_t>(incsize)) {
          ++width;
          incsize = 2 * incsize + 1;
          if (width > 11) width = 12;
        }
        safe[nextab] = safe[static_cast<std::uint32_t>(prev)];
        table[nextab] = {1, prev};
      }
    } else {
      // In a well-formed stream this is the code of the entry about to be
      // defined; whatever it is, the entry at its own index is defined.
      safe[code] = safe[static_cast<std::uint32_t>(prev)];
      table[code] = {1, prev};
      if ((Walk || !safe[code]) && !walk_chain(table, code, count, link)) {
        hand_back(t, in, {acc, nbits, block, width, incsize, in_order ? next : nextab}, true);
        chain_too_long(count, link);
      }
    }
    prev = static_cast<std::int32_t>(code);
  }
}

// After the end code: the rest of the current sub-block, any further
// sub-blocks and the terminator, so the image keeps all its data. Returns the
// number of bytes the last sub-block announced but the input did not have,
// and sets `cut` when the input ended before the terminator.
std::size_t copy_tail(LzwState& t, Reader& in, bool& cut) {
  std::size_t rest = static_cast<std::size_t>(t.gif_block_size);
  for (;;) {
    std::size_t got = in.skip(rest);
    if (got < rest) {
      cut = true;
      return rest - got;
    }
    int len = in.get();
    if (len <= 0) {
      cut = len < 0;
      return 0;
    }
    rest = static_cast<std::size_t>(len);
  }
}

template <bool Walk, class Trace>
void decompress(MergeState& st, Reader& in, Writer& out, const Trace& trace) {
  LzwState& t = st.lzw;
  t.bits = 0;
  t.num_bits = 0;
  t.gif_block_size = 0;
  int size = in.get();
  if (size < 0) eof_in_data();
  if (size > 12) {
    TheEnd1(format("LZW minimum code size %d of %.*s is above 12\n", size,
                   static_cast<int>(in.name().size()), in.name().data()));
  }
  out.put(size);
  t.root_code_size = size;
  GIF_Clear_Table(t);

  bool ended = false;
  bool cut = false;
  std::size_t missing = 0;
  in.tee_begin(out);
  try {
    ended = follow_codes<Walk>(st, in, trace);
    if (ended) missing = copy_tail(t, in, cut);
  } catch (...) {
    in.tee_end();
    throw;
  }
  in.tee_end();

  std::string name(in.name());
  if (!ended) {
    st.log->say(format("Image data of %s ends before its end code\n", name.c_str()));
  } else if (cut) {
    for (; missing > 0; --missing)
      out.put(0);
    out.put(0);
    st.log->say(
        format("Image data of %s is cut short after its end code; block closed\n", name.c_str()));
  }
}

}  // namespace

void GIF_Init_Table(LzwState& t) {
  const std::int32_t n = gif_ptwo[static_cast<std::size_t>(t.root_code_size)];
  for (std::int32_t i = 0; i < n; ++i) {
    t.table[static_cast<std::size_t>(i)] = {1, -1};
    t.safe[static_cast<std::size_t>(i)] = 1;
  }
  t.CLEAR = n;
  t.EOI = n + 1;
  t.nextab = static_cast<std::uint32_t>(n + 2);
  t.INCSIZE = 2 * n - 1;
  t.code_size = static_cast<std::uint32_t>(t.root_code_size + 1);
}

void GIF_Clear_Table(LzwState& t) {
  // Prefix links stay as they were, and entry 4100 (reachable only by a
  // 13-bit code) keeps its mark; neither matters to a well-formed image.
  for (std::uint32_t i = 0; i <= kLastEntry; ++i)
    t.table[i].in_use = 0;
  std::memset(t.safe.data(), 0, kMaxCode + 1);
  GIF_Init_Table(t);
}

void GIF_Decompress(MergeState& st, Reader& in, Writer& out) {
  decompress<false>(st, in, out, NoTrace{});
}

void GIF_Decompress_Traced(MergeState& st, Reader& in, Writer& out, bool walk_every_chain,
                           std::vector<TracedCode>& codes) {
  if (walk_every_chain) {
    decompress<true>(st, in, out, VectorTrace{&codes});
  } else {
    decompress<false>(st, in, out, VectorTrace{&codes});
  }
}

}  // namespace zoetrix
