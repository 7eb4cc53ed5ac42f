// The texts the program prints that tests compare whole: the usage text
// that errors print.
#pragma once

#include <string>

namespace fixture {

// The usage text, without the empty line that stands before it.
inline const std::string kUsage =
    "Usage: zoetrix [OPTION | FILE]... > anim.gif\n"
    "       zoetrix [OPTION | FILE]... -o anim.gif\n"
    "\n"
    "  For the files named after them:\n"
    "    -DELAY      delay in hundredths of a second, 0 to 65535 (default 50)\n"
    "    -R,G,B      transparent colour (default: each input's own, if any)\n"
    "    -lLOOPS     loop count before the first file, 0 for ever (default: none)\n"
    "    -dDISPOSAL  disposal method, 0 to 7 (default 2)\n"
    "  For the whole run:\n"
    "    -o FILE  -q  -a  --screen=fit  --screen=WxH  --share-palette\n"
    "    @LIST  --  --help  --version\n"
    "\n"
    "For what each option does, with an example: see zoetrix --help\n";

}  // namespace fixture
