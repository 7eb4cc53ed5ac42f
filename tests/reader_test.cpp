// The buffered reader: get, skip and peek/advance hand out the input's bytes
// in order whatever the buffer's size, from memory or from a descriptor; the
// tee passes on exactly the bytes consumed while it is on, across refills;
// a failed read stops the run, and nothing is read after the end or a
// failure; what is read can be kept and read again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/stop.h"
#include "io/reader.h"
#include "io/writer.h"
#include "support/shell.h"

namespace {

// A pipe whose write end has been given `bytes` and closed (they must fit
// in the pipe's buffer); the read end is closed when it goes.
class FilledPipe {
 public:
  explicit FilledPipe(const std::string& bytes) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    read_end_ = fds[0];
    const bool written =
        ::write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fds[1]);
    if (!written) ADD_FAILURE() << "cannot fill the pipe";
  }
  ~FilledPipe() {
    if (read_end_ >= 0) ::close(read_end_);
  }
  FilledPipe(const FilledPipe&) = delete;
  FilledPipe& operator=(const FilledPipe&) = delete;
  int fd() const { return read_end_; }

 private:
  int read_end_ = -1;
};

// Runs `script` on `in`, its words separated by spaces:
//   g   get a byte            -> the byte, or "end"
//   sN  skip N bytes          -> "s" and the count skipped
//   tN  take N bytes through fill, buffered, peek and advance -> the bytes
//   cN  copy N bytes out with take -> the bytes
//   f   fill                  -> "f1" or "f0"
//   (   tee_begin into `tee`,  )  tee_end
// and returns what the steps gave, separated by spaces.
std::string run_script(zoetrix::Reader& in, const std::string& script, zoetrix::Writer& tee) {
  std::istringstream words(script);
  std::vector<std::string> gave;
  for (std::string w; words >> w;) {
    const std::size_t n = w.size() > 1 ? std::stoul(w.substr(1)) : 0;
    switch (w[0]) {
      case 'g': {
        const int c = in.get();
        gave.push_back(c < 0 ? "end" : std::string(1, static_cast<char>(c)));
        break;
      }
      case 's':
        gave.push_back("s" + std::to_string(in.skip(n)));
        break;
      case 't': {
        std::string taken;
        while (taken.size() < n && in.fill()) {
          const std::size_t k = std::min(in.buffered(), n - taken.size());
          taken.append(reinterpret_cast<const char*>(in.peek()), k);
          in.advance(k);
        }
        gave.push_back(taken);
        break;
      }
      case 'c': {
        std::string copied(n, '\0');
        copied.resize(in.take(reinterpret_cast<std::uint8_t*>(copied.data()), n));
        gave.push_back(copied);
        break;
      }
      case 'f':
        gave.push_back(in.fill() ? "f1" : "f0");
        break;
      case '(':
        in.tee_begin(tee);
        break;
      case ')':
        in.tee_end();
        break;
      default:
        ADD_FAILURE() << "unknown step " << w;
    }
  }
  std::string joined;
  for (const std::string& g : gave)
    joined += (joined.empty() ? "" : " ") + g;
  return joined;
}

struct ScriptCase {
  const char* name;
  std::string input;
  std::string script;
  std::string gave;
  std::string teed;  // what the tee passed on
  std::size_t left;  // bytes the script left unread
};

// 300 letters, none repeating for 26 bytes.
const std::string kLong = [] {
  std::string s;
  for (int i = 0; i < 300; ++i)
    s += static_cast<char>('a' + i % 26);
  return s;
}();

const ScriptCase kScripts[] = {
    {"GetToTheEndAndPastIt", "GIF", "g g g g g f", "G I F end end f0", "", 0},
    {"SkipAndTake", "abcdefgh", "g s3 t2 g", "a s3 ef g", "", 1},
    {"SkipAndTakePastTheEnd", "abcdef", "t2 s10 f t5 g", "ab s4 f0  end", "", 0},
    {"FillConsumesNothing", "xy", "f f g f g f", "f1 f1 x f1 y f0", "", 0},
    {"Empty", "", "f g s3 t3", "f0 end s0 ", "", 0},
    {"TeeOfGetsSkipsAndTakes", "abcdefghijklmnop", "g ( g s3 t4 g ) g", "a b s3 fghi j k",
     "bcdefghij", 5},
    {"TeeToTheEnd", "abcdef", "g g ( s10 g )", "a b s4 end", "cdef", 0},
    {"TeeTwice", "abcdefgh", "( g ) g ( s2 ) g", "a b s2 e", "acd", 3},
    {"TeeOfNothing", "abc", "( ) g", "a", "", 2},
    {"LongTeeAcrossRefills", kLong, "g ( s250 t30 ) t100",
     "a s250 " + kLong.substr(251, 30) + " " + kLong.substr(281), kLong.substr(1, 280), 0},
    {"CopiesAcrossRefills", kLong, "g ( c40 ) c300",
     "a " + kLong.substr(1, 40) + " " + kLong.substr(41), kLong.substr(1, 40), 0},
    {"CopyPastTheEnd", "abc", "c2 c5 f", "ab c f0", "", 0},
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
  fixture::print_case(c, os);
}

class ReaderScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(ReaderScripts, InMemory) {
  const ScriptCase& c = GetParam();
  std::string teed;
  zoetrix::Writer tee(&teed);
  zoetrix::Reader in(c.input, "memory");
  EXPECT_EQ(run_script(in, c.script, tee), c.gave);
  tee.flush();
  EXPECT_TRUE(teed == c.teed) << teed;
  EXPECT_EQ(in.buffered(), c.left);
  EXPECT_EQ(in.error(), 0);
}

// Through a pipe with buffers from 1 byte up: the same steps give the same
// bytes, and the tee passes on what each refill replaces.
TEST_P(ReaderScripts, ThroughAPipe) {
  const ScriptCase& c = GetParam();
  for (std::size_t capacity : {1u, 2u, 3u, 7u, 64u, 4096u}) {
    SCOPED_TRACE(capacity);
    FilledPipe pipe(c.input);
    ASSERT_GE(pipe.fd(), 0);
    std::vector<std::uint8_t> buf(capacity);
    std::string teed;
    zoetrix::Writer tee(&teed);
    zoetrix::Reader in(pipe.fd(), "pipe", buf.data(), capacity);
    EXPECT_EQ(run_script(in, c.script, tee), c.gave);
    tee.flush();
    EXPECT_TRUE(teed == c.teed) << teed;
    EXPECT_EQ(run_script(in, "t100000", tee).size(), c.left);
    EXPECT_EQ(in.error(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderScripts, testing::ValuesIn(kScripts),
                         fixture::case_name<ScriptCase>);

// The words of the stop that `step` ends in; "" when it returns.
template <class Step>
std::string stop_words(Step step) {
  try {
    step();
  } catch (const zoetrix::Stop& stop) {
    return zoetrix::wording(stop.message);
  }
  return "";
}

// A read that fails stops the run with the input's name and the system's
// words, there and at every call after, without reading again: bytes that
// arrive later stay unread. What was consumed before reaches the tee.
TEST(ReaderErrors, AFailedReadStopsTheRunEveryTimeAfter) {
  // A pipe that holds "ab" and then nothing, read without waiting: the
  // second read fails with EAGAIN after the bytes were handed out.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  std::uint8_t buf[16];
  std::string teed;
  zoetrix::Writer tee(&teed);
  zoetrix::Reader from_pipe(fds[0], "pipe", buf, sizeof buf);
  from_pipe.tee_begin(tee);
  EXPECT_EQ(from_pipe.get(), 'a');
  EXPECT_EQ(from_pipe.get(), 'b');
  const std::string failed = "Can't read pipe: " + std::string(std::strerror(EAGAIN)) + "\n";
  EXPECT_EQ(stop_words([&] { from_pipe.get(); }), failed);
  ASSERT_EQ(::write(fds[1], "cd", 2), 2);
  EXPECT_EQ(stop_words([&] { from_pipe.fill(); }), failed);
  EXPECT_EQ(stop_words([&] { from_pipe.skip(1); }), failed);
  EXPECT_EQ(from_pipe.error(), EAGAIN);
  from_pipe.tee_end();
  tee.flush();
  EXPECT_EQ(teed, "ab");
  char rest[4];
  EXPECT_EQ(::read(fds[0], rest, sizeof rest), 2);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A source whose reads give the counts in `script` in turn (a count of
// bytes, 0 for the end, -1 for a failure), and which counts the calls.
class ScriptedSource final : public zoetrix::ByteSource {
 public:
  explicit ScriptedSource(std::vector<int> script) : script_(std::move(script)) {}
  std::ptrdiff_t read(std::uint8_t* buf, std::size_t n) override {
    const int got = calls_ < script_.size() ? script_[calls_] : 1;
    ++calls_;
    if (got < 0) errno = EIO;
    for (int i = 0; i < got && static_cast<std::size_t>(i) < n; ++i)
      buf[i] = static_cast<std::uint8_t>('a' + i);
    return got;
  }
  std::string why_failed(int) const override { return "the source failed"; }
  std::size_t calls() const { return calls_; }

 private:
  std::vector<int> script_;
  std::size_t calls_ = 0;
};

// After its end or a failure the source is never called again, whatever is
// asked of the reader.
TEST(ReaderErrors, NoReadAfterTheEndOrAFailure) {
  const struct {
    const char* name;
    std::vector<int> script;
    std::string stop;  // what ends the reading, "" for the end
  } cases[] = {
      {"EndAtOnce", {0}, ""},
      {"EndAfterBytes", {2, 1, 0}, ""},
      {"FailureAtOnce", {-1}, "Can't read source: the source failed\n"},
      {"FailureAfterBytes", {3, -1}, "Can't read source: the source failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.script);
    std::uint8_t buf[8];
    zoetrix::Reader in(source, "source", buf, sizeof buf);
    std::size_t bytes = 0;
    for (const int n : c.script)
      bytes += n > 0 ? static_cast<std::size_t>(n) : 0;
    EXPECT_EQ(stop_words([&] { EXPECT_EQ(in.skip(100), bytes); }), c.stop);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(stop_words([&] { EXPECT_EQ(in.skip(1), 0u); }), c.stop);
      EXPECT_EQ(stop_words([&] { EXPECT_EQ(in.get(), -1); }), c.stop);
      EXPECT_EQ(stop_words([&] { EXPECT_FALSE(in.fill()); }), c.stop);
    }
    EXPECT_EQ(source.calls(), c.script.size());
    EXPECT_EQ(in.at_end(), c.stop.empty());
  }
}

// What a reader reads from a descriptor can be kept, and read again ahead
// of what the descriptor still holds; kept bytes followed by a failure give
// the bytes and then the failure.
TEST(ReaderKeeping, KeptBytesComeFirstThenTheDescriptor) {
  FilledPipe pipe(kLong);
  ASSERT_GE(pipe.fd(), 0);
  std::string kept;
  std::uint8_t buf[7];
  std::string tee_bytes;
  zoetrix::Writer tee(&tee_bytes);
  {
    zoetrix::Reader first(pipe.fd(), "pipe", buf, sizeof buf);
    first.keep_into(&kept);
    EXPECT_EQ(run_script(first, "s20", tee), "s20");
    EXPECT_EQ(kept, kLong.substr(0, 21));  // three reads of 7 bytes
  }
  zoetrix::Reader again(kept, pipe.fd(), "pipe", buf, sizeof buf);
  again.keep_into(&kept);
  EXPECT_EQ(run_script(again, "t300 f", tee), kLong + " f0");
  EXPECT_TRUE(again.at_end());
  EXPECT_EQ(kept, kLong);

  zoetrix::Reader failing(std::string_view("abc"), "held");
  failing.fail_after(EIO);
  EXPECT_EQ(run_script(failing, "t3", tee), "abc");
  EXPECT_EQ(stop_words([&] { failing.get(); }), "Can't read held: Input/output error\n");
}

}  // namespace
