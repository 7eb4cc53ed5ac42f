// What --info writes about an input: a text for people, or JSON for
// programs (the schema is in the manual page, docs/zoetrix.1).
#pragma once

#include <string>
#include <string_view>

#include "inspect/inspect.h"

namespace zoetrix {

// The text report of one input: a line for the file, its screen and loop
// count, its comments and other extensions, a line per frame and one per
// problem (their words in the terms of `audience`); ends with a line feed.
std::string info_text(const InputInfo& info, Audience audience = Audience::CommandLine);

// One input as a JSON object, indented to stand in the "files" array of the
// document, without a line end after its closing brace.
std::string info_json(const InputInfo& info, Audience audience = Audience::CommandLine);

// The document around the objects: its start, what goes between two
// objects, and its end (with a line feed).
inline constexpr std::string_view kJsonStart = "{\n  \"files\": [\n";
inline constexpr std::string_view kJsonBetween = ",\n";
inline constexpr std::string_view kJsonEnd = "\n  ]\n}\n";

// The whole document for one input, as --info=json writes it.
std::string info_json_document(const InputInfo& info, Audience audience = Audience::CommandLine);

}  // namespace zoetrix
