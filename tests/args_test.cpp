// Argument expansion: wildcard patterns and response files, with a stand-in
// directory search and with real files through the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "args/args.h"
#include "base/stop.h"
#include "platform/platform.h"
#include "support/messages.h"
#include "support/run.h"
#include "support/worked_example.h"

namespace {

using zoetrix::Arg;

// A directory search that answers from a table: pattern -> names, and a
// file-system name per directory. Paths split at any of `separators`.
class StandIn : public zoetrix::Platform {
 public:
  // directory_of cuts just after the last of these characters; Wildcards.Expansion sets "/\\:", so
  // "D:*.GIF" gives the prefix "D:" and "a\\b\\*.gif" gives "a\\b\\".
  std::string separators = "/";
  // Keyed by the whole pattern text as typed; a pattern with no entry finds nothing, which the
  // tests use for patterns that match no file.
  std::map<std::string, std::vector<std::string>> matches;
  // Keyed by the directory prefix with its trailing separator, exactly as directory_of returns it;
  // a prefix with no entry makes file_system_name answer nullopt.
  std::map<std::string, std::string> file_systems;
  // Response-file texts by path; the text "<unreadable>" makes read_text report a read error
  // instead of giving text.
  std::map<std::string, std::string> files;
  // Every directory file_system_name was asked about, in order, so a test can count the queries.
  std::vector<std::string> fs_queries;

  std::vector<std::string> find(const std::string& pattern) override {
    auto it = matches.find(pattern);
    return it == matches.end() ? std::vector<std::string>() : it->second;
  }
  // The query is logged before the lookup, so directories with no table entry are counted too.
  std::optional<std::string> file_system_name(const std::string& dir) override {
    fs_queries.push_back(dir);
    auto it = file_systems.find(dir);
    if (it == file_systems.end()) return std::nullopt;
    return it->second;
  }
  // Returns false for a path not in the table, and true with read_error set for "<unreadable>";
  // otherwise the stored text passes through zoetrix::text_mode before it is handed back.
  bool read_text(const std::string& path, std::string& text, bool& read_error) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    if (it->second == "<unreadable>") {
      read_error = true;
      return true;
    }
    text = zoetrix::text_mode(it->second);
    return true;
  }
  std::string_view directory_of(std::string_view path) const override {
    // Example with separators "/\\:": in "a\\b\\*.gif" the last separator is at index 3, so the
    // prefix is "a\\b\\" (4 characters); "none*.gif" has none and gives an empty view.
    const std::size_t cut = path.find_last_of(separators);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  }
};

// Only text is set; every other field of each Arg keeps its default, so a test sets marks such as
// quoted or response_line itself.
std::vector<Arg> args_of(std::initializer_list<const char*> texts) {
  std::vector<Arg> v;
  for (const char* t : texts)
    v.push_back(Arg{t});
  return v;
}

std::vector<std::string> texts(const std::vector<Arg>& v) {
  std::vector<std::string> t;
  for (const auto& a : v)
    t.push_back(a.text);
  return t;
}

using Strings = std::vector<std::string>;

TEST(Wildcards, Expansion) {
  // A system whose paths may have drive letters and backslashes.
  StandIn fs;
  fs.separators = "/\\:";
  fs.matches["GIFS/*.GIF"] = {"A1.GIF", "A2.GIF"};
  fs.matches["D:*.GIF"] = {"X.GIF"};
  fs.matches["dots/*"] = {".", "..", "f.gif"};
  fs.matches["only/*"] = {".", ".."};
  fs.matches["a\\b\\*.gif"] = {"c.gif"};
  fs.matches["//server/share/*.GIF"] = {"S.GIF"};
  // The FAT and CDFS directories have their found names lowered, the FAT32 one keeps their case,
  // and "//server/share/" keeps it even though it is FAT.
  fs.file_systems["GIFS/"] = "FAT";
  fs.file_systems["D:"] = "CDFS";
  fs.file_systems["a\\b\\"] = "FAT32";
  fs.file_systems["//server/share/"] = "FAT";
  const struct {
    const char* name;
    std::vector<Arg> in;
    Strings out;
  } cases[] = {
      {"no pattern", args_of({"z", "a.gif", "-10"}), {"z", "a.gif", "-10"}},
      {"found names lowered on FAT, the prefix kept",
       args_of({"z", "-5", "GIFS/*.GIF", "b.gif"}),
       {"z", "-5", "GIFS/a1.gif", "GIFS/a2.gif", "b.gif"}},
      {"prefix up to ':' on CDFS", args_of({"z", "D:*.GIF"}), {"z", "D:x.gif"}},
      {"prefix up to '\\' elsewhere: case kept",
       args_of({"z", "a\\b\\*.gif"}),
       {"z", "a\\b\\c.gif"}},
      {"a network share is never lowered",
       args_of({"z", "//server/share/*.GIF"}),
       {"z", "//server/share/S.GIF"}},
      {"a pattern matching nothing stays",
       args_of({"z", "none*.gif", "x"}),
       {"z", "none*.gif", "x"}},
      {"'.' and '..' are skipped", args_of({"z", "dots/*"}), {"z", "dots/f.gif"}},
      {"only '.' and '..': the argument goes", args_of({"z", "only/*", "x"}), {"z", "x"}},
      {"the program name is never expanded", args_of({"GIFS/*.GIF", "x"}), {"GIFS/*.GIF", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, so no case sees another's changes, and SCOPED_TRACE names
    // the case that fails.
    std::vector<Arg> v = c.in;
    zoetrix::expand_wildcards(v, fs);
    EXPECT_EQ(texts(v), c.out);
  }
}

// "*.gif" is found three times, but only the unmarked one expands; "list" exists as a response
// file, yet "@list" must survive because it came from a pattern.
TEST(Wildcards, MarksDecideWhatIsExpanded) {
  StandIn fs;
  fs.matches["*.gif"] = {"@list", "b.gif"};
  fs.files["list"] = "never.gif\n";
  std::vector<Arg> v = args_of({"z", "*.gif", "*.gif", "*.gif"});
  v[2].quoted = true;
  v[3].response_line = true;
  zoetrix::expand_wildcards(v, fs);
  EXPECT_EQ(texts(v), (Strings{"z", "@list", "b.gif", "*.gif", "*.gif"}));
  // After the expansion inserts one name, index 3 holds the quoted argument that was at index 2,
  // and the original index 3 has moved to 4.
  EXPECT_TRUE(v[1].wildcard_match);
  EXPECT_FALSE(v[3].wildcard_match);
  EXPECT_TRUE(v[3].quoted);
  // A found name beginning with '@' is not a response file.
  zoetrix::expand_response_files(v, fs);
  EXPECT_EQ(texts(v), (Strings{"z", "@list", "b.gif", "*.gif", "*.gif"}));
}

TEST(Wildcards, FileSystemAskedOncePerDirectory) {
  StandIn fs;
  fs.matches["d/*.A"] = {"X.A"};
  fs.matches["d/*.B"] = {"Y.B"};
  fs.file_systems["d/"] = "FAT";
  std::vector<Arg> v = args_of({"z", "d/*.A", "d/*.B"});
  zoetrix::expand_wildcards(v, fs);
  EXPECT_EQ(texts(v), (Strings{"z", "d/x.a", "d/y.b"}));
  // Both patterns share the prefix "d/", so the file system is asked about it exactly once.
  EXPECT_EQ(fs.fs_queries, Strings{"d/"});
}

TEST(ResponseFiles, Expansion) {
  StandIn fs;
  fs.files["list"] = "a.gif\n\n-100\nb.gif\n";
  fs.files["crlf"] = "a.gif\r\n\r\n-100\r\nb.gif\r\n";
  fs.files["noend"] = "a.gif\nb.gif";
  fs.files["ctrlz"] = "a.gif\r\nb.gif\r\n\x1A";
  fs.files["lone-cr"] = "a\r.gif\n";
  fs.files["nested"] = "@list\n*.gif\n";
  fs.files["empty"] = "";
  // The length 17 counts the zero byte: 5 + 1 + 4 + 1 + 5 + 1. Without it the string would stop at
  // the zero and "junk" and "b.gif" would be lost.
  fs.files["nul"] = std::string("a.gif\0junk\nb.gif\n", 17);
  // 600 'x', a line feed, then 510 'y' with no line feed after them.
  fs.files["long"] = std::string(600, 'x') + "\n" + std::string(510, 'y');
  fs.files["bad"] = "<unreadable>";
  fs.files["bom"] =
      "\xEF\xBB\xBF"
      "a.gif\r\nb.gif\r\n";
  fs.files["bom-later"] =
      "a.gif\n\xEF\xBB\xBF"
      "b.gif\n";
  fs.files["blank-end"] = "a.gif\n\n\n";
  const struct {
    const char* name;
    std::vector<Arg> in;
    Strings out;
  } cases[] = {
      {"lines in place of the argument",
       args_of({"z", "x.gif", "@list", "y.gif"}),
       {"z", "x.gif", "a.gif", "-100", "b.gif", "y.gif"}},
      {"CR LF line ends",
       args_of({"z", "x.gif", "@crlf", "y.gif"}),
       {"z", "x.gif", "a.gif", "-100", "b.gif", "y.gif"}},
      {"empty lines at the end are skipped", args_of({"z", "@blank-end"}), {"z", "a.gif"}},
      {"a byte-order mark at the start is dropped",
       args_of({"z", "@bom"}),
       {"z", "a.gif", "b.gif"}},
      {"a byte-order mark elsewhere stays",
       args_of({"z", "@bom-later"}),
       {"z", "a.gif",
        "\xEF\xBB\xBF"
        "b.gif"}},
      {"a last line without a line feed", args_of({"z", "@noend"}), {"z", "a.gif", "b.gif"}},
      {"a final 0x1A is dropped", args_of({"z", "@ctrlz"}), {"z", "a.gif", "b.gif"}},
      {"a lone carriage return stays", args_of({"z", "@lone-cr"}), {"z", "a\r.gif"}},
      {"no nesting, no patterns", args_of({"z", "@nested"}), {"z", "@list", "*.gif"}},
      {"an empty file gives nothing", args_of({"z", "@empty"}), {"z"}},
      {"a zero byte ends the line's text", args_of({"z", "@nul"}), {"z", "a.gif", "b.gif"}},
      {"long lines stay whole",
       args_of({"z", "@long"}),
       {"z", std::string(600, 'x'), std::string(510, 'y')}},
      {"a missing file stays as typed",
       args_of({"z", "@missing.lst", "@"}),
       {"z", "@missing.lst", "@"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Arg> v = c.in;
    zoetrix::expand_response_files(v, fs);
    EXPECT_EQ(texts(v), c.out);
  }
  // Lines read from a response file are marked response_line; an argument typed on the command
  // line is not.
  std::vector<Arg> marked = args_of({"z", "x.gif", "@noend"});
  zoetrix::expand_response_files(marked, fs);
  ASSERT_EQ(marked.size(), 4u);
  EXPECT_FALSE(marked[1].response_line);
  EXPECT_TRUE(marked[2].response_line);
  EXPECT_TRUE(marked[3].response_line);

  // A file that exists but cannot be read stops the run with a Stop that carries the file's name
  // and status 255.
  std::vector<Arg> v = args_of({"z", "@bad"});
  try {
    zoetrix::expand_response_files(v, fs);
    FAIL() << "no stop";
  } catch (const zoetrix::Stop& s) {
    EXPECT_EQ(s.message, zoetrix::Message(zoetrix::MessageKind::ResponseFileUnreadable, "bad"));
    EXPECT_EQ(s.status(), 255);
  }
}

// "@x*" matches nothing, so it stays as typed and is then tried as the response file "x*".
TEST(ResponseFiles, UnmatchedPatternStartingWithAtIsTried) {
  StandIn fs;
  fs.files["x*"] = "a.gif\n";
  std::vector<Arg> v = args_of({"z", "@x*"});
  zoetrix::expand_wildcards(v, fs);
  zoetrix::expand_response_files(v, fs);
  EXPECT_EQ(texts(v), (Strings{"z", "a.gif"}));
}

// Real files through the program.
class Expansion : public testing::Test {
 protected:
  void SetUp() override {
    // b.gif is written first, so the name order the tests expect does not come from the order of
    // creation.
    dir_.write("b.gif", fixture::kB);
    dir_.write("a.gif", fixture::kA);
    dir_.write("c.gif", fixture::kA);
    // The pattern runs expect only a.gif, b.gif and c.gif, so a name starting with '.' is not
    // picked up by "*.gif".
    dir_.write(".hidden.gif", "not read");
  }
  fixture::RunOptions here() const {
    fixture::RunOptions o;
    // Runs start in the temporary directory, so patterns and relative names resolve against it.
    o.cwd = dir_.path();
    return o;
  }
  fixture::TempDir dir_;
};

// Takes, for each "Merging " on stderr, the text after those 8 characters up to the next " ...\n";
// "Merging a.gif ...\n" gives "a.gif".
std::vector<std::string> merged_names(const std::string& err) {
  std::vector<std::string> names;
  for (std::size_t pos = err.find("Merging "); pos != std::string::npos;
       pos = err.find("Merging ", pos + 1)) {
    names.push_back(err.substr(pos + 8, err.find(" ...\n", pos) - pos - 8));
  }
  return names;
}

TEST_F(Expansion, PatternGivesFilesInNameOrder) {
  const auto r = fixture::zoetrix({"-20", "*.gif"}, here());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(merged_names(r.err), (Strings{"a.gif", "b.gif", "c.gif"}));
  const auto direct = fixture::zoetrix({"-20", "a.gif", "b.gif", "c.gif"}, here());
  // Output from the pattern must equal output from the same names given one by one.
  EXPECT_EQ(r.out, direct.out);
}

// On this system only '/' separates directories: a colon is part of a name.
TEST_F(Expansion, PatternWithAColonInTheName) {
  dir_.write("x:1.gif", fixture::kA);
  const auto r = fixture::zoetrix({"x:*.gif"}, here());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(merged_names(r.err), Strings{"x:1.gif"});
}

// A name a pattern expands to is a file, whatever it looks like: files
// named -o, -20, --help and - are merged, never taken for options.
TEST_F(Expansion, FoundNamesAreNeverOptions) {
  for (const char* name : {"-o", "-20", "--help", "-"})
    dir_.write(name, fixture::kA);
  // The pattern finds the option-like names alongside the GIFs; the direct run lists them in name
  // order after "--", with "-" given as "./-".
  const auto r = fixture::zoetrix({"-q", "*"}, here());
  EXPECT_EQ(r.status, 0) << r.err;
  const auto direct = fixture::zoetrix(
      {"-q", "--", "./-", "--help", "-20", "-o", "a.gif", "b.gif", "c.gif"}, here());
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(r.out, direct.out);
  EXPECT_EQ(r.err, direct.err);
  // a.gif is unchanged, so the found "-o" was not taken as an option to write over the inputs.
  EXPECT_EQ(fixture::read_file(dir_.path() + "/a.gif"), fixture::kA);
}

TEST_F(Expansion, DirectoryFoundByPatternIsRefused) {
  // A directory named d.gif matches "*.gif", so the run must fail with status 1 on it.
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() + "/d.gif"));
  const auto r = fixture::zoetrix({"*.gif"}, here());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't open d.gif for reading.\n"), std::string::npos) << r.err;
}

TEST_F(Expansion, ResponseFileWithOptions) {
  dir_.write("frames.lst", "-20\r\nb.gif\r\n-l0\r\na.gif\r\n");
  const auto r = fixture::zoetrix({"@frames.lst"}, here());
  EXPECT_EQ(r.status, 0) << r.err;
  // The options read from the list with CR LF ends apply just as typed options do.
  const auto direct = fixture::zoetrix({"-20", "b.gif", "-l0", "a.gif"}, here());
  EXPECT_EQ(r.out, direct.out);
  EXPECT_EQ(merged_names(r.err), (Strings{"b.gif", "a.gif"}));
}

// As an editor saves a list: a byte-order mark, and an empty last line.
TEST_F(Expansion, ListFromAnEditor) {
  dir_.write("saved.lst",
             "\xEF\xBB\xBF"
             "a.gif\r\n\r\nb.gif\r\n\r\n");
  const auto r = fixture::zoetrix({"@saved.lst"}, here());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(merged_names(r.err), (Strings{"a.gif", "b.gif"}));
  EXPECT_EQ(r.out, fixture::zoetrix({"a.gif", "b.gif"}, here()).out);
}

TEST_F(Expansion, EmptyResponseFileAloneGivesUsage) {
  dir_.write("empty.lst", "");
  // An empty list leaves no arguments after the program name, so the run prints the usage on
  // stderr and exits with 0.
  const auto r = fixture::zoetrix({"@empty.lst"}, here());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\nUsage: zoetrix"), std::string::npos);
}

TEST_F(Expansion, MissingResponseFileIsAFileName) {
  // A missing response file is kept as a file name, so the failure is a can't-open on
  // "@missing.lst" itself.
  const auto r = fixture::zoetrix({"@missing.lst"}, here());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't open @missing.lst for reading.\n"), std::string::npos) << r.err;
}

TEST_F(Expansion, UnreadableResponseFileStops255BeforeAnything) {
  // A directory named as a response file cannot be read: the run stops with 255 before a.gif is
  // merged, and prints only that one line.
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() + "/list.d"));
  const auto r = fixture::zoetrix({"a.gif", "@list.d"}, here());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, fixture::line_of(zoetrix::MessageKind::ResponseFileUnreadable, "list.d") + "\n");
}

TEST_F(Expansion, LongLineIsOneFileName) {
  const std::string name(200, 'q');
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() + "/" + name));
  const std::string path = name + "/" + name + ".gif";  // 405 characters
  dir_.write(path, fixture::kA);
  // The 405-character path is a single line of the list and must reach the merge as one whole
  // name.
  dir_.write("long.lst", path + "\n");
  const auto r = fixture::zoetrix({"@long.lst"}, here());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(merged_names(r.err), Strings{path});
}

}  // namespace
