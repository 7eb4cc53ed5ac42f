// The command line read whole into a plan, and checked, before anything is
// written.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "args/args.h"
#include "base/stop.h"
#include "driver/options.h"
#include "io/input_file.h"
#include "merge/selection.h"
#include "system/files.h"

namespace zoetrix {

// One argument of the command line, read: an option, or a file to merge
// with the frames selected after its name.
struct Step {
  std::string text;  // as it was given
  std::optional<Option> option;
  bool left_out = false;  // a file that is the output itself
  // A file: its name, and the selection after a '#' that followed it.
  std::string file;
  std::optional<Selection> selection;
  std::string selection_text;
  // Found when the inputs are checked: the file opened, what it is, and the
  // first file step that names the same file (its own place when none
  // does), which shares its input.
  std::shared_ptr<Input> input;
  // With --info, a file that cannot be opened is named when its turn comes:
  // why it cannot (and it has no input).
  std::optional<Message> cannot_open;
  std::optional<FileIdentity> identity;
  std::size_t source = 0;
  // Found when the inputs are looked into before the merge: the frames it
  // gives, with a selection (or, bouncing every image, all of them).
  std::vector<std::size_t> frames;
};

// The whole command line, read and checked before anything is written.
struct Plan {
  WholeRunOptions run;
  std::vector<Step> steps;
  std::size_t files = 0;        // files to merge
  std::optional<Stop> refusal;  // the first argument that was refused
};

// Reads every argument, so that -q is seen even after one that is refused.
// A name a pattern was expanded to, and every argument after --, is a file.
// A file name followed by '#' and a selection selects frames of the file,
// unless a file has the whole name.
Plan read_command_line(const std::vector<Arg>& args);

// Ends the run when options are given that cannot go together: with -b an
// output file or a frame selection; with --info anything that merges but
// -O (which it takes to tell what -O saves).
void refuse_what_cannot_go_together(const Plan& plan);

// Every file must be there to be read before the first byte of output:
// each is opened here, once (see Input); with --info, one that cannot be
// is noted in its step (cannot_open) and the others go on. A file that is `standard_output`
// itself, which the shell has already emptied, is left out with a warning.
// Returns what the inputs are; notes each step's input, identity and
// source.
std::vector<FileIdentity> check_inputs(Plan& plan, std::optional<FileIdentity> standard_output,
                                       WarningSink& warnings);

// The steps that are files, in order, without the ones left out.
std::vector<Step*> file_steps(Plan& plan);

}  // namespace zoetrix
