/*
 * Returns the text that --help prints; the ranges it gives (delay and loop count 0 to 65535,
 * disposal 0 to 7, colour components 0 to 255) are the limits of the Range constants in
 * options.cpp, so a change to one needs the same change in the other.
 */
#include "driver/help.h"

namespace zoetrix {

// The view refers to a string literal, which lives for the whole run, so callers may keep it
// without copying.
std::string_view help_text() {
  // Adjacent literals join into one string at compile time; each line ends in its own newline, so
  // the text prints as it reads here.
  return "Usage: zoetrix [OPTION | FILE]... > anim.gif\n"
         "\n"
         "Turns the first image of each GIF FILE into one frame of an animated GIF89a\n"
         "written to standard output. Colour tables and compressed image data are\n"
         "copied as they are, never decoded. An option takes effect for the files\n"
         "named after it.\n"
         "\n"
         "Options:\n"
         "  -DELAY       delay after each frame in hundredths of a second, 0 to 65535\n"
         "               (default 50); example: -100 waits one second\n"
         "  -R,G,B       transparent colour, each component 0 to 255, matched to the\n"
         "               nearest colour of each frame's table (default: the transparent\n"
         "               colour the input itself marks, if any); example: -255,255,255\n"
         "  -lLOOPS      loop count, 0 to 65535, 0 loops for ever; only before the first\n"
         "               file (default: no loop block, the animation plays once);\n"
         "               example: -l0\n"
         "  -dDISPOSAL   what a viewer does with a frame before the next one, 0 to 7:\n"
         "               0 nothing said, 1 leave it, 2 restore the background, 3 restore\n"
         "               what was there before (default 2); example: -d1\n"
         "  @LIST        read arguments from the file LIST, one per line, options too;\n"
         "               example: @frames.lst\n"
         "  --help       show this help and exit\n"
         "  --version    show the version and exit\n"
         "\n"
         "Patterns such as 'frames/*.gif' that reach zoetrix unexpanded are expanded\n"
         "in name order. A file name that begins with '-' can be given as ./-name.\n"
         "\n"
         "Examples:\n"
         "  zoetrix -100 -l0 *.gif > anim.gif\n"
         "  zoetrix -20 intro.gif -100 pause.gif -20 outro*.gif > show.gif\n"
         "\n"
         "Exit status: 0 when the animation was written, 1 on any error, 255 when a\n"
         "response file cannot be read.\n"
         "\n"
         "More: man zoetrix\n";
}

}  // namespace zoetrix
