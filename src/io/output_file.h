// An output file that appears only when it is complete.
#pragma once

#include <optional>
#include <string>

#include "io/file_checks.h"

namespace zoetrix {

// Writes go to a temporary file in the destination's directory, which
// `commit` flushes to the disk and renames over the destination. Until then
// an existing destination is left exactly as it was; a file that is not
// committed is removed when this goes.
class OutputFile {
 public:
  // Creates the temporary file; ends the run with a message if it cannot.
  explicit OutputFile(std::string destination);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }

  // Flushes the written data to the disk and puts the file in place; ends
  // the run with a message if it cannot. Everything written must have been
  // handed to fd() before.
  void commit();

 private:
  std::string destination_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace zoetrix
