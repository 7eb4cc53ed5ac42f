#include "args/args.h"

#include <algorithm>
#include <map>
#include <new>

#include "base/stop.h"

namespace zoetrix {
namespace {

bool has_wildcard(const std::string& s) {
  return s.find_first_of("?*") != std::string::npos;
}

bool is_wildcard_candidate(const Arg& a) {
  return !a.quoted && !a.response_line && has_wildcard(a.text);
}

bool is_response_candidate(const Arg& a) {
  return !a.quoted && !a.wildcard_match && !a.text.empty() && a.text[0] == '@';
}

// File systems that store names in capitals only; names found on them are
// shown in lower case.
bool stores_capitals(const std::optional<std::string>& fs) {
  return fs && (*fs == "FAT" || *fs == "CDFS");
}

void lower_ascii(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void expand_pattern(const Arg& arg, Platform& platform, std::vector<Arg>& out,
                    std::map<std::string, std::optional<std::string>>& fs_names) {
  const std::vector<std::string> names = platform.find(arg.text);
  if (names.empty()) {
    out.push_back(arg);
    return;
  }
  // Found names are joined to the directory part as the user typed it.
  const std::string prefix(platform.directory_of(arg.text));
  const bool share = prefix.rfind("//", 0) == 0 || prefix.rfind("\\\\", 0) == 0;
  bool lower = false;
  if (!share) {
    const std::string dir = prefix.empty() ? std::string(".") : prefix;
    auto it = fs_names.find(dir);
    if (it == fs_names.end()) it = fs_names.emplace(dir, platform.file_system_name(dir)).first;
    lower = stores_capitals(it->second);
  }
  for (std::string name : names) {
    if (name == "." || name == "..") continue;
    if (lower) lower_ascii(name);
    // A file named "-" is no standard input.
    if (prefix.empty() && name == "-") name = "./-";
    Arg found;
    found.text = prefix + name;
    found.wildcard_match = true;
    out.push_back(std::move(found));
  }
}

// Adds the lines of `text` as arguments. Each line is one argument, however
// long; a zero byte ends an argument's text. Empty lines, which editors
// leave at the end of a file, are skipped, and so is a UTF-8 byte-order mark
// at the start.
void add_lines(std::string_view text, std::vector<Arg>& out) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, std::min(end, text.find('\0')));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (end == 0) continue;
    Arg arg;
    arg.text = std::string(line);
    arg.response_line = true;
    out.push_back(std::move(arg));
  }
}

// Rebuilds the list, letting `expand` stand in for every argument after the
// program's name for which `is_candidate` holds; the list is left as it is
// when there is none. A failed allocation ends the run with `out_of_memory`.
template <class IsCandidate, class Expand>
void rebuild(std::vector<Arg>& args, IsCandidate is_candidate, Expand expand,
             MessageKind out_of_memory) {
  if (args.size() <= 1 || std::none_of(args.begin() + 1, args.end(), is_candidate)) return;
  try {
    std::vector<Arg> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i > 0 && is_candidate(args[i])) {
        expand(args[i], out);
      } else {
        out.push_back(args[i]);
      }
    }
    args = std::move(out);
  } catch (const std::bad_alloc&) {
    stop_run(out_of_memory);
  }
}

}  // namespace

void expand_wildcards(std::vector<Arg>& args, Platform& platform) {
  std::map<std::string, std::optional<std::string>> fs_names;
  rebuild(
      args, is_wildcard_candidate,
      [&](const Arg& arg, std::vector<Arg>& out) { expand_pattern(arg, platform, out, fs_names); },
      MessageKind::OutOfMemoryExpanding);
}

void expand_response_files(std::vector<Arg>& args, Platform& platform) {
  rebuild(
      args, is_response_candidate,
      [&](const Arg& arg, std::vector<Arg>& out) {
        std::string text;
        bool read_error = false;
        if (!platform.read_text(arg.text.substr(1), text, read_error)) {
          out.push_back(arg);  // cannot be opened: stays as typed
          return;
        }
        if (read_error) stop_run(MessageKind::ResponseFileUnreadable, arg.text.substr(1));
        add_lines(text, out);
      },
      MessageKind::OutOfMemoryReadingList);
}

}  // namespace zoetrix
