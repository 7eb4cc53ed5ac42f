// Merging one input GIF into the output stream.
//
// Every function either returns having done its whole job or ends the run
// with a fatal `Stop`; warnings go to `MergeState::log` and the merge goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/reader.h"
#include "io/writer.h"
#include "merge/merge_state.h"

namespace zoetrix {

// Opens the named file and merges its first image into `out`. `first_file`
// is 1 for the first input of the run, which also supplies the output's
// header, logical screen and global colour table.
void GIF_Read_File(MergeState& st, const std::string& name, int first_file, Writer& out);

// The same for an input that is already open.
void GIF_Merge(MergeState& st, Reader& in, Writer& out, int first_file);

// Reads the signature, logical screen descriptor and global colour table;
// the first file's go to `out` (with the signature made "GIF89a").
void GIF_Screen_Header(MergeState& st, Reader& in, Writer& out, int first_file);

// Skips what stands between the screen header and the first image separator
// (extension blocks whole, any other byte on its own) and consumes the separator.
void GIF_Find_Image(MergeState& st, Reader& in);

// Reads the image descriptor and any local colour table, then writes the
// frame's control blocks, the separator, the descriptor and the colour table
// the frame keeps.
void GIF_Image_Header(MergeState& st, Reader& in, Writer& out, int first_file);

// Writes the graphic control block and, for the first file, the loop block.
// `cmap` with `count` entries is the colour table the frame is drawn with,
// in which the transparent colour is looked up (count 0: none).
void GIF_Control_Blocks(MergeState& st, Writer& out, int first_file, const std::uint8_t* cmap,
                        std::int32_t count);

// Copies one image's LZW data, from the minimum code size byte through the
// block terminator, following the codes to find where they end.
void GIF_Decompress(MergeState& st, Reader& in, Writer& out);

// One code as the tracker read it, for tests that compare it with a decoder.
struct TracedCode {
  std::uint32_t code;
  std::uint32_t width;  // bits it was read with
};

// GIF_Decompress that records every code read; with `walk_every_chain` it
// walks each chain instead of trusting chains known to be safe.
void GIF_Decompress_Traced(MergeState& st, Reader& in, Writer& out, bool walk_every_chain,
                           std::vector<TracedCode>& codes);

void GIF_Init_Table(LzwState& t);
void GIF_Clear_Table(LzwState& t);

}  // namespace zoetrix
