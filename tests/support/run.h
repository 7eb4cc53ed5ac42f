// Runs a program as a child process with captured standard output and error.
#pragma once

#include <string>
#include <vector>

namespace fixture {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 if the child did not exit normally
  int signal = 0;   // the signal that ended the child, if any
  bool timed_out = false;
};

struct RunOptions {
  std::string cwd;          // empty: the test's own
  std::string stdout_path;  // empty: captured; else opened for writing
  std::string stdin_path;   // empty: /dev/null; else opened for reading
  double timeout_seconds = 20;
};

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// The zoetrix binary under test.
RunResult zoetrix(const std::vector<std::string>& args, const RunOptions& options = {});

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

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

}  // namespace fixture
