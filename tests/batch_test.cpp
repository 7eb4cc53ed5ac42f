// Files rewritten into themselves (-b) through the real program: every block
// a file holds stays byte for byte in its place and only what the options
// ask for changes, the file keeps its owner and group, and a file with
// several hard links is left as it was.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/gif_fixture.h"
#include "support/animations.h"
#include "support/decode.h"
#include "support/messages.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::comment;
using fixture::graphic_control;
using fixture::loop_block;
using Kind = zoetrix::MessageKind;

const std::vector<fixture::Rgb> kGreys =
    fixture::palette({{0, 0, 0}, {85, 85, 85}, {170, 170, 170}}, 1);
// Frame 1's own colours, where grey 170 is entry 1.
const std::vector<fixture::Rgb> kLight = fixture::palette({{255, 255, 255}, {170, 170, 170}}, 1);

Bytes icc_profile() {
  Bytes profile;
  for (int i = 0; i < 300; ++i)
    profile.push_back(static_cast<char>(i * 7 % 256));
  return fixture::application("ICCRGBG1012", profile);
}

const Bytes kXmp = fixture::xmp_packet(
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:rights>(c) A. Painter</dc:rights>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");

// The blocks of the test file that options change; the others stand as
// they are.
struct Blocks {
  Bytes version = "89a";
  Bytes loop = loop_block(3);                     // before the first image
  Bytes control0 = graphic_control(0x06, 8, 0);   // disposal 1, waits for user input
  Bytes loop_later = {};                          // after the first image
  Bytes control1 = graphic_control(0x09, 20, 3);  // disposal 2, entry 3 transparent
  Bytes before2 = {};                             // frame 2 has no control block
  bool table2 = true;                             // frame 2 repeats the global colours
  bool bounced = false;  // frame 1 played again after the last, as a bounce plays it
};

// Three frames on an 8x6 screen among blocks of every kind: a copyright
// comment, a colour profile, the loop block, an XMP packet and an unknown
// application before the first image; plain text, frame 1's control block
// and a comment before the second (which has colours of its own); a comment
// after the last.
Bytes file_with(const Blocks& b) {
  fixture::ImageSpec second = fixture::image(2, 1, 4, 3, 2);
  second.local_table = kLight;
  fixture::ImageSpec third = fixture::image(0, 0, 8, 6, 3);
  if (b.table2) third.local_table = kGreys;
  std::vector<fixture::FrameSpec> frames = {
      {comment("(c) 2024 A. Painter") + icc_profile() + b.loop + kXmp +
           fixture::application("ACMEDATA1.0", "frame notes") + b.control0,
       fixture::image(0, 0, 8, 6, 1)},
      {b.loop_later + fixture::plain_text("Hello") + b.control1 + comment("after the control"),
       second},
      {b.before2, third}};
  if (b.bounced) frames.push_back({comment("the end") + graphic_control(0x09, 20, 3), second});
  Bytes gif = fixture::animation(8, 6, kGreys, frames);
  if (!b.bounced) gif.insert(gif.size() - 1, comment("the end"));
  return gif.replace(3, 3, b.version);
}

// -b changes what its options ask for and nothing else: the file's bytes
// are compared whole with the file built with those blocks changed.
TEST(Batch, KeepsEveryBlockAndChangesWhatIsAsked) {
  const fixture::DecodedGif decoded = fixture::decode_gif(file_with({}));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.frames.size(), 3u);
  const struct {
    const char* what;
    std::vector<std::string> options;
    Blocks input, expected;
  } cases[] = {
      {"nothing asked", {}, {}, {}},
      {"the header made a GIF89a", {}, {.version = "87a"}, {}},
      {"-l replaces the loop block in place", {"-l0"}, {}, {.loop = loop_block(0)}},
      {"-l adds one in front of the first image",
       {"-l0"},
       {.loop = ""},
       {.loop = "", .control0 = graphic_control(0x06, 8, 0) + loop_block(0)}},
      {"two loop blocks kept",
       {"-10"},
       {.loop_later = loop_block(5)},
       {.control0 = graphic_control(0x06, 10, 0),
        .loop_later = loop_block(5),
        .control1 = graphic_control(0x09, 10, 3),
        .before2 = graphic_control(0x00, 10, 0)}},
      {"-l replaces both loop blocks",
       {"-l0"},
       {.loop_later = loop_block(5)},
       {.loop = loop_block(0), .loop_later = ""}},
      {"--speed scales every delay",
       {"--speed=2"},
       {},
       {.control0 = graphic_control(0x06, 4, 0), .control1 = graphic_control(0x09, 10, 3)}},
      {"disposal and a transparent colour matched in each frame's table",
       {"-d3", "-170,170,170"},
       {},
       {.control0 = graphic_control(0x0F, 8, 2),
        .control1 = graphic_control(0x0D, 20, 1),
        .before2 = graphic_control(0x0D, 0, 2)}},
      {"--share-palette", {"--share-palette"}, {}, {.table2 = false}},
      {"--bounce", {"--bounce"}, {}, {.bounced = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    const std::string file = dir.write("anim.gif", file_with(c.input));
    std::vector<std::string> args = {"-q", "-b"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file);
    const auto r = fixture::zoetrix(args);
    EXPECT_EQ(r.status, 0);
    zoetrix::Message moved(Kind::ReorderedFrameDepends, file);
    moved.frame = 1;
    moved.number = {3, 0};
    EXPECT_EQ(r.err, c.expected.bounced ? zoetrix::wording(moved) : "");
    EXPECT_TRUE(fixture::read_file(file) == file_with(c.expected));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"anim.gif"});
  }
}

// A file that ends inside an extension block cannot be kept whole: it is
// left as it was.
TEST(Batch, LeavesAFileCutInsideABlockAsItWas) {
  fixture::TempDir dir;
  const Bytes cut = file_with({}).substr(0, file_with({}).size() - 4);
  const std::string file = dir.write("cut.gif", cut);
  const auto r = fixture::zoetrix({"-q", "-b", "-10", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, fixture::line_of(Kind::UnexpectedEnd, file) + "\n" +
                       fixture::line_of(Kind::LeftAsItWas, file) + "\n");
  EXPECT_EQ(fixture::read_file(file), cut);
}

// Every prefix of the file, rewritten with options that change control
// blocks and hold blocks back: a run either succeeds with a file giflib
// decodes, or fails and leaves the file as it was.
TEST(Batch, EveryPrefixIsRewrittenWholeOrLeftAsItWas) {
  fixture::TempDir dir;
  const Bytes whole = file_with({});
  int rewritten = 0;
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
    const Bytes cut = whole.substr(0, n);
    const std::string file = dir.write("cut.gif", cut);
    const auto r = fixture::zoetrix({"-q", "-b", "-10", "-170,170,170", file});
    ASSERT_FALSE(r.timed_out);
    if (r.status == 0) {
      const fixture::DecodedGif decoded = fixture::decode_gif(fixture::read_file(file));
      EXPECT_TRUE(decoded.ok) << decoded.error;
      ++rewritten;
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(r.err.ends_with(fixture::line_of(Kind::LeftAsItWas, file) + "\n")) << r.err;
      EXPECT_TRUE(fixture::read_file(file) == cut);
    }
  }
  // Cut right after each of the three images, the file gets its trailer.
  EXPECT_GE(rewritten, 4);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"cut.gif"});
}

// Run as root on another user's file, -b and -o leave it that user's, with
// its group and mode.
TEST(Batch, KeepsOwnerAndGroup) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  fixture::TempDir dir;
  const std::string other = dir.write("other.gif", file_with({}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-b", "-10"}, std::vector<std::string>{"-a", other, "-o"}}) {
    SCOPED_TRACE(args.front());
    const std::string file = dir.write("owned.gif", file_with({}));
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    std::vector<std::string> full = {"-q"};
    full.insert(full.end(), args.begin(), args.end());
    full.push_back(file);
    const auto r = fixture::zoetrix(full);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fixture::decode_gif(fixture::read_file(file)).frames.at(0).delay,
              args.front() == "-b" ? 10 : 8);
  }
}

// Replacing one name of a file with several would part it from the others:
// such a file is left as it was, saying what to do, and the others go on.
TEST(Batch, LeavesAFileWithSeveralLinksAsItWas) {
  fixture::TempDir dir;
  const Bytes original = file_with({});
  const std::string linked = dir.write("linked.gif", original);
  const std::string other_name = dir.path() + "/other-name.gif";
  fs::create_hard_link(linked, other_name);
  const std::string single = dir.write("single.gif", original);
  const auto r = fixture::zoetrix({"-q", "-b", "-l0", linked, single});
  EXPECT_EQ(r.status, 1);
  zoetrix::Message refusal(Kind::CannotRewrite, linked);
  refusal.detail =
      "it has 2 hard links, and replacing it would leave the others with the old file; to change "
      "them all, rewrite a copy and write its bytes back over this file";
  EXPECT_EQ(r.err, zoetrix::wording(refusal) + fixture::line_of(Kind::LeftAsItWas, linked) + "\n");
  EXPECT_EQ(fixture::read_file(linked), original);
  EXPECT_EQ(fs::hard_link_count(linked), 2u);
  EXPECT_TRUE(fs::equivalent(linked, other_name));
  EXPECT_TRUE(fixture::read_file(single) == file_with({.loop = loop_block(0)}));
}

}  // namespace
