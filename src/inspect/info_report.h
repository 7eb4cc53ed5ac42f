// What --info writes about an input: a text for people, or JSON for
// programs (the schema is in the manual page, docs/zoetrix.1), written as
// the input is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/inspect.h"
#include "io/writer.h"

namespace zoetrix {

// What -O saves of inputs, as --info -O tells it: how many, their bytes, and
// the bytes -b -O saves of them (none of an input that -O makes no smaller,
// or cannot rewrite: -b -O leaves it as it was).
struct Saving {
  std::size_t files = 0;
  std::uint64_t size = 0;
  std::uint64_t saved = 0;

  Saving& operator+=(const Saving& other) {
    files += other.files;
    size += other.size;
    saved += other.saved;
    return *this;
  }
};

// Writes the report of one input to `out` as the inspection finds it: each
// frame as it is read, so that what it holds grows only with the input's
// extension blocks (JSON lists them after the frames) and problems (both
// list them at the end). The text has a line for the file and its screen, a
// line per extension and per frame where they stand, the frames and bytes
// counted, the loop count browsers obey, and a line per problem; it ends
// with a line feed. The JSON is one object, indented to stand in the "files"
// array of the document, without a line end after its closing brace.
class InfoReport final : public InspectionSink {
 public:
  enum class Format { Text, Json };
  // The problems' words are in the terms of `audience`.
  InfoReport(Writer& out, Format format, Audience audience = Audience::CommandLine)
      : out_(out), format_(format), audience_(audience) {}

  void start(const std::string& name, const std::optional<Screen>& screen) override;
  void extension(const ExtensionInfo& extension) override;
  void frame(const FrameInfo& frame, std::size_t index) override;
  void problem(const Message& problem) override;
  void end(const InputEnd& end) override;

  // With -O: the report waits at its end for optimized(), which tells what
  // -O makes of the input before its problems.
  void expect_optimized() { optimized_follows_ = true; }
  // After end(), when expected: the bytes -O makes of the input, or none
  // when it cannot rewrite it. Writes what -O saves and the rest of the
  // report; returns what it saves.
  Saving optimized(std::optional<std::uint64_t> bytes);

  // The problems found, in order.
  const std::vector<Message>& problems() const { return problems_; }
  bool damaged() const;

 private:
  void end_text(const InputEnd& end);
  void end_json(const InputEnd& end);
  void write_end(std::string head, std::string tail);

  Writer& out_;
  Format format_;
  Audience audience_;
  std::string name_;
  bool has_screen_ = false;
  bool optimized_follows_ = false;
  std::uint64_t size_ = 0;  // the input's, once read
  std::string held_;        // the end of the report, when optimized() follows
  std::size_t frames_ = 0;
  // The looping blocks: how many, and the last one's offset and count.
  std::size_t loop_blocks_ = 0;
  std::uint64_t last_loop_at_ = 0;
  int last_loop_count_ = 0;
  std::vector<ExtensionInfo> extensions_;  // JSON only
  std::vector<Message> problems_;
};

// The document around the objects: its start, what goes between two
// objects, and its end (with a line feed).
inline constexpr std::string_view kJsonStart = "{\n  \"files\": [\n";
inline constexpr std::string_view kJsonBetween = ",\n";
inline constexpr std::string_view kJsonEnd = "\n  ]\n}\n";

// After the reports of several inputs, what -b -O saves of them all: a line
// of text, and the JSON document's end with its "totals" member.
std::string saving_total_text(const Saving& total);
std::string json_end_with_totals(const Saving& total);

// The text report of an input gathered whole, as --info writes it.
std::string info_text(const InputInfo& info, Audience audience = Audience::CommandLine);

// The JSON object of an input gathered whole, as it stands in the "files"
// array of the document.
std::string info_json(const InputInfo& info, Audience audience = Audience::CommandLine);

// The whole JSON document for one input gathered whole, as --info=json
// writes it.
std::string info_json_document(const InputInfo& info, Audience audience = Audience::CommandLine);

}  // namespace zoetrix
