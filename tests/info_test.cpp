// --info through the real program: what a GIF holds as text and as JSON
// (parsed strictly and checked against the schema of the manual page and
// an independent reading of the input), every kind of damage with its
// words and the exit status, and what cannot go with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "fixtures/engine_gifs.h"
#include "fixtures/fixture_gifs.h"
#include "fixtures/gif_fixture.h"
#include "fixtures/info_check.h"
#include "support/cli.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;
namespace gifs = zoetrix::check::gifs;
using fixture::Bytes;
using fixture::line_of;
using fixture::json::Value;
using Kind = zoetrix::MessageKind;

std::string hex(const fixture::Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Codes of any width, packed in GIF bit order.
Bytes packed(std::initializer_list<fixture::Code> codes) {
  fixture::CodeWriter w;
  for (const fixture::Code c : codes)
    w.put(c.code, c.width);
  return w.bytes();
}

// Where frame `l`'s image separator stands.
std::size_t separator_of(const zoetrix::check::Layout& l) {
  return l.data_begin - 10 - (l.has_local ? l.local_table.size() : 0);
}

class Info : public testing::Test {
 protected:
  fixture::RunResult run(std::vector<std::string> args, const fixture::RunOptions& o = {}) {
    return fixture::zoetrix(args, o);
  }
  // Runs --info=json on `file`; the document, parsed and checked.
  Value json_of(const std::string& file, int status) {
    const auto r = run({"--info=json", file});
    EXPECT_EQ(r.status, status) << r.err;
    Value doc;
    const std::string wrong = fixture::info::check_json_text(r.out, &doc);
    EXPECT_EQ(wrong, "") << r.out;
    if (!wrong.empty()) throw std::runtime_error(wrong);
    return doc;
  }
  fixture::TempDir dir_;
};

// The text tells the screen, each extension before the frame it stands
// before (a loop block with its count), a line per frame, then the frames
// and bytes counted and the loop count.
TEST_F(Info, TextOfAnAnimation) {
  const Bytes gif = gifs::animation();
  const std::string file = dir_.write("anim.gif", gif);
  const auto l = zoetrix::check::read_all_layouts(gif);
  ASSERT_EQ(l.size(), 3u);
  const auto r = run({"--info", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string comment_at = std::to_string(gif.find("\x21\xFE"));
  const auto frame = [&](std::size_t i, const std::string& place, const std::string& control) {
    return "  #" + std::to_string(i) + " at byte " + std::to_string(separator_of(l[i])) + ": " +
           place + "; " + control + "; global colours; code size 2; " +
           std::to_string(l[i].data.size()) + " bytes; complete\n";
  };
  EXPECT_EQ(r.out, file +
                       ": GIF89a, screen 12x9\n"
                       "  global colour table of 4 colours, background colour 0\n"
                       "  application extension \"NETSCAPE2.0\" at byte 25, 19 bytes; loop "
                       "count 7\n" +
                       frame(0, "12x9 at 0,0",
                             "delay 0.12 s, disposal 1 (leave), transparent 3 (" +
                                 hex(gifs::colours(4, 7)[3]) + ")") +
                       "  comment at byte " + comment_at + ": \"frame two\"\n" +
                       frame(1, "12x9 at 0,0", "delay 0.25 s, disposal 2 (background)") +
                       frame(2, "8x7 at 4,2", "no control block") + "  3 frames, " +
                       std::to_string(gif.size()) + " bytes\n  loop count 7\n");
}

// The JSON holds the same, as the manual page's schema says, and agrees
// with an independent reading of the input.
TEST_F(Info, JsonOfAnAnimation) {
  const Bytes gif = gifs::animation();
  const std::string file = dir_.write("anim.gif", gif);
  const Value doc = json_of(file, 0);
  ASSERT_EQ(doc["files"].items.size(), 1u);
  const Value& f = doc["files"][0];
  EXPECT_EQ(fixture::info::check_frames_against(f, gif), "");
  EXPECT_EQ(f["name"].text, file);
  EXPECT_EQ(f["size"].integer(), static_cast<std::int64_t>(gif.size()));
  EXPECT_FALSE(f["damaged"].boolean);
  EXPECT_EQ(f["version"].text, "89a");
  EXPECT_EQ(f["screen"]["width"].integer(), 12);
  EXPECT_EQ(f["screen"]["global_table"].integer(), 4);
  EXPECT_EQ(f["loop_count"].integer(), 7);
  ASSERT_EQ(f["loop_blocks"].items.size(), 1u);
  EXPECT_EQ(f["loop_blocks"][0]["offset"].integer(), 25);
  EXPECT_TRUE(f["loop_blocks"][0]["obeyed"].boolean);
  ASSERT_EQ(f["comments"].items.size(), 1u);
  EXPECT_EQ(f["comments"][0]["text"].text, "frame two");
  EXPECT_EQ(f["comments"][0]["before_frame"].integer(), 1);
  ASSERT_EQ(f["extensions"].items.size(), 1u);
  EXPECT_EQ(f["extensions"][0]["identifier"].text, "NETSCAPE2.0");
  EXPECT_EQ(f["extensions"][0]["kind"].text, "application");
  const auto& frames = f["frames"].items;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]["delay"].integer(), 12);
  EXPECT_EQ(frames[0]["disposal"].integer(), 1);
  EXPECT_EQ(frames[0]["transparent_index"].integer(), 3);
  EXPECT_EQ(frames[0]["transparent_colour"].text, hex(gifs::colours(4, 7)[3]));
  EXPECT_TRUE(frames[1]["transparent_index"].is(Value::Type::Null));
  EXPECT_FALSE(frames[2]["has_control"].boolean);
  EXPECT_TRUE(frames[2]["disposal"].is(Value::Type::Null));
  for (const Value& frame : frames) {
    EXPECT_TRUE(frame["complete"].boolean);
    EXPECT_EQ(frame["data_end"].text, "end-code");
    EXPECT_EQ(frame["pixels"].integer(), frame["width"].integer() * frame["height"].integer());
  }
  EXPECT_TRUE(f["trailer"].boolean);
  EXPECT_TRUE(f["problems"].items.empty());

  // Several files make one document, and texts are parted by an empty line.
  const std::string other = dir_.write("plain.gif", gifs::plain87());
  const auto two = run({"--info=json", file, other});
  Value both;
  ASSERT_EQ(fixture::info::check_json_text(two.out, &both), "") << two.out;
  ASSERT_EQ(both["files"].items.size(), 2u);
  EXPECT_EQ(both["files"][1]["version"].text, "87a");
  const auto texts = run({"--info", file, other});
  EXPECT_EQ(texts.out, run({"--info", file}).out + "\n" + run({"--info", other}).out);
}

// Strings are UTF-8 where the bytes are, other bytes the characters of
// their numbers: the file's name, and comments in any encoding.
TEST_F(Info, NamesAndTextsInTheJson) {
  const Bytes gif = fixture::kA.substr(0, 19) + fixture::comment("caf\xE9 \xC3\xA9t\xC3\xA9\x01") +
                    fixture::kA.substr(19);
  const std::string file = dir_.write("\xC3\xA9t\xC3\xA9.gif", gif);
  const Value doc = json_of(file, 0);
  const Value& f = doc["files"][0];
  EXPECT_EQ(f["name"].text, file);
  ASSERT_EQ(f["comments"].items.size(), 1u);
  EXPECT_EQ(f["comments"][0]["text"].text, "caf\xC3\xA9 \xC3\xA9t\xC3\xA9\x01");
  EXPECT_NE(run({"--info=json", file}).out.find("\"caf\\u00e9 \xC3\xA9t\xC3\xA9\\u0001\""),
            std::string::npos);
}

// Every kind of damage is named as the merge names it, in the report and on
// standard error, and gives status 1; what is allowed is noted only.
TEST_F(Info, EveryKindOfDamage) {
  const Bytes a = fixture::kA;  // header 0-18, image 19-28, data 29-33, trailer 34
  Bytes size13 = a;
  size13[29] = '\x0D';
  fixture::CodeWriter circle;
  for (const fixture::Code c : {fixture::Code{4, 3}, {6, 3}, {6, 3}, {5, 3}})
    circle.put(c.code, c.width);
  fixture::CodeWriter damage;
  for (const fixture::Code c : {fixture::Code{4, 3}, {0, 3}, {7, 3}, {5, 4}})
    damage.put(c.code, c.width);
  fixture::CodeWriter above;
  for (const fixture::Code c : {fixture::Code{4096, 13}, {7, 13}, {8000, 13}})
    above.put(c.code, c.width);
  // Both pixels of the 2x1 image and no end code: clear codes fill the
  // bytes, so that no other code can be read from them.
  const Bytes no_end = packed({{4, 3}, {0, 3}, {1, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}});
  // A third pixel, from the code that ends at byte 32.
  const Bytes past = packed({{4, 3}, {0, 3}, {1, 3}, {1, 3}, {5, 4}});
  const Bytes image = a.substr(19, 10);
  // The image one pixel to the right: its pixels stay whole.
  const Bytes moved = a.substr(0, 20) + "\x01" + a.substr(21);
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<zoetrix::Message> problems;  // as the merge words them, without the file
    std::size_t frames;
    const char* data_end;  // of the first frame
    bool complete;         // the first frame's data
  } cases[] = {
      {"not a GIF", "\x89PNG\r\n", {{Kind::NotAGif}}, 0, "", false},
      {"a header cut short", a.substr(0, 10), {{Kind::UnexpectedEnd}}, 0, "", false},
      {"no image", a.substr(0, 19) + ";", {{Kind::HoldsNoImage}}, 0, "", false},
      {"a descriptor cut short",
       a.substr(0, 25),
       {{Kind::UnexpectedEnd}},
       1,
       "end-of-input",
       false},
      {"data cut short", a.substr(0, 31), {{Kind::DataCutShort}}, 1, "end-of-input", false},
      {"a code size above 12",
       size13,
       {fixture::message(Kind::CodeSizeTooLarge, "", {13})},
       1,
       "not-read",
       false},
      {"codes in a circle",
       a.substr(0, 29) + "\x02" + fixture::sub_blocks(circle.bytes()) + ";",
       // The first code that names no entry is named before the circle.
       {fixture::message(Kind::DamagedCode, "", {31, 6, 6}),
        fixture::message(Kind::ChainTooLong, "", {4101, 6})},
       1,
       "corrupt",
       false},
      {"a code that names no entry yet",
       a.substr(0, 29) + "\x02" + fixture::sub_blocks(damage.bytes()) + ";",
       {fixture::message(Kind::DamagedCode, "", {32, 7, 6})},
       1,
       "end-code",
       false},
      // Decoders stop there, after one pixel of two.
      {"a code above the table",
       a.substr(0, 29) + "\x0C" + fixture::sub_blocks(above.bytes()) + ";",
       {fixture::message(Kind::CodeOutOfRange, "", {8000, 4096, 0x1fff, 13}),
        fixture::message(Kind::ImageCutShort, "", {35, 1, 2, 1, 0})},
       1,
       "end-code",
       false},
      {"data that ends before its end code and its last pixel",
       a.substr(0, 30) + Bytes("\x01\x44\x00\x3B", 4),
       {fixture::message(Kind::ImageCutShort, "", {32, 1, 2, 1, 1})},
       1,
       "terminator",
       false},
      {"an end code after the first of two pixels",
       a.substr(0, 29) + "\x02" + fixture::sub_blocks(packed({{4, 3}, {0, 3}, {5, 3}})) + ";",
       {fixture::message(Kind::ImageCutShort, "", {32, 1, 2, 1, 0})},
       1,
       "end-code",
       false},
      {"every pixel and no end code",
       a.substr(0, 29) + "\x02" + fixture::sub_blocks(no_end) + ";",
       {{Kind::DataEndsBeforeEndCode}},
       1,
       "terminator",
       true},
      {"codes past the last pixel",
       a.substr(0, 29) + "\x02" + fixture::sub_blocks(past) + ";",
       {fixture::message(Kind::PixelsPastEnd, "", {32, 3, 2, 1})},
       1,
       "end-code",
       true},
      {"data cut short after its end code",
       a.substr(0, 33),
       {{Kind::DataCutAfterEndCode}, fixture::message(Kind::EndsWithoutTrailer, "", {33})},
       1,
       "end-code",
       false},
      {"stray bytes before the image",
       a.substr(0, 19) + "\x01\x02" + a.substr(19),
       {fixture::message(Kind::StrayBytesSkipped, "", {2, 19})},
       1,
       "end-code",
       true},
      {"a second GIF after the frames",
       a.substr(0, 34) + fixture::kB,
       {fixture::message(Kind::StrayBytesEndFrames, "", {34})},
       1,
       "end-code",
       true},
      {"no trailer",
       a.substr(0, 34),
       {fixture::message(Kind::EndsWithoutTrailer, "", {34})},
       1,
       "end-code",
       true},
      {"an extension cut short after the frames",
       a.substr(0, 34) + "\x21\xFE\x05\x61\x62",
       {fixture::message(Kind::EndsWithoutTrailer, "", {39})},
       1,
       "end-code",
       true},
      {"a frame outside the screen",
       moved,
       {fixture::message(Kind::FrameOutsideScreen, "", {2, 1, 1, 0, 2, 1})},
       1,
       "end-code",
       true},
      {"data after the end code",
       a.substr(0, 30) + Bytes("\x03\x44\x0A\x99\x00;", 6),
       {},
       1,
       "end-code",
       true},
      {"bytes after the trailer", a + "junk", {}, 1, "end-code", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.write("damaged.gif", c.bytes);
    // Named as the merge names them: the frame where one is meant.
    std::vector<zoetrix::Message> named;
    for (zoetrix::Message m : c.problems) {
      m.subject = file;
      if (zoetrix::is_about_input(m.kind) && m.kind != Kind::NotAGif &&
          m.kind != Kind::HoldsNoImage && m.kind != Kind::StrayBytesSkipped &&
          m.kind != Kind::StrayBytesEndFrames && m.kind != Kind::EndsWithoutTrailer &&
          !(m.kind == Kind::UnexpectedEnd && c.frames == 0)) {
        m.frame = 0;
      }
      named.push_back(m);
    }
    bool damaged = false;
    std::string damage_words, report_lines;
    for (const zoetrix::Message& m : named) {
      // What decoders show whole is noted only.
      const bool is_damage = m.kind != Kind::FrameOutsideScreen &&
                             m.kind != Kind::DataEndsBeforeEndCode && m.kind != Kind::PixelsPastEnd;
      damaged = damaged || is_damage;
      if (is_damage) damage_words += zoetrix::wording(m);
      report_lines += (is_damage ? "  damage: " : "  note: ") + zoetrix::wording(m);
    }
    const auto text = run({"--info", file});
    EXPECT_EQ(text.status, damaged ? 1 : 0);
    EXPECT_EQ(text.err, damage_words);
    const std::string& out = text.out;
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), report_lines.size())), report_lines);

    const Value doc = json_of(file, damaged ? 1 : 0);
    const Value& f = doc["files"][0];
    EXPECT_EQ(f["damaged"].boolean, damaged);
    ASSERT_EQ(f["problems"].items.size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
      const Value& p = f["problems"][i];
      EXPECT_EQ(p["kind"].text, zoetrix::kind_name(named[i].kind));
      EXPECT_EQ(p["frame"].is(Value::Type::Null), !named[i].frame);
      EXPECT_EQ(p["message"].text + "\n", zoetrix::wording(named[i]));
    }
    ASSERT_EQ(f["frames"].items.size(), c.frames);
    if (c.frames > 0) {
      const Value& frame = f["frames"][0];
      EXPECT_EQ(frame["data_end"].text, c.data_end);
      EXPECT_EQ(frame["complete"].boolean, c.complete);
      EXPECT_EQ(fixture::info::check_frames_against(f, c.bytes), "");
    }
  }
}

// The fields that place damage in the file.
TEST_F(Info, OffsetsOfDamageAndOfExtraData) {
  const Bytes a = fixture::kA;
  fixture::CodeWriter damage;
  for (const fixture::Code c : {fixture::Code{4, 3}, {0, 3}, {7, 3}, {5, 4}})
    damage.put(c.code, c.width);
  const std::string damaged =
      dir_.write("d.gif", a.substr(0, 29) + "\x02" + fixture::sub_blocks(damage.bytes()) + ";");
  const Value damaged_doc = json_of(damaged, 1);
  const Value& d = damaged_doc["files"][0]["frames"][0];
  EXPECT_EQ(d["damaged_code_at"].integer(), 32);
  EXPECT_TRUE(d["code_beyond_table_at"].is(Value::Type::Null));

  // After the end code: the 99 of its sub-block and a sub-block of one byte.
  const std::string after =
      dir_.write("e.gif", a.substr(0, 30) + Bytes("\x03\x44\x0A\x99\x01\x77\x00;", 8));
  const Value after_doc = json_of(after, 0);
  const Value& e = after_doc["files"][0]["frames"][0];
  EXPECT_EQ(e["bytes_after_end_code"].integer(), 2);
  EXPECT_EQ(e["bytes_after_end_code_at"].integer(), 33);
  EXPECT_TRUE(e["complete"].boolean);
  const auto text = run({"--info", after});
  EXPECT_NE(text.out.find("; complete, 2 bytes after its end code from byte 33\n"),
            std::string::npos)
      << text.out;
}

// The exit status checks a folder: 1 when any input is damaged, with each
// damaged input named on standard error.
TEST_F(Info, ExitStatusChecksAFolder) {
  const std::string good = dir_.write("good.gif", fixture::kA);
  const std::string also = dir_.write("also.gif", gifs::animation());
  const std::string cut = dir_.write("cut.gif", fixture::kA.substr(0, 31));
  fixture::RunOptions discard;
  discard.stdout_to = fixture::ToFile{"/dev/null"};
  const auto clean = run({"--info", good, also}, discard);
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
  const auto one_bad = run({"--info", good, cut, also}, discard);
  EXPECT_EQ(one_bad.status, 1);
  zoetrix::Message data_cut(Kind::DataCutShort, cut);
  data_cut.frame = 0;
  EXPECT_EQ(one_bad.err, zoetrix::wording(data_cut));
  // The same damage in several frames is said once.
  Bytes two_cut = gifs::animation();
  const auto l = zoetrix::check::read_all_layouts(two_cut);
  two_cut[l[1].data_begin] = '\x0D';
  two_cut[l[2].data_begin] = '\x0D';
  const std::string twice = dir_.write("twice.gif", two_cut);
  const auto r = run({"-q", "--info", twice}, discard);
  zoetrix::Message size(Kind::CodeSizeTooLarge, twice);
  size.frame = 1;
  size.number[0] = 13;
  size.more_frames = 1;
  EXPECT_EQ(r.err, zoetrix::wording(size));
}

// --info only reads: options that merge are refused, -o writes the report
// to a file, and standard input is read like a file.
TEST_F(Info, WhatGoesWithIt) {
  const std::string a = dir_.write("a.gif", fixture::kA);
  for (const char* option : {"-a", "-l0", "-10", "-d1", "-0,0,0", "--bounce", "--speed=2", "-b",
                             "--screen=fit", "--share-palette", "-U", "--unoptimize", "-UO"}) {
    SCOPED_TRACE(option);
    const auto r = run({"--info", option, a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line_of(Kind::InfoRefuses, option) + "\n");
  }
  const auto picked = run({"--info=json", a + "#0"});
  EXPECT_EQ(picked.err, line_of(Kind::InfoRefuses, a + "#0") + "\n");
  zoetrix::Message format(Kind::BadOption, "--info=xml");
  format.detail = "the format is text or json";
  format.allowed = "write --info, --info=text or --info=json";
  EXPECT_EQ(fixture::after_banner(run({"--info=xml", a}).err), zoetrix::wording(format));

  const std::string report = dir_.path() + "/report.json";
  const auto to_file = run({"--info=json", a, "-o", report});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(fixture::read_file(report), run({"--info=json", a}).out);
  EXPECT_EQ(run({"--info=text", a}).out, run({"--info", a}).out);

  const fixture::RunOptions from_a{.stdin_from = a};
  const auto piped = run({"--info", "-"}, from_a);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.rfind("standard input: GIF87a, screen 2x1\n", 0), 0u) << piped.out;
}

// A file that cannot be read is named and the status is 1, but every other
// file is reported, in the order named, as it would be alone.
TEST_F(Info, EveryFileThatCanBeReadIsReported) {
  const std::string a = dir_.write("a.gif", fixture::kA);
  const std::string b = dir_.write("b.gif", gifs::animation());
  const std::string gone = dir_.path() + "/gone.gif";
  const std::string folder = dir_.path();
  const struct {
    const char* format;
    std::string between;  // what stands between two reports
  } formats[] = {{"--info", "\n"}, {"--info=json", ","}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const auto r = run({f.format, gone, a, folder, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, run({f.format, a, b}).out);
    EXPECT_EQ(r.err, line_of(Kind::CannotOpenInput, gone) + "\n" +
                         line_of(Kind::CannotOpenInput, folder) + "\n");
  }
  EXPECT_EQ(run({"--info", a, b}).out, run({"--info", a}).out + "\n" + run({"--info", b}).out);
}

// --info -O against -b -O itself: what -b -O leaves of a copy of each file,
// and the bytes -O makes of it (which -b -O writes to standard output when
// it reads standard input, smaller or not).
class InfoOptimized : public Info {
 protected:
  struct Measured {
    std::size_t size = 0;
    std::size_t after = 0;                 // the copy's size after -b -O
    std::optional<std::size_t> optimized;  // none when -b -O fails
    std::string err;                       // what -b -O says of the copy
  };
  Measured measure(const std::string& file) {
    const Bytes gif = fixture::read_file(file);
    const std::string copy = dir_.write("copy.gif", gif);
    Measured m{gif.size(), 0, std::nullopt, run({"-q", "-b", "-O", copy}).err};
    const Bytes after = fixture::read_file(copy);
    m.after = after.size();
    const auto piped = run({"-q", "-b", "-O", "-"}, {.stdin_from = file});
    if (piped.status == 0) m.optimized = piped.out.size();
    // Either smaller, and what -O makes, or left as it was.
    EXPECT_TRUE(m.after < m.size ? m.optimized == m.after : after == gif) << file;
    return m;
  }
  static std::string bytes(std::size_t n) { return std::to_string(n) + " bytes"; }
  // The line --info -O gives.
  static std::string line_of(const Measured& m) {
    if (!m.optimized) return "  -O cannot rewrite it: -b -O leaves it as it was\n";
    if (m.after == m.size) {
      return "  -O makes it " + bytes(*m.optimized) + ", no smaller: -b -O leaves it as it was\n";
    }
    return "  -O makes it " + bytes(*m.optimized) + ": " + bytes(m.size - m.after) + " saved\n";
  }
  // The members --info=json -O gives.
  static std::string members_of(const Measured& m) {
    return "      \"optimized_size\": " +
           (m.optimized ? std::to_string(*m.optimized) : std::string("null")) +
           ",\n      \"bytes_saved\": " + std::to_string(m.size - m.after) + ",\n";
  }
  // `report` (of one file) with `line` before its problems.
  static std::string with_line(const std::string& report, const std::string& line) {
    const std::size_t problems = std::min(report.find("\n  damage: "), report.find("\n  note: "));
    if (problems == std::string::npos) return report + line;
    return report.substr(0, problems + 1) + line + report.substr(problems + 1);
  }
  // The JSON document `doc` with the i-th of `members` before the i-th
  // file's problems.
  static std::string with_members(std::string doc, const std::vector<std::string>& members) {
    std::size_t at = 0;
    for (const std::string& m : members) {
      at = doc.find("      \"problems\": ", at);
      if (at == std::string::npos) return doc + "\n(no place for " + m + ")";
      doc.insert(at, m);
      at += m.size() + 1;
    }
    return doc;
  }
  // Animations that -O makes smaller, and one it makes no smaller.
  std::string smaller() {
    const auto cases = zoetrix::check::engine_gifs::cases();
    return dir_.write("smaller.gif", std::find_if(cases.begin(), cases.end(), [](const auto& c) {
                                       return std::string(c.name) == "one pixel changes";
                                     })->gif);
  }
  std::string no_smaller() {
    const std::string file = dir_.write("optimized.gif", fixture::read_file(smaller()));
    EXPECT_EQ(run({"-q", "-b", "-O", file}).status, 0);
    return file;
  }
};

// Each file's report tells, before its problems, the bytes -O makes of it
// and what -b -O saves: none when it is no smaller or -b -O cannot rewrite
// it (a damaged file that -b -O mends is reported as it mends it). The
// rest of the report, the messages and the status are those of --info.
TEST_F(InfoOptimized, EachFileSaysWhatBatchOptimizeSaves) {
  enum class Outcome { Smaller, NoSmaller, CannotRewrite };
  const Bytes gif = fixture::read_file(smaller());
  const struct {
    const char* name;
    Bytes bytes;
    Outcome outcome;
  } cases[] = {
      {"smaller", gif, Outcome::Smaller},
      {"already optimised", fixture::read_file(no_smaller()), Outcome::NoSmaller},
      {"cut short after its last end code", gif.substr(0, gif.size() - 2), Outcome::Smaller},
      {"cut short in its data", gif.substr(0, gif.size() - 20), Outcome::CannotRewrite},
      {"not a GIF", "GIF89a", Outcome::CannotRewrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.write("file.gif", c.bytes);
    const Measured m = measure(file);
    switch (c.outcome) {
      case Outcome::Smaller:
        EXPECT_LT(m.after, m.size);
        break;
      case Outcome::NoSmaller:
        EXPECT_EQ(m.err, dir_.path() + "/copy.gif is left as it was: -O makes it no smaller\n");
        break;
      case Outcome::CannotRewrite:
        EXPECT_FALSE(m.optimized);
        break;
    }
    const auto plain = run({"--info", file});
    const auto text = run({"--info", "-O", file});
    EXPECT_EQ(text.status, plain.status);
    EXPECT_EQ(text.err, plain.err);
    EXPECT_EQ(text.out, with_line(plain.out, line_of(m)));

    const auto plain_json = run({"--info=json", file});
    const auto json = run({"--info=json", "-O", file});
    EXPECT_EQ(json.status, plain_json.status);
    EXPECT_EQ(json.out, with_members(plain_json.out, {members_of(m)}));
    EXPECT_EQ(fixture::info::check_json_text(json.out), "");
  }
}

// After several files, a total of what -b -O saves of them all (each file
// counted once, one that cannot be opened left out); standard input is
// read again to be optimised.
TEST_F(InfoOptimized, ATotalAfterSeveralFiles) {
  const std::string a = smaller();
  const std::string b = no_smaller();
  const std::string cut = dir_.write("cut.gif", fixture::read_file(a).substr(0, 100));
  std::size_t size = 0, after = 0;
  std::string texts;
  std::vector<std::string> members;
  for (const std::string& file : {a, b, cut}) {
    const Measured m = measure(file);
    size += m.size;
    after += m.after;
    members.push_back(members_of(m));
    texts += (texts.empty() ? "" : "\n") + run({"--info", "-O", file}).out;
  }
  ASSERT_LT(after, size);
  const auto text = run({"--info", "-O", a, b, cut});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, run({"--info", cut}).err);
  EXPECT_EQ(text.out, texts + "\ntotal: 3 files, " + bytes(size) + "; -b -O makes them " +
                          bytes(after) + ": " + bytes(size - after) + " saved\n");

  const auto json = run({"--info=json", "-O", a, b, cut});
  std::string expected = with_members(run({"--info=json", a, b, cut}).out, members);
  const std::string end = "\n  ]\n}\n";
  ASSERT_TRUE(expected.ends_with(end));
  expected.resize(expected.size() - end.size());
  expected += "\n  ],\n  \"totals\": {\"files\": 3, \"size\": " + std::to_string(size) +
              ", \"optimized_size\": " + std::to_string(after) +
              ", \"bytes_saved\": " + std::to_string(size - after) + "}\n}\n";
  EXPECT_EQ(json.out, expected);
  EXPECT_EQ(fixture::info::check_json_text(json.out), "");

  const std::string one = run({"--info", "-O", a}).out;
  EXPECT_EQ(run({"--info", "-O", a, a}).out, one + "\n" + one);
  const std::string gone = dir_.path() + "/gone.gif";
  const auto with_gone = run({"--info", "-qO", gone, a, b});
  EXPECT_EQ(with_gone.status, 1);
  EXPECT_EQ(with_gone.out, run({"--info", "-O", a, b}).out);
  EXPECT_EQ(with_gone.err, fixture::line_of(Kind::CannotOpenInput, gone) + "\n");
  const auto piped = run({"--info", "-O", "-"}, {.stdin_from = a});
  EXPECT_EQ(piped.status, 0);
  EXPECT_TRUE(piped.out.ends_with(line_of(measure(a)))) << piped.out;
}

// What --info holds does not grow with the frames it has written: a file of
// 200,000 frames takes as much memory as one of 2,000 (a report held whole
// took 2.4 KB a frame, hundreds of megabytes; even a few dozen bytes a frame
// would be several).
TEST(InfoMemory, DoesNotGrowWithTheFrames) {
  // Memory the address sanitizer keeps aside after it is freed would count.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  fixture::TempDir dir;
  const auto animation = [&](std::size_t frames) {
    Bytes gif = fixture::kHeaderA;
    for (std::size_t i = 0; i < frames; ++i)
      gif += fixture::kDefaultControl + fixture::kImageA;
    return dir.write(std::to_string(frames) + ".gif", gif + ";");
  };
  const std::string few = animation(2000);
  const std::string many = animation(200000);
  fixture::RunOptions discard;
  discard.stdout_to = fixture::ToFile{"/dev/null"};
  discard.timeout_seconds = 120;
  for (const char* format : {"--info=json", "--info"}) {
    SCOPED_TRACE(format);
    const auto small = fixture::zoetrix({format, few}, discard);
    const auto large = fixture::zoetrix({format, many}, discard);
    ASSERT_EQ(large.status, 0) << large.err;
    ASSERT_GT(small.peak_memory_kib, 0);
    EXPECT_LT(large.peak_memory_kib, small.peak_memory_kib + 4096);
  }
}

}  // namespace
