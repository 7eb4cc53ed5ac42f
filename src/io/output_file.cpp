#include "io/output_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/format.h"
#include "base/stop.h"

namespace zoetrix {
namespace {

// The permissions a new file gets: those of the file it replaces, or the
// usual ones under the process's umask.
mode_t permissions_for(const std::string& destination) {
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {
  // Where the name begins, after the directory part (0 when there is none).
  const std::size_t name = destination_.find_last_of('/') + 1;
  temporary_ = destination_.substr(0, name) + "." + destination_.substr(name) + ".zoetrix-XXXXXX";
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    const int error = errno;
    stop_run(format("Can't create %s: %s; check that its directory exists and can be written to\n",
                    destination_.c_str(), std::strerror(error)));
  }
  ::fchmod(fd_, permissions_for(destination_));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

void OutputFile::commit() {
  int failed = ::fsync(fd_) != 0 ? errno : 0;
  if (::close(fd_) != 0 && failed == 0) failed = errno;
  fd_ = -1;
  if (failed == 0 && ::rename(temporary_.c_str(), destination_.c_str()) != 0) failed = errno;
  if (failed != 0) {
    stop_run(format("Can't write to %s: %s\n", destination_.c_str(), std::strerror(failed)));
  }
  committed_ = true;
}

}  // namespace zoetrix
