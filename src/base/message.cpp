/*
 * Turns a Message into the text the user reads, and sorts message kinds. wording() hands the
 * message to seven wording functions in turn. Each is a switch over one group of kinds that
 * returns an empty string for kinds outside its group, and wording() takes the first non-empty
 * text. Where the text names something that differs between the command line, the C interface, the
 * package and the page, it asks hint() or exact_speed() with the Audience. is_error,
 * is_about_input and exit_status sort kinds by their place in MessageKind, and kind_name maps each
 * kind to a fixed name by its value.
 */
#include "base/message.h"

#include "base/format.h"

namespace zoetrix {
namespace {

using Kind = MessageKind;

// What a message tells the user to do, or names, that differs between the
// interfaces: the command line's options, the C interface's fields and
// functions, the package's options and the page's controls.
enum class Hint {
  NameInputs,    // after "Nothing to merge: "
  AllFrames,     // how to merge every image of an input
  ScreenFit,     // how to make the screen fit every frame
  Selection,     // how to write a selection
  Speed,         // before the speed's value
  DelaySetting,  // what sets a frame's delay
  Unoptimize,    // what makes every frame whole
  NoUnoptimize,  // how to merge an input without making its frames whole
};

// Looks the text up in a table indexed first by the Hint's value and then by the Audience's value.
// The rows must stay in Hint's order, and each row's four columns in the order of Audience's
// values; here the columns are the command line, the C interface, the package and the page. Both
// values must lie within their enumerations' ranges.
const char* hint(Hint which, Audience audience) {
  static constexpr const char* kHints[][4] = {
      {"the command line names no GIF file; name the files after the options, for example: "
       "zoetrix -100 *.gif > anim.gif",
       "no input was added before zoetrix_merge_finish; add one with zoetrix_merge_add_memory, "
       "zoetrix_merge_add_memory_frames or zoetrix_merge_add_reader",
       "merge() was given no input; give it an array of GIFs, for example "
       "merge([first, second], { delay: 100 })",
       "no GIF file was added; add them with Add GIF files or drop them on the page"},
      {"-a merges them all", "zoetrix_options.all_frames merges them all",
       "allFrames: true merges them all", "choose All frames to merge them all"},
      {"--screen=fit makes room", "ZOETRIX_SCREEN_FIT in zoetrix_options.screen makes room",
       "screen: 'fit' makes room", "choose Screen: fit every frame to make room"},
      {"write FILE#N (frame N, counted from 0), #N-M (N to M, backwards when M is less), #N- (N "
       "to the last) or #-N (counted from the end: #-1 is the last); see zoetrix --help",
       "give zoetrix_merge_add_memory_frames N (frame N, counted from 0), N-M (N to M, backwards "
       "when M is less), N- (N to the last), -N (counted from the end: -1 is the last), or NULL "
       "for every frame",
       "give frames a frame's number (counted from 0, or from the end when negative: -1 is the "
       "last), or 'N-M' (N to M, backwards when M is less) or 'N-' (N to the last)",
       "write in its Frames field N (frame N, counted from 0), N-M (N to M, backwards when M is "
       "less), N- (N to the last) or -N (counted from the end: -1 is the last)"},
      {"--speed=", "speed ", "speed ", "Speed "},
      {"an option", "zoetrix_input_options.delay", "the delay option", "a Delay field"},
      {"-U", "ZOETRIX_SETTING_UNOPTIMIZE", "unoptimize: true", "the page"},
      {"leave out -U for this file", "merge it without ZOETRIX_SETTING_UNOPTIMIZE",
       "merge it without unoptimize: true", "pick its frames in their own order"},
  };
  return kHints[static_cast<int>(which)][static_cast<int>(audience)];
}

// How to keep the delays the speed `speed` gives exactly, small ones too.
std::string exact_speed(const std::string& speed, Audience audience) {
  switch (audience) {
    case Audience::CommandLine:
      // Only the command line repeats the speed's own value, with ",exact" added: speed "2" gives
      // "--speed=2,exact". The other audiences name a fixed setting.
      return format("--speed=%s,exact", speed.c_str());
    case Audience::Library:
      return "ZOETRIX_SETTING_EXACT_SPEED";
    case Audience::Package:
      return "exactSpeed: true";
    case Audience::Page:
      return "choosing Exact delays";
  }
  // Reached only for a value outside Audience's named values; then the text is empty.
  return {};
}

// The input, and the frame of it where frames are told apart ("anim.gif#3",
// counted from 0 as selections count them).
std::string named(const Message& m) {
  // Without a frame the subject alone is shown, as for warnings about a whole input.
  if (!m.frame) return m.subject;
  return format("%s#%zu", m.subject.c_str(), *m.frame);
}

long long n(const Message& m, std::size_t i) {
  // Widens the i-th number so that every format can print it with %lld.
  return static_cast<long long>(m.number[i]);
}

// A message that began as a bare text, with the input it is about in front.
std::string about(const Message& m, const char* text) {
  return named(m) + ": " + text;
}

// Errors about reading an input. s is the subject alone, while named(m) adds the frame where one
// is set.
std::string input_error(const Message& m, Audience a) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::CannotOpenInput:
      return format("Can't open %s for reading.", s);
    case Kind::CannotRead:
      return format("Can't read %s: %s", s, m.detail.c_str());
    case Kind::NotAGif:
      return format("%s is not a GIF file", s);
    case Kind::UnexpectedEnd:
      return about(m, "GIF_Read_Header: Unexpected End of File");
    case Kind::EmptyInput:
      return format("%s is empty (0 bytes); leave it out", s);
    case Kind::HoldsNoImage:
      return format("%s holds no image: its trailer comes before any image; leave it out", s);
    case Kind::DataCutShort:
      return about(m, "EOF in data stream");
    case Kind::CodeSizeTooLarge:
      return format("LZW minimum code size %lld of %s is above 12", n(m, 0), named(m).c_str());
    case Kind::ChainTooLong:
      return about(m, format("Error: Sending i=%lld index=%lld", n(m, 0), n(m, 1)).c_str());
    case Kind::SelectionOutOfRange:
      // number[0] is the count of frames the input has, and detail is the selection as written
      // after '#'. With 1 frame the text ends "it has 1 frame, #0 (or #-1)"; with 5 it ends "it
      // has 5 frames, #0 to #4 (#-1 is the last)". The inner format's temporary string lives until
      // the end of the whole statement, so its c_str() stays valid while the outer format reads
      // it.
      return format("%s#%s selects frames that %s does not have: it has %lld frame%s, %s", s,
                    m.detail.c_str(), s, n(m, 0), n(m, 0) == 1 ? "" : "s",
                    n(m, 0) == 1 ? "#0 (or #-1)"
                                 : format("#0 to #%lld (#-1 is the last)", n(m, 0) - 1).c_str());
    case Kind::TooLargeToUnoptimize:
      // number[3] picks the wording: non-zero says the screen is too large, zero says the frame
      // is. number[0] x number[1] is that size, and number[2] is the most pixels unoptimizing
      // composes.
      return format(
          "%s: its %s of %lldx%lld pixels is too large to unoptimize (%s composes at most %lld "
          "pixels); %s",
          named(m).c_str(), n(m, 3) != 0 ? "screen" : "frame", n(m, 0), n(m, 1),
          hint(Hint::Unoptimize, a), n(m, 2), hint(Hint::NoUnoptimize, a));
    default:
      return {};
  }
}

std::string output_error(const Message& m, Audience /*audience*/) {
  const char* s = m.subject.c_str();
  // detail holds the reason the write or create failed, shown after the name.
  const char* why = m.detail.c_str();
  switch (m.kind) {
    case Kind::CannotWrite:
      return format("Can't write to %s: %s", s, why);
    case Kind::CannotCreate:
      return format("Can't create %s: %s; check that its directory exists and can be written to", s,
                    why);
    case Kind::OutputIsDirectory:
      // The name is repeated to show a path inside that directory: -o out gives "-o out/anim.gif".
      return format("%s is a directory; give -o the name of a file, for example -o %s/anim.gif", s,
                    s);
    case Kind::OutputNotWritable:
      return format(
          "Not replacing %s: it cannot be written to (%s); make it writable or give -o "
          "another name",
          s, why);
    case Kind::OutputInPlaceIsInput:
      return format(
          "Not writing %s: it is also an input, and its directory cannot hold a "
          "temporary file (%s), so writing it in place would destroy it before it is "
          "read; give -o another name",
          s, why);
    case Kind::CannotRewrite:
      return format("Not rewriting %s: %s", s, why);
    default:
      return {};
  }
}

std::string command_line_error(const Message& m, Audience a) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::BadOption:
      // detail says what is wrong with the option's value, and allowed says what it accepts.
      return format("Bad option %s: %s; %s; see zoetrix --help", s, m.detail.c_str(),
                    m.allowed.c_str());
    case Kind::UnknownOption:
      return format(
          "Unknown option %s: the options are listed below; a file name that begins "
          "with '-' can be given as ./%s",
          s, s);
    case Kind::NothingToMerge:
      // The rest of the sentence depends on the audience: a command-line example, the C functions
      // that add inputs, a merge() call, or the page's controls.
      return std::string("Nothing to merge: ") + hint(Hint::NameInputs, a);
    case Kind::StandardInputTwice:
      return "Standard input (-) is named more than once; it can be read only once";
    case Kind::OutputIsTerminal:
      return "Not writing GIF data to a terminal; redirect standard output or give -o FILE, "
             "for example: zoetrix *.gif > anim.gif or zoetrix *.gif -o anim.gif";
    // This and the two out-of-memory kinds below end the run with status 255 (see exit_status).
    case Kind::ResponseFileUnreadable:
      return format("Cannot read response file %s", s);
    case Kind::OutOfMemoryExpanding:
      return "Out of memory while expanding wildcards";
    case Kind::OutOfMemoryReadingList:
      return "Out of memory while reading response file";
    case Kind::BadSelection:
      return format("Bad frame selection %s: '%s' selects no frames; %s", s, m.detail.c_str(),
                    hint(Hint::Selection, a));
    case Kind::BatchRefuses:
      return format("%s cannot be used with -b: %s", s, m.detail.c_str());
    case Kind::InfoRefuses:
      return format(
          "%s has no effect with --info, which only reads its files and says what they hold; "
          "leave it out",
          s);
    default:
      return {};
  }
}

std::string caller_error(const Message& m, Audience /*audience*/) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::InvalidArgument:
      // subject names the argument, detail what it was, and allowed what it may be.
      return format("%s is %s; it must be %s", s, m.detail.c_str(), m.allowed.c_str());
    case Kind::SetAfterFirstInput:
      return format("%s is set after the first input was added; set it before the first input", s);
    case Kind::MergeEnded:
      return "The merge has ended; make a new one";
    case Kind::OutOfMemory:
      return "Out of memory";
    case Kind::WriteFunctionFailed:
      // number[0] is the write function's return value.
      return format("Can't write the output: the write function returned %lld, not 0", n(m, 0));
    default:
      return {};
  }
}

// The browsers' rule for short delays.
constexpr const char* kSmallDelays =
    "browsers show delays of 0 and 1 hundredth as 10 hundredths (0.1 s), so the frame plays "
    "slower there; 2 is the shortest delay they keep";

// A frame moved away from the one it was drawn over, which it may need.
std::string reordered_frame(const Message& m) {
  // Bit 0 of number[0] means the frame covers only part of the screen, and bit 1 that it marks a
  // transparent colour; number[1] is the frame, counted from 0, it was drawn over. With number[0]
  // = 3 both reasons are joined by " and ", giving "covers only part of the screen and marks a
  // transparent colour" and "stays visible around it and through its transparent pixels". With 2
  // alone they are "marks a transparent colour" and "shows through its transparent pixels".
  const bool part = (m.number[0] & 1) != 0;
  const bool clear = (m.number[0] & 2) != 0;
  const std::string why = std::string(part ? "covers only part of the screen" : "") +
                          (part && clear ? " and " : "") +
                          (clear ? "marks a transparent colour" : "");
  const std::string shows = std::string(part ? "stays visible around it" : "") +
                            (part && clear ? " and through its transparent pixels"
                             : clear       ? "shows through its transparent pixels"
                                           : "");
  // The frame it was drawn over is named in the same input, as the bare subject with #number[1].
  return format(
      "Frame %s %s, and was made to be drawn over %s#%lld; where it stands now, viewers draw it "
      "over what the frames before it leave on the screen (the background at the start), which "
      "%s",
      named(m).c_str(), why.c_str(), m.subject.c_str(), n(m, 1), shows.c_str());
}

std::string frame_warning(const Message& m, Audience a) {
  // name keeps named(m)'s string alive, so s stays valid for the whole switch.
  const std::string name = named(m);
  const char* s = name.c_str();
  switch (m.kind) {
    case Kind::TransparentWithoutTable:
      return about(m, "Transparent not matched, no colour table, col #0 used now");
    case Kind::TransparentInexact:
      return about(m, format("Transparent not matched fully, col #%lld (%lld,%lld,%lld) used now",
                             n(m, 0), n(m, 1), n(m, 2), n(m, 3))
                          .c_str());
    case Kind::CodeOutOfRange:
      // All four numbers print in hex. The end code shown is number[1] + 1, one above the clear
      // code in number[1], and the code size is number[3].
      return about(m, format("Error! in stream=%llx \nCLEAR=%llx INCSIZE=%llx EOI=%llx "
                             "code_size=%llx ",
                             n(m, 0), n(m, 1), n(m, 2), n(m, 1) + 1, n(m, 3))
                          .c_str());
    case Kind::DamagedCode:
      // number[0] is a byte offset in the file, number[1] the code read, and number[2] the next
      // code to be defined.
      return format(
          "Image data of %s is damaged at byte %lld of the file: code %lld names no entry yet "
          "(the next to be defined is %lld); decoders will show the image cut short there",
          s, n(m, 0), n(m, 1), n(m, 2));
    case Kind::DataEndsBeforeEndCode:
      return format(
          "Image data of %s ends before its end code, after its last pixel; decoders show the "
          "image whole",
          s);
    case Kind::ImageCutShort:
      // A non-zero number[4] adds " before its end code". The image is number[2] x number[3], and
      // their product is its pixel count: with 10x20 and number[1] = 150 the text reads "after 150
      // of the image's 200 pixels (10x20)".
      return format(
          "Image data of %s ends%s at byte %lld of the file after %lld of the image's %lld pixels "
          "(%lldx%lld); decoders will show the image cut short",
          s, n(m, 4) != 0 ? " before its end code" : "", n(m, 0), n(m, 1), n(m, 2) * n(m, 3),
          n(m, 2), n(m, 3));
    case Kind::PixelsPastEnd:
      // number[1] is how many pixels the codes draw, shown after the image's total of number[2] x
      // number[3].
      return format(
          "Image data of %s goes on past the image's last pixel: the code that ends at byte %lld "
          "of the file draws beyond its %lld pixels (%lldx%lld), and its codes draw %lld; "
          "decoders leave out the rest",
          s, n(m, 0), n(m, 2) * n(m, 3), n(m, 2), n(m, 3), n(m, 1));
    case Kind::DataCutAfterEndCode:
      return format("Image data of %s is cut short after its end code; block closed", s);
    case Kind::FrameOutsideScreen:
      // number[0..1] are the frame's size, number[2..3] its position, and number[4..5] the
      // screen's size.
      return format(
          "Frame of %s is %lldx%lld at %lld,%lld and reaches outside the %lldx%lld "
          "screen; viewers cut it off (%s)",
          s, n(m, 0), n(m, 1), n(m, 2), n(m, 3), n(m, 4), n(m, 5), hint(Hint::ScreenFit, a));
    case Kind::ReorderedFrameDepends:
      return reordered_frame(m);
    case Kind::DelayRounded:
      // Hint::Speed ends in '=' or a space, so the speed in detail follows it directly. number[2]
      // holds the exact delay times 100, printed with two decimals (1750 prints 17.50), and
      // number[1] holds the rounded delay.
      return format(
          "Delay of %s at %s%s: %lld hundredths of a second become %lld.%02lld, rounded to %lld", s,
          hint(Hint::Speed, a), m.detail.c_str(), n(m, 0), n(m, 2) / 100, n(m, 2) % 100, n(m, 1));
    case Kind::SmallDelay:
      // A detail means a speed changed the delay: number[1] is the delay before and number[0] the
      // delay after. Without a detail, number[0] is the delay as set, and the plural follows it: 1
      // gives "1 hundredth".
      if (!m.detail.empty()) {
        return format("Delay of %s at %s%s: %lld hundredths of a second become %lld; %s", s,
                      hint(Hint::Speed, a), m.detail.c_str(), n(m, 1), n(m, 0), kSmallDelays);
      }
      return format("Delay of %s is %lld hundredth%s of a second, as %s sets it; %s", s, n(m, 0),
                    n(m, 0) == 1 ? "" : "s", hint(Hint::DelaySetting, a), kSmallDelays);
    case Kind::DelayRaised:
      // number[1] is the exact result times 100 (150 prints 1.50), and number[2] the delay an
      // exact speed would write; exact_speed names that setting with the same speed.
      return format(
          "Delay of %s at %s%s: %lld hundredths of a second become %lld.%02lld, which browsers "
          "would show as 10 hundredths (0.1 s), as they show every delay below 2; 2 written (%s "
          "writes %lld)",
          s, hint(Hint::Speed, a), m.detail.c_str(), n(m, 0), n(m, 1) / 100, n(m, 1) % 100,
          exact_speed(m.detail, a).c_str(), n(m, 2));
    case Kind::DelayTooLong:
      // number[1] is the computed delay; 65535 is the largest value the GIF's 16-bit delay field
      // holds.
      return format(
          "Delay of %s at %s%s: %lld hundredths of a second become %lld, more than a GIF holds; "
          "65535 written",
          s, hint(Hint::Speed, a), m.detail.c_str(), n(m, 0), n(m, 1));
    case Kind::TooManyColoursToUnoptimize:
      return format(
          "What shows at %s needs more than 256 colours, more than one image holds; %s keeps "
          "that frame as it was drawn, over the frame before it, so picked or reordered it may "
          "show other pixels around it",
          s, hint(Hint::Unoptimize, a));
    default:
      return {};
  }
}

std::string input_warning(const Message& m, Audience a) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::MoreThanOneImage:
      // Uses the subject alone, not named(m), since these warnings are about the whole input.
      return format("%s holds more than one image; only its first image is merged (%s)", s,
                    hint(Hint::AllFrames, a));
    case Kind::StrayBytesSkipped:
      // number[0] is the count of bytes, in the plural unless it is 1, and number[1] the offset of
      // the first.
      return format("Skipped %lld stray byte%s between the blocks of %s, the first at byte %lld",
                    n(m, 0), n(m, 0) == 1 ? "" : "s", s, n(m, 1));
    case Kind::StrayBytesEndFrames:
      return format("Stray bytes at byte %lld of %s end its frames; what follows is left out",
                    n(m, 0), s);
    case Kind::LeavingOutOutput:
      return format("Leaving out %s: it is the file the animation is being written to", s);
    case Kind::EndsWithoutTrailer:
      return format("%s ends at byte %lld without its trailer; it may have been cut short", s,
                    n(m, 0));
    default:
      return {};
  }
}

std::string run_warning(const Message& m, Audience /*audience*/) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::LoopAfterFirstFile:
      return format(
          "%s stands after the first file and has no effect; a loop count must come "
          "before the first file",
          s);
    case Kind::OptionAfterLastFile:
      return format(
          "%s stands after the last file and has no effect; an option applies to the "
          "files named after it",
          s);
    case Kind::WrittenInPlace:
      // detail holds why no temporary file could be made.
      return format(
          "%s is written in place, not replaced as a whole: its directory cannot hold "
          "a temporary file (%s); a run that fails leaves it incomplete",
          s, m.detail.c_str());
    case Kind::LeftAsItWas:
      return format("%s is left as it was", s);
    case Kind::NothingSaved:
      return format("%s is left as it was: -O makes it no smaller", s);
    default:
      return {};
  }
}

}  // namespace

// Relies on MessageKind's order: every kind up to TooLargeToUnoptimize is an error and every later
// one a warning, so a new kind's place in the enumeration decides which it is.
bool is_error(MessageKind kind) {
  return kind <= Kind::TooLargeToUnoptimize;
}

bool is_about_input(MessageKind kind) {
  // Also relies on the order. The first kinds up to ChainTooLong, the span from
  // TransparentWithoutTable to EndsWithoutTrailer, and every kind from ImageCutShort on are about
  // an input, so a kind added at the end of the enumeration counts as one. InputWarnings::name
  // fills in the subject only for these kinds.
  return kind <= Kind::ChainTooLong || kind == Kind::SelectionOutOfRange ||
         kind == Kind::BadSelection || kind == Kind::TooLargeToUnoptimize ||
         (kind >= Kind::TransparentWithoutTable && kind <= Kind::EndsWithoutTrailer) ||
         kind >= Kind::ImageCutShort;
}

int exit_status(MessageKind kind) {
  // The three failures of argument expansion end the run with 255; otherwise errors give 1 and
  // warnings 0.
  switch (kind) {
    case Kind::ResponseFileUnreadable:
    case Kind::OutOfMemoryExpanding:
    case Kind::OutOfMemoryReadingList:
      return 255;
    default:
      return is_error(kind) ? 1 : 0;
  }
}

const char* kind_name(MessageKind kind) {
  // Indexed by the kind's value, so the names must stay in MessageKind's order. The static_assert
  // below catches only a missing or extra name, not two that are swapped.
  static constexpr const char* kNames[] = {
      "cannot-open-input",
      "cannot-read",
      "not-a-gif",
      "unexpected-end",
      "empty-input",
      "holds-no-image",
      "data-cut-short",
      "code-size-too-large",
      "chain-too-long",
      "cannot-write",
      "cannot-create",
      "output-is-directory",
      "output-not-writable",
      "output-in-place-is-input",
      "bad-option",
      "unknown-option",
      "nothing-to-merge",
      "standard-input-twice",
      "output-is-terminal",
      "response-file-unreadable",
      "out-of-memory-expanding",
      "out-of-memory-reading-list",
      "bad-selection",
      "selection-out-of-range",
      "batch-refuses",
      "info-refuses",
      "invalid-argument",
      "set-after-first-input",
      "merge-ended",
      "out-of-memory",
      "write-function-failed",
      "cannot-rewrite",
      "too-large-to-unoptimize",
      "transparent-without-table",
      "transparent-inexact",
      "code-out-of-range",
      "damaged-code",
      "data-ends-before-end-code",
      "data-cut-after-end-code",
      "more-than-one-image",
      "frame-outside-screen",
      "stray-bytes-skipped",
      "stray-bytes-end-frames",
      "reordered-frame-depends",
      "delay-rounded",
      "delay-too-long",
      "too-many-colours-to-unoptimize",
      "ends-without-trailer",
      "loop-after-first-file",
      "option-after-last-file",
      "leaving-out-output",
      "written-in-place",
      "left-as-it-was",
      "nothing-saved",
      "image-cut-short",
      "pixels-past-end",
      "small-delay",
      "delay-raised",
  };
  static_assert(std::size(kNames) == static_cast<std::size_t>(kLastMessageKind) + 1);
  return kNames[static_cast<std::size_t>(kind)];
}

std::string wording(const Message& m, Audience audience) {
  std::string text;
  // Each function returns an empty string for kinds outside its group, so the first non-empty text
  // is the message's. A kind that none of them words leaves only the line end.
  for (const auto word : {input_error, output_error, command_line_error, caller_error,
                          frame_warning, input_warning, run_warning}) {
    text = word(m, audience);
    if (!text.empty()) break;
  }
  // Adds the count InputWarnings gathered for the same warning in later frames: more_frames 2 with
  // subject anim.gif adds " (and in 2 more frames of anim.gif)".
  if (m.more_frames > 0) {
    text += format(" (and in %zu more frame%s of %s)", m.more_frames, m.more_frames == 1 ? "" : "s",
                   m.subject.c_str());
  }
  // Every text ends in exactly one newline.
  return text + "\n";
}

}  // namespace zoetrix
