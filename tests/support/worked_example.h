// Two tiny GIF files and what merging them must give, byte for byte.
#pragma once

#include <string>

#include "fixtures/gif_fixture.h"

namespace fixture {

// GIF87a, 2 x 1 pixels, black and white.
inline const std::string kA(
    "GIF87a"
    "\x02\x00\x01\x00\x80\x00\x00"
    "\x00\x00\x00\xFF\xFF\xFF"
    "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"
    "\x02\x02\x44\x0A\x00"
    "\x3B",
    35);

// GIF89a, 1 x 2 pixels, red, green, blue, yellow, with a comment before the image.
inline const std::string kB(
    "GIF89a"
    "\x01\x00\x02\x00\x91\x00\x00"
    "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00"
    "\x21\xFE\x02\x68\x69\x00"
    "\x2C\x00\x00\x00\x00\x01\x00\x02\x00\x00"
    "\x02\x02\xD4\x0A\x00"
    "\x3B",
    47);

// The pieces of `zoetrix ... a.gif b.gif` output, control blocks aside.
inline const std::string kHeaderA("GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
inline const std::string kImageA("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0A\x00",
                                 15);
// b.gif's image with its global colours carried over as a local table.
inline const std::string kImageB(
    "\x2C\x00\x00\x00\x00\x01\x00\x02\x00\x81"
    "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00"
    "\x02\x02\xD4\x0A\x00",
    27);

// The default control block: disposal 2, delay 50, no transparency.
inline const std::string kDefaultControl = graphic_control(0x08, 50, 0);

}  // namespace fixture
