// An output file named on the command line (-o FILE), written as `>` would
// write it but never left half-written where that can be helped.
//
// A regular file (or a new one) is written to a temporary file beside it,
// which `commit` flushes to the disk and puts in place of FILE: until then an
// existing FILE stays exactly as it was, so it can also be one of the
// inputs. A symbolic link is followed, and what it leads to is replaced. A
// FIFO, device or socket is written directly, with no temporary file. When
// the directory cannot hold a temporary file, a writable FILE is written in
// place, with a warning, unless it is one of the inputs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/message.h"
#include "system/files.h"
#include "system/output.h"

namespace zoetrix {

class OutputFile {
 public:
  // What the file is for: the output named with -o, or an input that is
  // rewritten into itself (-b), which must be a regular file with one name
  // (no other hard link), may not be written in place, and whose refusals
  // say so.
  enum class Use { Output, Rewrite };

  // Opens FILE `name` for writing, the files `inputs` being what the run
  // will read; ends the run with a message if it cannot, before anything is
  // written.
  OutputFile(std::string name, const std::vector<FileIdentity>& inputs, WarningSink& warnings,
             Use use = Use::Output);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }

  // Puts the file in place once everything has been handed to fd(); ends
  // the run with a message if it cannot.
  void commit();

 private:
  bool open_temporary(const OutputPath& path, int& error);
  [[noreturn]] void stop(MessageKind kind, int error) const;
  void open_to_rewrite(const OutputPath& path);

  std::string name_;
  std::string target_;
  std::string temporary_;  // empty when FILE is written directly
  int fd_ = -1;
  bool committed_ = false;
  std::unique_ptr<RemovalOnInterrupt> removal_;
};

// The name of the temporary file for `target`: hidden, beside it, and
// within `longest` bytes, the XXXXXX left for the system to fill.
std::string temporary_name(const std::string& target, std::size_t longest);

}  // namespace zoetrix
