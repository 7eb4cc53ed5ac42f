/* zoetrix_decode FILE...: decodes every frame of each GIF with giflib and
 * nothing else, the floor for what -U costs. Exit status 1 when giflib
 * cannot read one. */

#include <gif_lib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[i], &error);
    if (gif == NULL || DGifSlurp(gif) != GIF_OK) {
      fprintf(stderr, "%s: giflib cannot read it\n", argv[i]);
      status = 1;
    }
    if (gif != NULL) DGifCloseFile(gif, &error);
  }
  return status;
}
