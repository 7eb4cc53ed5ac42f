#include "base/message.h"

#include "base/format.h"

namespace zoetrix {
namespace {

using Kind = MessageKind;

// The input, and the frame of it where frames are told apart ("anim.gif#3",
// counted from 0 as selections count them).
std::string named(const Message& m) {
  if (!m.frame) return m.subject;
  return format("%s#%zu", m.subject.c_str(), *m.frame);
}

long long n(const Message& m, std::size_t i) {
  return static_cast<long long>(m.number[i]);
}

// A message that began as a bare text, with the input it is about in front.
std::string about(const Message& m, const char* text) {
  return named(m) + ": " + text;
}

std::string input_error(const Message& m) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::CannotOpenInput:
      return format("Can't open %s for reading.", s);
    case Kind::NotAGif:
      return format("%s is not a GIF file", s);
    case Kind::UnexpectedEnd:
      return about(m, "GIF_Read_Header: Unexpected End of File");
    case Kind::HoldsNoImage:
      return format("%s holds no image: its trailer comes before any image; leave it out", s);
    case Kind::DataCutShort:
      return about(m, "EOF in data stream");
    case Kind::CodeSizeTooLarge:
      return format("LZW minimum code size %lld of %s is above 12", n(m, 0), named(m).c_str());
    case Kind::ChainTooLong:
      return about(m, format("Error: Sending i=%lld index=%lld", n(m, 0), n(m, 1)).c_str());
    case Kind::SelectionOutOfRange:
      return format("%s#%s selects frames that %s does not have: it has %lld frame%s, %s", s,
                    m.detail.c_str(), s, n(m, 0), n(m, 0) == 1 ? "" : "s",
                    n(m, 0) == 1 ? "#0 (or #-1)"
                                 : format("#0 to #%lld (#-1 is the last)", n(m, 0) - 1).c_str());
    case Kind::TooLargeToUnoptimize:
      return format(
          "%s: its %s of %lldx%lld pixels is too large to unoptimize (-U composes at most %lld "
          "pixels); leave out -U for this file",
          named(m).c_str(), n(m, 3) != 0 ? "screen" : "frame", n(m, 0), n(m, 1), n(m, 2));
    default:
      return {};
  }
}

std::string output_error(const Message& m) {
  const char* s = m.subject.c_str();
  const char* why = m.detail.c_str();
  switch (m.kind) {
    case Kind::CannotWrite:
      return format("Can't write to %s: %s", s, why);
    case Kind::CannotCreate:
      return format("Can't create %s: %s; check that its directory exists and can be written to", s,
                    why);
    case Kind::OutputIsDirectory:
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

std::string command_line_error(const Message& m) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::BadOption:
      return format("Bad option %s: %s; %s; see zoetrix --help", s, m.detail.c_str(),
                    m.allowed.c_str());
    case Kind::UnknownOption:
      return format(
          "Unknown option %s: the options are listed below; a file name that begins "
          "with '-' can be given as ./%s",
          s, s);
    case Kind::NothingToMerge:
      return "Nothing to merge: the command line names no GIF file; name the files after the "
             "options, for example: zoetrix -100 *.gif > anim.gif";
    case Kind::StandardInputTwice:
      return "Standard input (-) is named more than once; it can be read only once";
    case Kind::OutputIsTerminal:
      return "Not writing GIF data to a terminal; redirect standard output or give -o FILE, "
             "for example: zoetrix *.gif > anim.gif or zoetrix *.gif -o anim.gif";
    case Kind::FitCannotLookAhead:
      return "--screen=fit cannot look ahead into standard input; give the size instead, for "
             "example --screen=640x480";
    case Kind::ResponseFileUnreadable:
      return format("Cannot read response file %s", s);
    case Kind::OutOfMemoryExpanding:
      return "Out of memory while expanding wildcards";
    case Kind::OutOfMemoryReadingList:
      return "Out of memory while reading response file";
    case Kind::BadSelection:
      return format(
          "Bad frame selection %s: '%s' selects no frames; write FILE#N (frame N, counted from "
          "0), #N-M (N to M, backwards when M is less), #N- (N to the last) or #-N (counted "
          "from the end: #-1 is the last); see zoetrix --help",
          s, m.detail.c_str());
    case Kind::StandardInputReadTwice:
      return format(
          "%s needs standard input looked into before the merge, but it can be read only once; "
          "save it to a file and name the file instead",
          s);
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

// A frame moved away from the one it was drawn over, which it may need.
std::string reordered_frame(const Message& m) {
  const bool part = (m.number[0] & 1) != 0;
  const bool clear = (m.number[0] & 2) != 0;
  const std::string why = std::string(part ? "covers only part of the screen" : "") +
                          (part && clear ? " and " : "") +
                          (clear ? "marks a transparent colour" : "");
  const std::string shows = std::string(part ? "stays visible around it" : "") +
                            (part && clear ? " and through its transparent pixels"
                             : clear       ? "shows through its transparent pixels"
                                           : "");
  return format(
      "Frame %s %s, and was made to be drawn over %s#%lld; where it stands now, viewers draw it "
      "over what the frames before it leave on the screen (the background at the start), which "
      "%s",
      named(m).c_str(), why.c_str(), m.subject.c_str(), n(m, 1), shows.c_str());
}

std::string frame_warning(const Message& m) {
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
      return about(m, format("Error! in stream=%llx \nCLEAR=%llx INCSIZE=%llx EOI=%llx "
                             "code_size=%llx ",
                             n(m, 0), n(m, 1), n(m, 2), n(m, 1) + 1, n(m, 3))
                          .c_str());
    case Kind::DamagedCode:
      return format(
          "Image data of %s is damaged at byte %lld of the file: code %lld names no entry yet "
          "(the next to be defined is %lld); decoders will show the image cut short there",
          s, n(m, 0), n(m, 1), n(m, 2));
    case Kind::DataEndsBeforeEndCode:
      return format("Image data of %s ends before its end code", s);
    case Kind::DataCutAfterEndCode:
      return format("Image data of %s is cut short after its end code; block closed", s);
    case Kind::FrameOutsideScreen:
      return format(
          "Frame of %s is %lldx%lld at %lld,%lld and reaches outside the %lldx%lld "
          "screen; viewers cut it off (--screen=fit makes room)",
          s, n(m, 0), n(m, 1), n(m, 2), n(m, 3), n(m, 4), n(m, 5));
    case Kind::ReorderedFrameDepends:
      return reordered_frame(m);
    case Kind::DelayRounded:
      return format(
          "Delay of %s at --speed=%s: %lld hundredths of a second become %lld.%02lld, rounded "
          "to %lld",
          s, m.detail.c_str(), n(m, 0), n(m, 2) / 100, n(m, 2) % 100, n(m, 1));
    case Kind::DelayTooLong:
      return format(
          "Delay of %s at --speed=%s: %lld hundredths of a second become %lld, more than a GIF "
          "holds; 65535 written",
          s, m.detail.c_str(), n(m, 0), n(m, 1));
    case Kind::TooManyColoursToUnoptimize:
      return format(
          "What shows at %s needs more than 256 colours, more than one image holds; -U keeps "
          "that frame as it was drawn, over the frame before it, so picked or reordered it may "
          "show other pixels around it",
          s);
    default:
      return {};
  }
}

std::string input_warning(const Message& m) {
  const char* s = m.subject.c_str();
  switch (m.kind) {
    case Kind::MoreThanOneImage:
      return format(
          "%s holds more than one image; only its first image is merged (-a merges "
          "them all)",
          s);
    case Kind::StrayBytesSkipped:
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

std::string run_warning(const Message& m) {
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
      return format(
          "%s is written in place, not replaced as a whole: its directory cannot hold "
          "a temporary file (%s); a run that fails leaves it incomplete",
          s, m.detail.c_str());
    case Kind::LeftAsItWas:
      return format("%s is left as it was", s);
    default:
      return {};
  }
}

}  // namespace

bool is_error(MessageKind kind) {
  return kind <= Kind::TooLargeToUnoptimize;
}

bool is_about_input(MessageKind kind) {
  return kind <= Kind::ChainTooLong || kind == Kind::SelectionOutOfRange ||
         kind == Kind::BadSelection || kind == Kind::TooLargeToUnoptimize ||
         (kind >= Kind::TransparentWithoutTable && kind <= Kind::EndsWithoutTrailer);
}

int exit_status(MessageKind kind) {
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
  static constexpr const char* kNames[] = {
      "cannot-open-input",
      "not-a-gif",
      "unexpected-end",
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
      "fit-cannot-look-ahead",
      "response-file-unreadable",
      "out-of-memory-expanding",
      "out-of-memory-reading-list",
      "bad-selection",
      "selection-out-of-range",
      "standard-input-read-twice",
      "batch-refuses",
      "info-refuses",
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
  };
  static_assert(std::size(kNames) == static_cast<std::size_t>(kLastMessageKind) + 1);
  return kNames[static_cast<std::size_t>(kind)];
}

std::string wording(const Message& m) {
  std::string text;
  for (const auto word :
       {input_error, output_error, command_line_error, frame_warning, input_warning, run_warning}) {
    text = word(m);
    if (!text.empty()) break;
  }
  if (m.more_frames > 0) {
    text += format(" (and in %zu more frame%s of %s)", m.more_frames, m.more_frames == 1 ? "" : "s",
                   m.subject.c_str());
  }
  return text + "\n";
}

}  // namespace zoetrix
