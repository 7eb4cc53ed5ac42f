// Frame selections read and resolved, the frames a bounce plays back, and
// the strict JSON reader the --info tests rely on.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/json.h"
#include "merge/selection.h"

namespace {

using Frames = std::vector<std::size_t>;

// Each text must parse; only resolving against 5 frames may reject it. Negative indices count back
// from the end, so -1 is 4, and a range may run backwards: "-3--4" is 2 then 1. "007" parses but
// resolves to nothing because 7 is beyond frame 4.
TEST(Selections, ReadAndResolvedAgainstTheFrames) {
  const struct {
    const char* text;
    std::optional<Frames> of_five;  // of an input of 5 frames; none: beyond them
  } cases[] = {
      {"0", Frames{0}},
      {"4", Frames{4}},
      {"5", std::nullopt},
      {"-1", Frames{4}},
      {"-5", Frames{0}},
      {"-6", std::nullopt},
      {"1-3", Frames{1, 2, 3}},
      {"3-1", Frames{3, 2, 1}},
      {"2-2", Frames{2}},
      {"3-", Frames{3, 4}},
      {"-2-", Frames{3, 4}},
      {"0--1", Frames{0, 1, 2, 3, 4}},
      {"-1-0", Frames{4, 3, 2, 1, 0}},
      {"1-5", std::nullopt},
      {"007", std::nullopt},
      {"5-", std::nullopt},
      {"-3--4", Frames{2, 1}},
  };
  // ASSERT here stops at the first text that fails to parse, because resolving a missing selection
  // would mean nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<zoetrix::Selection> s = zoetrix::parse_selection(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(zoetrix::resolve(*s, 5), c.of_five);
  }
  // These are rejected when read, before any frame count is known; this covers stray signs,
  // spaces, a third bound and an over-long number.
  for (const char* text : {"", "-", "x", "1x", "1-2-3", "-0", "1--0", "+1", "1 ", " 1", "1--",
                           "1-x", "--1", "1234567890", "1.5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(zoetrix::parse_selection(text));
  }
  // An open range on an input with no frames has no first frame to start from.
  EXPECT_EQ(zoetrix::resolve(*zoetrix::parse_selection("0-"), 0), std::nullopt);
}

// The frames played back are the forward ones in reverse, without the very last and very first,
// even when they come from different inputs.
TEST(Selections, BounceLeavesOutTheEnds) {
  using zoetrix::Pick;
  // Flattens picks into (input, frame) pairs so that the order across inputs can be compared
  // whole.
  const auto frames_of = [](const std::vector<Pick>& picks) {
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (const Pick& p : picks)
      for (std::size_t f : p.frames)
        all.emplace_back(p.input, f);
    return all;
  };
  using Played = std::vector<std::pair<std::size_t, std::size_t>>;
  const struct {
    const char* name;
    std::vector<Pick> forward;
    Played back;
  } cases[] = {
      {"one frame", {{0, {0}}}, {}},
      {"two frames", {{0, {0, 1}}}, {}},
      {"one input", {{0, {0, 1, 2, 3}}}, {{0, 2}, {0, 1}}},
      {"single frames of three inputs", {{0, {0}}, {1, {0}}, {2, {0}}}, {{1, 0}}},
      {"an input of one frame between two",
       {{0, {2, 3}}, {1, {0}}, {2, {5, 4}}},
       {{2, 5}, {1, 0}, {0, 3}}},
      {"an input of one frame at the end", {{0, {0, 1}}, {1, {7}}}, {{0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frames_of(zoetrix::played_back(c.forward)), c.back);
  }
  // A descending run is written as its first and last index.
  EXPECT_EQ(zoetrix::selection_text({8, 7, 6}), "#8-6");
  EXPECT_EQ(zoetrix::selection_text({3}), "#3");
}

TEST(JsonReader, TakesJsonAndNothingElse) {
  // Tells success from failure only by whether parse throws std::runtime_error.
  const auto parses = [](const char* text) {
    try {
      fixture::json::parse(text);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  };
  for (const char* good : {"{}", "[]", "0", "-0.5e+3", "\"a\\u00e9\\ud83d\\ude00\\n\"",
                           " {\"a\": [1, true, null, {\"b\": \"\"}]} ", "\"\xC3\xA9\""}) {
    EXPECT_TRUE(parses(good)) << good;
  }
  // Rejects trailing commas, leading zeros, duplicate keys, lone surrogates, raw control
  // characters, broken UTF-8, comments and trailing values.
  for (const char* bad : {"",        "{",         "[1,]",     "{\"a\":1,}",  "01",
                          "1.",      ".5",        "+1",       "{a: 1}",      "'a'",
                          "[1] [2]", "\"\\x41\"", "\"\t\"",   "\"\\ud800\"", "{\"a\":1,\"a\":2}",
                          "nul",     "\"\xC3\"",  "\"\xFF\"", "// c\n1",     "NaN"}) {
    EXPECT_FALSE(parses(bad)) << bad;
  }
  const fixture::json::Value v = fixture::json::parse("{\"n\": 42, \"s\": \"\\u00e9\"}");
  EXPECT_EQ(v["n"].integer(), 42);
  EXPECT_EQ(v["s"].text, "\xC3\xA9");
}

}  // namespace
