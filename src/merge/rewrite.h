// One GIF rewritten into itself (-b): its blocks walked in order, each
// copied as it stands unless the options ask for a change.
//
// Comments, application blocks (colour profiles, metadata, unknown ones),
// plain text and the file's own loop blocks are copied byte for byte, in
// their places; every image keeps its data. What changes is only what the
// options ask for: the fields of each graphic control block that an option
// sets (delay, disposal, transparent colour), every delay at the speed, a
// control block added in front of an image that has none when an option
// sets a field, the loop count given with -l (in place of the file's first
// loop block, or in front of the first image when the file has none; its
// other loop blocks are left out), the screen's size and colour tables
// equal to the global one. The header is made a GIF89a; bytes that start
// no block before the first image are left out, and bytes that start no
// block after an image end the frames, each with a warning, as a merge
// does. Memory stays small: blocks are held only with a transparent colour
// asked for, from a control block to its image.
#pragma once

#include <string_view>

#include "base/message.h"
#include "io/reader.h"
#include "io/writer.h"
#include "merge/frame_settings.h"
#include "merge/merge.h"

namespace zoetrix {

// Writes the GIF read from `in`, rewritten with `settings` (the options
// before it) and `options` (its screen, shared palette and speed), to
// `out`, trailer and all. Damage ends the run as it ends a merge, and so
// does an extension block cut short.
void rewrite_gif(Reader& in, Writer& out, const FrameSettings& settings,
                 const MergeOptions& options, WarningSink& warnings);

// The same for the GIF `gif` held whole, named `name`, whose frames then
// play again backward, as --bounce plays them: without the last and the
// first, each with the control block it was written with.
void rewrite_bouncing(std::string_view gif, std::string_view name, Writer& out,
                      const FrameSettings& settings, const MergeOptions& options,
                      WarningSink& warnings);

}  // namespace zoetrix
