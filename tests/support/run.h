// Runs a program as a child process, with standard input from /dev/null or
// a file, standard error captured, and standard output where the test wants
// it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fixture {

// Where the child's standard output goes:
// a pipe, read to its end into RunResult::out;
struct Captured {};
// a file, created or truncated;
struct ToFile {
  std::string path;
};
// a fresh pseudo-terminal in raw mode, where what reaches the terminal is
// RunResult::out;
struct OnTerminal {};
// a pipe whose reader keeps the first `keep` bytes in RunResult::out and
// then closes its end.
struct ClosingPipe {
  std::size_t keep;
};
using Stdout = std::variant<Captured, ToFile, OnTerminal, ClosingPipe>;

struct RunOptions {
  std::string cwd{};  // empty: the test's own
  Stdout stdout_to{};
  std::string stdin_from{};  // a file to read standard input from; empty: /dev/null
  double timeout_seconds = 20;
  // When the tests run as root: the user (and group) the child runs as, so
  // that file permissions apply to it.
  std::optional<unsigned> user{};
  // Variables set in the child's environment, each "NAME=VALUE".
  std::vector<std::string> env{};
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 if the child did not exit normally
  int signal = 0;   // the signal that ended the child, if any
  bool timed_out = false;
  long peak_memory_kib = 0;  // the child's peak resident memory, in KiB
};

// Runs `program` with `args`; a child still running at the timeout is
// killed and reported as timed out.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// The zoetrix binary under test. For the Windows build, whose standard
// error ends lines with CR LF, that is folded as fold_crlf does.
RunResult zoetrix(const std::vector<std::string>& args, const RunOptions& options = {});

// `text` with each CR LF made LF; an LF without its CR shows as
// "[LF without CR]" and LF, so that a comparison finds it.
std::string fold_crlf(const std::string& text);

// A fresh empty directory for one test, removed with its contents at exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to a file `name` inside the directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // The names in the directory, hidden ones too, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

}  // namespace fixture
