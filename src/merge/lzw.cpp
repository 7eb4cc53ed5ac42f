// Image data copier and LZW code tracker.
//
// GIF image data is a minimum code size byte followed by sub-blocks (a length
// byte, then that many bytes) and a zero length byte. Nothing in that framing
// says where the LZW code stream ends, and encoders do not always put the
// terminator right after the end code, so the copier follows the codes the way
// a decoder does: it keeps which codes are defined, which code each one
// extends, and the current code width, but no pixels. Every byte it reads goes
// to the output unchanged.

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

// Returned by get_code when a zero length byte ends the data before the end code.
constexpr std::int32_t kTerminated = -1;

struct NoTrace {
  void operator()(std::uint32_t, std::uint32_t) const {}
};

struct VectorTrace {
  std::vector<TracedCode>* codes;
  void operator()(std::uint32_t code, std::uint32_t width) const {
    codes->push_back({code, width});
  }
};

[[noreturn]] void eof_in_data() {
  TheEnd1("EOF in data stream\n");
}

void say(MergeState& st, const std::string& message) {
  st.log->write(message);
  st.log->flush();
}

template <class Trace>
std::int32_t get_code(MergeState& st, Reader& in, const Trace& trace) {
  LzwState& t = st.lzw;
  while (t.code_size > t.num_bits) {
    if (t.gif_block_size == 0) {
      int len = in.get();
      if (len < 0) eof_in_data();
      if (len == 0) return kTerminated;
      t.gif_block_size = len;
    }
    int b = in.get();
    if (b < 0) eof_in_data();
    --t.gif_block_size;
    t.bits |= static_cast<std::uint32_t>(b) << t.num_bits;
    t.num_bits += 8;
  }
  std::uint32_t width = t.code_size;
  std::uint32_t code = t.bits & gif_mask[width];
  t.bits >>= width;
  t.num_bits -= width;
  if (code > kMaxCode) {
    say(st, format("\nError! in stream=%lx \n", static_cast<unsigned long>(code)));
    say(st, format("CLEAR=%lx INCSIZE=%lx EOI=%lx code_size=%lx \n",
                   static_cast<unsigned long>(t.CLEAR), static_cast<unsigned long>(t.INCSIZE),
                   static_cast<unsigned long>(t.EOI), static_cast<unsigned long>(t.code_size)));
    code = static_cast<std::uint32_t>(t.EOI);
  }
  // A code naming the entry about to be defined, when that entry is the
  // largest the current width can carry, widens the codes that follow.
  if (code == static_cast<std::uint32_t>(t.INCSIZE) && t.code_size <= 11) {
    ++t.code_size;
    t.INCSIZE = 2 * t.INCSIZE + 1;
  }
  trace(code, width);
  return static_cast<std::int32_t>(code);
}

// Moves nextab to the next free entry; false when the table is full. A full
// table is legal: the encoder may keep sending codes and clear later, and
// until then no entry is defined.
bool get_next_entry(LzwState& t) {
  while (t.nextab <= kLastEntry && t.table[t.nextab].in_use)
    ++t.nextab;
  if (t.nextab > kLastEntry) return false;
  if (t.nextab == static_cast<std::uint32_t>(t.INCSIZE)) {
    ++t.code_size;
    t.INCSIZE = 2 * t.INCSIZE + 1;
    if (t.code_size > 11) t.code_size = 12;
  }
  return true;
}

void add_to_table(LzwState& t, std::int32_t prev, std::uint32_t index) {
  t.safe[index] = t.safe[static_cast<std::uint32_t>(prev)];
  t.table[index].in_use = 1;
  t.table[index].prefix = prev;
}

template <bool Walk>
void send_data(LzwState& t, std::int32_t code) {
  if (!Walk && t.safe[static_cast<std::uint32_t>(code)]) return;
  std::int32_t i = 0;
  std::int32_t e = code;
  for (;;) {
    ++i;
    std::int32_t link = t.table[static_cast<std::uint32_t>(e)].prefix;
    if (i > kMaxChain) {
      TheEnd1(format("Error: Sending i=%ld index=%ld\n", static_cast<long>(i),
                     static_cast<long>(link)));
    }
    if (link < 0) return;
    e = link;
  }
}

// Follows the codes up to the end code. Returns false when a zero length
// byte ended the data first.
template <bool Walk, class Trace>
bool follow_codes(MergeState& st, Reader& in, const Trace& trace) {
  LzwState& t = st.lzw;
  bool first = true;
  std::int32_t prev = 0;
  for (;;) {
    std::int32_t code = get_code(st, in, trace);
    if (code == kTerminated) return false;
    if (code == t.CLEAR) {
      GIF_Clear_Table(t);
      first = true;
      continue;
    }
    if (code == t.EOI) return true;
    if (first) {
      send_data<Walk>(t, code);
      first = false;
    } else if (t.table[static_cast<std::uint32_t>(code)].in_use) {
      send_data<Walk>(t, code);
      if (get_next_entry(t)) add_to_table(t, prev, t.nextab);
    } else {
      // In a well-formed stream this is the code of the entry about to be
      // defined; whatever it is, the entry at its own index is defined.
      add_to_table(t, prev, static_cast<std::uint32_t>(code));
      send_data<Walk>(t, code);
    }
    prev = code;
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
    say(st, format("Image data of %s ends before its end code\n", name.c_str()));
  } else if (cut) {
    for (; missing > 0; --missing)
      out.put(0);
    out.put(0);
    say(st,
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
