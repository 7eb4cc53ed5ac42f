// The rules the Windows build follows that need no Windows to test: how a
// command line splits and which arguments were quoted, which long names a
// pattern matches, UTF-8 and UTF-16 both ways, and response files in UTF-16.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16.h"
#include "system/windows_rules.h"

namespace {

using zoetrix::CommandLineWord;

// A copy of one CommandLineWord that can be compared with == and printed, so a whole expected list
// can be checked in one EXPECT_EQ.
struct Word {
  std::string text;
  bool quoted;
  bool operator==(const Word&) const = default;
};

// Brackets show an empty word or a trailing backslash plainly in a failure message, and "quoted "
// marks words that had quotes.
std::ostream& operator<<(std::ostream& os, const Word& w) {
  return os << (w.quoted ? "quoted " : "") << "[" << w.text << "]";
}

// The expected texts below are UTF-8 bytes, as the non-ASCII case shows, so the split's UTF-16
// input comes back as UTF-8 text.
std::vector<Word> words(std::u16string_view line) {
  std::vector<Word> out;
  for (const CommandLineWord& w : zoetrix::split_command_line(line))
    out.push_back({w.text, w.quoted});
  return out;
}

// A word is quoted if any part of it was inside quotes: z "*".gif gives *.gif quoted. Backslashes
// count only before a quote. Three backslashes and a quote give one backslash and a plain quote.
// Four give two backslashes, and the quote then opens or closes.
TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
  const struct {
    const char* name;
    std::u16string line;
    std::vector<Word> out;
  } cases[] = {
      {"plain words",
       u"zoetrix -10 a.gif  \tb.gif ",
       {{"zoetrix", false}, {"-10", false}, {"a.gif", false}, {"b.gif", false}}},
      {"a quoted program name with a space",
       u"\"C:\\Program Files\\zoetrix.exe\" *.gif",
       {{"C:\\Program Files\\zoetrix.exe", true}, {"*.gif", false}}},
      {"a quoted pattern", u"z \"*.gif\" *.gif", {{"z", false}, {"*.gif", true}, {"*.gif", false}}},
      {"a quoted part makes the word quoted",
       u"z \"*\".gif \"my frames\"\\*.gif",
       {{"z", false}, {"*.gif", true}, {"my frames\\*.gif", true}}},
      {"an empty quoted word", u"z \"\" a", {{"z", false}, {"", true}, {"a", false}}},
      {"backslashes before no quote are themselves",
       u"z a\\\\b\\ c\\\\",
       {{"z", false}, {"a\\\\b\\", false}, {"c\\\\", false}}},
      {"an odd run before a quote gives a plain quote",
       u"z a\\\"b \\\\\\\"c",
       {{"z", false}, {"a\"b", false}, {"\\\"c", false}}},
      {"an even run before a quote gives half and the quote counts",
       u"z \"a\\\\\" b\\\\\\\\\"c d\"",
       {{"z", false}, {"a\\", true}, {"b\\\\c d", true}}},
      {"a doubled quote inside quotes is a quote",
       u"z \"say \"\"hi\"\"\" x",
       {{"z", false}, {"say \"hi\"", true}, {"x", false}}},
      {"a quote left open runs to the end", u"z \"a b", {{"z", false}, {"a b", true}}},
      {"a program name only", u"zoetrix.exe", {{"zoetrix.exe", false}}},
      {"non-ASCII and astral characters",
       u"z \u00f1and\u00fa.gif \U0001F600.gif",
       {{"z", false},
        {"\xC3\xB1"
         "and\xC3\xBA.gif",
         false},
        {"\xF0\x9F\x98\x80.gif", false}}},
  };
  // Names the failing case, which the loop alone would not tell.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words(c.line), c.out);
  }
}

// The name is matched whole, so A.GIF2 fails *.GIF. A '?' may match nothing only just before a '.'
// or the end: F?.GIF takes F.GIF and F? takes F, but F?X refuses FX.
TEST(WindowsCommandLine, LongNameMatches) {
  const struct {
    std::u16string pattern, name;
    bool matches;
  } cases[] = {
      {u"*.GIF", u"A.GIF", true},
      {u"*.GIF", u"A.GIF2", false},  // found by its short name A~1.GIF only
      {u"*.GIF", u"A.GIF.BAK", false},
      {u"*.GIF", u"X.Y.GIF", true},
      {u"F?.GIF", u"F1.GIF", true},
      {u"F?.GIF", u"F.GIF", true},  // '?' before '.' may match nothing
      {u"F?.GIF", u"F12.GIF", false},
      {u"F?X", u"FX", false},
      {u"F?", u"F", true},
      {u"*.*", u"README", true},
      {u"README.*", u"README", true},
      {u"A.?", u"A", true},
      {u"*", u"ANYTHING.AT.ALL", true},
      {u"A*B*C", u"AXXBYYC", true},
      {u"A*B*C", u"AXXBYY", false},
      {u"", u"", true},
      {u"A", u"", false},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE takes narrow text, so both strings are shown as UTF-8.
    SCOPED_TRACE(zoetrix::utf16_to_utf8(c.pattern) + " / " + zoetrix::utf16_to_utf8(c.name));
    EXPECT_EQ(zoetrix::long_name_matches(c.pattern, c.name), c.matches);
  }
}

TEST(WindowsText, Utf8AndUtf16BothWays) {
  // A u"" literal cannot spell a lone surrogate, so it is built from its code unit.
  const std::u16string lone_high(1, static_cast<char16_t>(0xD83D));
  const struct {
    const char* name;
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {"ASCII", u"frame01.gif", "frame01.gif"},
      {"two-byte", u"\u00f1and\u00fa",
       "\xC3\xB1"
       "and\xC3\xBA"},
      {"three-byte", u"\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"a lone surrogate travels as three bytes", lone_high + u"x",
       "\xED\xA0\xBD"
       "x"},
  };
  // Every case must round-trip. is_utf8 must also accept the three-byte form of a lone surrogate:
  // 0xD83D becomes ED A0 BD.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zoetrix::utf16_to_utf8(c.wide), c.utf8);
    EXPECT_EQ(zoetrix::utf8_to_utf16(c.utf8), c.wide);
    EXPECT_TRUE(zoetrix::is_utf8(c.utf8));
  }
  // Bytes that are no UTF-8 become U+FFFD each.
  const struct {
    std::string bytes;
    std::u16string wide;
  } bad[] = {
      {"a\xE9"
       "b",
       u"a\uFFFDb"},                                      // Latin-1
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xE6\x97", u"\uFFFD\uFFFD"},                      // cut short
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  // Each byte that starts no valid sequence becomes its own U+FFFD. The overlong C0 AF gives two,
  // and F4 90 80 80, past U+10FFFF, gives four.
  for (const auto& b : bad) {
    EXPECT_EQ(zoetrix::utf8_to_utf16(b.bytes), b.wide);
    EXPECT_FALSE(zoetrix::is_utf8(b.bytes));
  }
}

// The length is given because the bytes hold NULs. After the FF FE mark each pair is low byte
// first, so F1 00 is U+00F1, written C3 B1.
TEST(WindowsText, ResponseFilesInUtf16) {
  const std::string little(
      "\xFF\xFE"
      "a\0.\0g\0i\0f\0\r\0\n\0\xF1\0.\0g\0i\0f\0",
      26);
  // After the FE FF mark the high byte comes first: 65 E5 is U+65E5, written E6 97 A5.
  const std::string big("\xFE\xFF\0a\0\r\0\n\x65\xE5", 10);
  EXPECT_EQ(zoetrix::text_of_utf16_file(little), "a.gif\r\n\xC3\xB1.gif");
  EXPECT_EQ(zoetrix::text_of_utf16_file(big), "a\r\n\xE6\x97\xA5");
  // A last odd byte is dropped.
  EXPECT_EQ(zoetrix::text_of_utf16_file(std::string("\xFF\xFE"
                                                    "a\0b",
                                                    5)),
            "a");
  // Without a UTF-16 mark there is no result: plain text, a lone FF, and a UTF-8 mark all give
  // nullopt.
  EXPECT_EQ(zoetrix::text_of_utf16_file("a.gif\r\n"), std::nullopt);
  EXPECT_EQ(zoetrix::text_of_utf16_file("\xFF"), std::nullopt);
  EXPECT_EQ(zoetrix::text_of_utf16_file("\xEF\xBB\xBF"
                                        "a.gif"),
            std::nullopt);
}

}  // namespace
