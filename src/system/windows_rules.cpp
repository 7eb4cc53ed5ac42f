/*
 * split_command_line takes the program's name by its own simpler rule. It then skips blanks and
 * hands each word to take_word, which tracks quotes and backslash runs. long_name_matches fills a
 * table from the pattern's end backward. text_of_utf16_file decodes byte pairs in the order its
 * mark gives.
 */
#include "system/windows_rules.h"

#include <algorithm>

#include "base/utf16.h"

namespace zoetrix {
namespace {

bool is_blank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// The program's name: no escapes, quotes only around the whole of it.
std::size_t take_program_name(std::u16string_view line, CommandLineWord& word) {
  std::size_t end;
  std::size_t next;
  if (!line.empty() && line[0] == u'"') {
    // With no closing quote, find gives npos and min clamps end to the line's length, so the name
    // runs to the end and next equals end.
    end = std::min(line.find(u'"', 1), line.size());
    next = std::min(end + 1, line.size());
    word.text = utf16_to_utf8(line.substr(1, end - 1));
    word.quoted = true;
  } else {
    // Unquoted, the name ends at the first blank; a quote or backslash in it is plain text.
    end = next = std::min(line.find_first_of(u" \t"), line.size());
    word.text = utf16_to_utf8(line.substr(0, end));
  }
  return next;
}

// One word starting at `at`, which moves past it.
CommandLineWord take_word(std::u16string_view line, std::size_t& at) {
  std::u16string text;
  CommandLineWord word;
  bool in_quotes = false;
  while (at < line.size() && (in_quotes || !is_blank(line[at]))) {
    const char16_t c = line[at];
    if (c == u'\\') {
      // A run is halved only when a quote follows it. Three backslashes and a quote give one
      // backslash and a literal quote. Four give two backslashes, and the quote is read next as a
      // delimiter.
      const std::size_t run = std::min(line.find_first_not_of(u'\\', at), line.size()) - at;
      at += run;
      const bool before_quote = at < line.size() && line[at] == u'"';
      text.append(before_quote ? run / 2 : run, u'\\');
      if (before_quote && run % 2 == 1) {
        text.push_back(u'"');
        ++at;
      }
      continue;
    }
    if (c == u'"') {
      // A quote escaped by a backslash never reaches here, so it leaves quoted false.
      word.quoted = true;
      // Inside quotes a doubled quote is one literal quote and quoting stays on, so "a""b" gives
      // a"b.
      if (in_quotes && at + 1 < line.size() && line[at + 1] == u'"') {
        text.push_back(u'"');
        at += 2;
        continue;
      }
      in_quotes = !in_quotes;
      ++at;
      continue;
    }
    text.push_back(c);
    ++at;
  }
  word.text = utf16_to_utf8(text);
  return word;
}

// Also true for an empty rest, so a pattern ending in a dot matches the name's end.
bool only_wildcards(std::u16string_view s) {
  return s.find_first_not_of(u"*?.") == std::u16string_view::npos;
}

}  // namespace

std::vector<CommandLineWord> split_command_line(std::u16string_view line) {
  std::vector<CommandLineWord> words(1);
  std::size_t at = take_program_name(line, words[0]);
  for (;;) {
    while (at < line.size() && is_blank(line[at]))
      ++at;
    if (at == line.size()) break;
    words.push_back(take_word(line, at));
  }
  return words;
}

bool long_name_matches(std::u16string_view pattern, std::u16string_view name) {
  // fits[j]: whether the rest of the pattern from the step being worked on
  // fits the rest of the name from j; built from the pattern's end.
  const std::size_t n = name.size();
  std::vector<bool> fits(n + 1, false);
  // Before any step, only the empty rest of the name, at n, fits the empty pattern.
  fits[n] = true;
  for (std::size_t i = pattern.size(); i-- > 0;) {
    const char16_t p = pattern[i];
    std::vector<bool> here(n + 1, false);
    for (std::size_t j = n + 1; j-- > 0;) {
      const bool one = j < n && fits[j + 1];
      if (p == u'*') {
        // A star matches nothing (fits[j]) or takes name[j] and stays on this step (here[j + 1],
        // already filled since j runs down).
        here[j] = fits[j] || (j < n && here[j + 1]);
      } else if (p == u'?') {
        here[j] = one || ((j == n || name[j] == u'.') && fits[j]);
      } else if (p == u'.') {
        // In *.* the dot sees only a star after it, so at j == n it fits, and README matches with
        // no dot.
        here[j] = (one && name[j] == u'.') || (j == n && only_wildcards(pattern.substr(i + 1)));
      } else {
        here[j] = one && name[j] == p;
      }
    }
    fits.swap(here);
  }
  return fits[0];
}

std::optional<std::string> text_of_utf16_file(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE;
  if (!little && !(b0 == 0xFE && b1 == 0xFF)) return std::nullopt;
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // i + 1 < size stops before a lone last byte; starting at 2 skips the mark.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    text.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  // A last odd byte cannot be a character; it is dropped.
  return utf16_to_utf8(text);
}

}  // namespace zoetrix
