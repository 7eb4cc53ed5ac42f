// The texts the program prints that tests compare whole: the usage text
// that errors print.
#pragma once

#include <string>

namespace fixture {

// The usage text, without the empty line that stands before it.
inline const std::string kUsage =
    "Usage:\nzoetrix [-<r>,<g>,<b>] [-<delay>] [-l<loops>] [-d<disp>] *.gif > anim.gif\n\n"
    "   -<r>,<g>,<b>   set transparency, ie -192,192,192, default: no transparency\n"
    "   -<delay>       set delay of between images in 1/100th secs, ie -100\n"
    "                      default 50 (0.5secs)\n"
    "   -l<loops>      set loop counter, ie -l0 (ever) or -l1000, default no loops\n"
    "   -d<disposal>   set disposal 0 = no action, 1 = no dispose,\n"
    "                               2 = restore background, 3 = restore previous\n"
    "                      default 2\n"
    "\n   You have to use 'clean'-GIFs! For secure use 87a-GIFs like XV and Corel-Draw\n"
    "   normaly generates. With Paint-Shop-Pro 3.1 it doesn't work!\n"
    "   For more Information look at\n"
    "          man zoetrix\n"
    "\n";

}  // namespace fixture
