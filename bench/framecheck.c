/* Lists the frames of GIF files as giflib decodes them, one line a frame:
 *
 *   WIDTHxHEIGHT+LEFT+TOP HASH
 *
 * HASH is a 64-bit hash of the frame's pixels in row order as RGB, each
 * index looked up in the colour table the frame is drawn with (its own, or
 * the file's global one); frames are not composited, so the line depends only
 * on the frame's own data. An index past the end of the table counts as
 * black. Two files whose listings are equal hold the same frames, however
 * their bytes are laid out (table placement, LZW code choice, block sizes).
 *
 * Usage: zoetrix_framecheck [--first] FILE...
 *   --first  list only the first image of each file (what an input gives
 *            to an animation built from one frame per file)
 * Exit status 0, or 2 after a message if a file does not decode. */
#include <gif_lib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const uint64_t kPrime = 0x100000001b3ULL;
static const uint64_t kBasis = 0xcbf29ce484222325ULL;

static int gif_fail(const char* name, int error) {
  const char* text = GifErrorString(error);
  fprintf(stderr, "zoetrix_framecheck: %s: %s\n", name, text != NULL ? text : "giflib error");
  return 2;
}

/* Decodes the image whose descriptor was just read and prints its line. */
static int list_image(GifFileType* gif, const char* name) {
  const GifImageDesc* d = &gif->Image;
  const ColorMapObject* map = d->ColorMap != NULL ? d->ColorMap : gif->SColorMap;
  const int width = d->Width, height = d->Height;
  GifPixelType* line = malloc(width > 0 ? (size_t)width : 1);
  uint64_t* rows = calloc(height > 0 ? (size_t)height : 1, sizeof *rows);
  if (line == NULL || rows == NULL) {
    fprintf(stderr, "zoetrix_framecheck: %s: out of memory\n", name);
    return 2;
  }
  /* Rows arrive in the order stored; interlaced images store four passes. */
  static const int start[4] = {0, 4, 2, 1};
  static const int step[4] = {8, 8, 4, 2};
  const int passes = d->Interlace ? 4 : 1;
  for (int p = 0; p < passes; ++p) {
    const int y0 = d->Interlace ? start[p] : 0;
    const int dy = d->Interlace ? step[p] : 1;
    for (int y = y0; y < height; y += dy) {
      if (DGifGetLine(gif, line, width) == GIF_ERROR) {
        int e = gif->Error;
        free(line);
        free(rows);
        return gif_fail(name, e);
      }
      uint64_t h = kBasis;
      for (int x = 0; x < width; ++x) {
        uint32_t rgb = 0;
        if (map != NULL && line[x] < map->ColorCount) {
          const GifColorType c = map->Colors[line[x]];
          rgb = (uint32_t)c.Red | (uint32_t)c.Green << 8 | (uint32_t)c.Blue << 16;
        }
        h = (h ^ rgb) * kPrime;
      }
      rows[y] = h;
    }
  }
  uint64_t h = kBasis;
  for (int y = 0; y < height; ++y)
    h = (h ^ rows[y]) * kPrime;
  h = (h ^ (uint64_t)width << 32 ^ (uint64_t)height) * kPrime;
  printf("%dx%d+%d+%d %016llx\n", width, height, d->Left, d->Top, (unsigned long long)h);
  free(line);
  free(rows);
  return 0;
}

static int list_file(const char* name, int first_only) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(name, &error);
  if (gif == NULL) return gif_fail(name, error);
  int status = 0;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      status = gif_fail(name, gif->Error);
      break;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) {
        status = gif_fail(name, gif->Error);
        break;
      }
      status = list_image(gif, name);
      if (status != 0 || first_only) break;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        status = gif_fail(name, gif->Error);
        break;
      }
      while (block != NULL) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
          status = gif_fail(name, gif->Error);
          break;
        }
      }
      if (status != 0) break;
    }
  }
  DGifCloseFile(gif, &error);
  return status;
}

int main(int argc, char** argv) {
  int first_only = 0;
  int i = 1;
  if (i < argc && strcmp(argv[i], "--first") == 0) {
    first_only = 1;
    ++i;
  }
  if (i >= argc) {
    fprintf(stderr, "usage: zoetrix_framecheck [--first] FILE...\n");
    return 2;
  }
  for (; i < argc; ++i) {
    int status = list_file(argv[i], first_only);
    if (status != 0) return status;
  }
  return fflush(stdout) == 0 ? 0 : 2;
}
