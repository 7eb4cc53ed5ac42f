/* The floor of the benchmark: passes the named files to standard output with
 * the fewest system calls a program that handles each file's bytes can make.
 * For each file: open, fstat, one read of the whole file into one buffer, one
 * write of it. A read or write that comes back short (a signal, a pipe) is
 * continued, so the output is always complete.
 *
 * Usage: zoetrix_copy FILE... > OUT
 * Exit status 0, or 1 after a message naming the file that failed. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what, const char* name) {
  fprintf(stderr, "zoetrix_copy: %s %s: %s\n", what, name, strerror(errno));
  return 1;
}

int main(int argc, char** argv) {
  char* buf = NULL;
  size_t cap = 0;
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("can't open", argv[i]);
    struct stat sb;
    if (fstat(fd, &sb) != 0) return fail("can't stat", argv[i]);
    size_t size = (size_t)sb.st_size;
    if (size > cap) {
      free(buf);
      buf = malloc(size);
      if (buf == NULL) return fail("out of memory for", argv[i]);
      cap = size;
    }
    size_t got = 0;
    while (got < size) {
      ssize_t n = read(fd, buf + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail("can't read", argv[i]);
      if (n == 0) break; /* the file shrank: pass on what there was */
      got += (size_t)n;
    }
    close(fd);
    size_t put = 0;
    while (put < got) {
      ssize_t n = write(STDOUT_FILENO, buf + put, got - put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail("can't write", "standard output");
      put += (size_t)n;
    }
  }
  free(buf);
  return 0;
}
