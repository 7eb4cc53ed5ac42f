// Every error and warning the program can give, as a named kind with the
// facts it needs, and the one function that words it.
//
// The code that meets a condition says what happened (a kind and its facts);
// how that reads is decided here alone. The command line prints the words;
// an embedding program gets the kind too, and tests match kinds and facts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zoetrix {

enum class MessageKind {
  // Errors: the run stops.
  CannotOpenInput,         // subject: the input
  CannotRead,              // subject: the input; detail: the system's reason
  NotAGif,                 // subject: the input
  UnexpectedEnd,           // the input ends inside its header or before an image
  EmptyInput,              // subject: the input, which holds no byte at all
  HoldsNoImage,            // the input's trailer comes before any image
  DataCutShort,            // the input ends inside image data
  CodeSizeTooLarge,        // number[0]: the minimum code size
  ChainTooLong,            // number[0]: links walked, number[1]: the last link
  CannotWrite,             // subject: the output; detail: the system's reason
  CannotCreate,            // subject: the output; detail: the system's reason
  OutputIsDirectory,       // subject: the output
  OutputNotWritable,       // subject: the output; detail: the system's reason
  OutputInPlaceIsInput,    // subject: the output; detail: why no temporary file
  BadOption,               // subject: the argument; detail: what is wrong; allowed
  UnknownOption,           // subject: the argument
  NothingToMerge,          //
  StandardInputTwice,      //
  OutputIsTerminal,        //
  ResponseFileUnreadable,  // subject: the response file
  OutOfMemoryExpanding,    // patterns
  OutOfMemoryReadingList,  // response files
  BadSelection,            // subject: the argument; detail: the selection after its '#'
  SelectionOutOfRange,     // subject: the input; detail: the selection; number[0]: its frames
  BatchRefuses,            // subject: the argument; detail: why it cannot go with -b
  InfoRefuses,             // subject: the argument
  // Errors of a program that calls the library.
  InvalidArgument,       // subject: the field or argument; detail: its value; allowed: its range
  SetAfterFirstInput,    // subject: the setting
  MergeEnded,            //
  OutOfMemory,           //
  WriteFunctionFailed,   // number[0]: what the write function returned
  CannotRewrite,         // subject: the input -b rewrites; detail: why not
  TooLargeToUnoptimize,  // subject: the input; number: width, height, the most pixels, 1 for
                         // the screen (0 for a frame)
  // Warnings: the run goes on.
  TransparentWithoutTable,  // no colour table to match the transparent colour in
  TransparentInexact,       // number[0]: index; number[1..3]: its red, green, blue
  CodeOutOfRange,           // number[0]: code; [1]: clear; [2]: widen at; [3]: width
  DamagedCode,              // number[0]: offset; [1]: the code; [2]: the next free entry
  DataEndsBeforeEndCode,    // (every pixel drawn)
  DataCutAfterEndCode,      //
  MoreThanOneImage,         //
  FrameOutsideScreen,       // number: width, height, left, top, screen width and height
  StrayBytesSkipped,        // number[0]: how many; number[1]: offset of the first
  StrayBytesEndFrames,      // number[0]: offset
  ReorderedFrameDepends,    // number[0]: 1 covers part of the screen, 2 marks a transparent
                            // colour (or both); number[1]: the frame it was made to follow
  DelayRounded,             // detail: the speed; number[0]: delay, [1]: written, [2]: exact * 100
  DelayTooLong,             // detail: the speed; number[0]: delay, [1]: what it would be
  TooManyColoursToUnoptimize,  // what shows at the frame needs more colours than one image has
  EndsWithoutTrailer,          // number[0]: the input's size
  LoopAfterFirstFile,          // subject: the option
  OptionAfterLastFile,         // subject: the option
  LeavingOutOutput,            // subject: the input that is standard output
  WrittenInPlace,              // subject: the output; detail: why no temporary file
  LeftAsItWas,                 // subject: an input -b could not rewrite
  NothingSaved,                // subject: an input -b -O would make no smaller
  ImageCutShort,               // number[0]: offset; [1]: pixels drawn; [2], [3]: width, height;
                               // [4]: 1 when it ends at its terminator, before its end code
  PixelsPastEnd,               // number[0]: offset; [1]: pixels drawn; [2], [3]: width, height
  SmallDelay,                  // number[0]: the delay; detail: the speed that made it, if any,
                               // and number[1] the delay before it
  DelayRaised,                 // detail: the speed; number[0]: delay, [1]: exact * 100,
                               // [2]: rounded
};

// The last kind there is, for tables of every kind.
inline constexpr MessageKind kLastMessageKind = MessageKind::DelayRaised;

// Who reads the words. Hints in them name that interface's own terms: the
// command line's options, the C interface's fields and functions, the
// JavaScript package's options, or the page's controls.
enum class Audience { CommandLine, Library, Package, Page };

struct Message {
  Message() = default;
  // A message of `kind` about `subject`; its other facts are filled in after.
  Message(MessageKind message_kind, std::string about = {})  // NOLINT: a kind reads as a message
      : kind(message_kind), subject(std::move(about)) {}

  MessageKind kind{};
  // What it is about: the input as messages show it, the output, or the
  // argument.
  std::string subject;
  // The frame of the input, counted from 0, where frames are told apart.
  std::optional<std::size_t> frame;
  std::string detail;
  std::string allowed;
  std::array<std::int64_t, 6> number{};
  // Frames of the same input after the first that gave the same warning.
  std::size_t more_frames = 0;

  bool operator==(const Message&) const = default;
};

// Whether the run stops on a message of this kind.
bool is_error(MessageKind kind);

// Whether a message of this kind is about an input, and so names it.
bool is_about_input(MessageKind kind);

// The exit status of a run that stops on a message of this kind.
int exit_status(MessageKind kind);

// A short stable name of the kind, as programs match it:
// "cannot-open-input", "damaged-code", ...
const char* kind_name(MessageKind kind);

// The message as standard error shows it: one line (two for a code out of
// range), each ending in a line feed; its hints in the terms of `audience`.
std::string wording(const Message& message, Audience audience = Audience::CommandLine);

// Where warnings go while a run goes on.
class WarningSink {
 public:
  virtual ~WarningSink() = default;
  virtual void warn(const Message& message) = 0;
};

}  // namespace zoetrix
