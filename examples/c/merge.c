/* merge: GIF files into one animation that loops for ever, each frame shown
 * for the same time, through the zoetrix library.
 *
 *   cc merge.c $(pkg-config --cflags --libs zoetrix) -o merge
 *   ./merge anim.gif 10 frame*.gif      (10: a tenth of a second a frame)
 */
#include <stdio.h>
#include <stdlib.h>

#include <zoetrix.h>

/* The output goes to a file as it is produced. */
static int write_to_file(void* file, const unsigned char* data, size_t size) {
  return fwrite(data, 1, size, (FILE*)file) == size ? 0 : 1;
}

/* Each input is read from its file. */
static long read_from_file(void* file, unsigned char* buffer, size_t capacity) {
  const size_t got = fread(buffer, 1, capacity, (FILE*)file);
  return ferror((FILE*)file) ? -1 : (long)got;
}

/* Warnings are worded as the zoetrix program words them. */
static void show_warning(void* context, zoetrix_kind kind, const char* message, int input) {
  (void)context;
  (void)kind;
  (void)input;
  fputs(message, stderr);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s OUTPUT DELAY INPUT...\n", argv[0]);
    return 2;
  }
  FILE* out = fopen(argv[1], "wb");
  if (out == NULL) {
    perror(argv[1]);
    return 1;
  }

  zoetrix_options options;
  zoetrix_options_init(&options);
  options.loop_count = 0; /* for ever */
  options.on_warning = show_warning;
  zoetrix_merge* merge = NULL;
  zoetrix_kind result = zoetrix_merge_open(&merge, &options, write_to_file, out);
  if (merge == NULL) {
    fputs("Out of memory\n", stderr);
    return 1;
  }

  zoetrix_input_options frame;
  zoetrix_input_options_init(&frame);
  frame.delay = atoi(argv[2]);

  for (int i = 3; i < argc && result == ZOETRIX_OK; ++i) {
    FILE* in = fopen(argv[i], "rb");
    if (in == NULL) {
      perror(argv[i]);
      result = ZOETRIX_ERROR_CANNOT_OPEN_INPUT;
      break;
    }
    result = zoetrix_merge_add_reader(merge, read_from_file, in, argv[i], &frame);
    fclose(in);
  }
  if (result == ZOETRIX_OK) result = zoetrix_merge_finish(merge);
  if (zoetrix_is_error(result)) fputs(zoetrix_merge_message(merge), stderr);
  zoetrix_merge_free(merge);
  if (fclose(out) != 0 && result == ZOETRIX_OK) result = ZOETRIX_ERROR_CANNOT_WRITE;
  return result == ZOETRIX_OK ? 0 : 1;
}
