// The words of every message kind, as standard error shows them: the one
// place where the texts themselves are checked.

#include <gtest/gtest.h>

#include <set>

#include "base/message.h"
#include "support/messages.h"

namespace {

using fixture::message;
using Kind = zoetrix::MessageKind;

// Returns a copy of `m` with its free-text parts set: `detail` follows the subject and `allowed`
// follows `detail`. The BadOption row expects detail "the disposal 9 is too large" and allowed "a
// disposal is 0 to 7" to join as "...: the disposal 9 is too large; a disposal is 0 to 7; see
// zoetrix --help". The InvalidArgument row expects detail "3" and allowed "0, 1 or 2" to read "is
// 3; it must be 0, 1 or 2".
zoetrix::Message with(zoetrix::Message m, const std::string& detail,
                      const std::string& allowed = {}) {
  m.detail = detail;
  // Assigned even when the caller gives no third argument, so `allowed` ends up empty unless it is
  // passed here.
  m.allowed = allowed;
  return m;
}

// Returns a copy of `m` naming the frame it is about and how many more frames the same warning
// covers. The rows expect frame 3 to print as "a.gif#3" and frame 0 as "a.gif#0". Rows built
// without this helper print the bare file name. A `more` of 4 adds "(and in 4 more frames of
// a.gif)", and 1 adds the singular "1 more frame".
zoetrix::Message of_frame(zoetrix::Message m, std::size_t frame, std::size_t more = 0) {
  m.frame = frame;
  // Defaults to 0, which the rows expect to add no "(and in N more ...)" tail, as in
  // DataCutShort's "a.gif#3: EOF in data stream".
  m.more_frames = more;
  return m;
}

// Checks, for at least one message of each kind, the exact default wording, the exit status and
// whether it counts as an error, and that no kind is left without a row. Some kinds have several
// rows, one per wording branch. ImageCutShort's last number, 0 or 1, picks whether "ends before
// its end code" is said. TooLargeToUnoptimize's last number, 0 or 1, picks "frame" or "screen".
// ReorderedFrameDepends's first number, 1, 2 or 3, picks part of the screen, a transparent colour,
// or both.
TEST(Messages, EveryKindHasItsWords) {
  // An unnamed local type, so each row is one aggregate initialiser.
  const struct {
    // Built from a kind, an optional subject and a list of numbers that the rows expect to fill
    // the text in order. PixelsPastEnd {1109, 9216, 96, 90} expects "beyond its 8640 pixels
    // (96x90)", which is 96 times 90. ImageCutShort {1234, 40, 8, 8, 0} expects "40 of the image's
    // 64 pixels (8x8)". DelayRounded {7, 23, 2333} expects 2333 to show as "23.33" and 23 as the
    // rounded result.
    zoetrix::Message message;
    // Expected text without its trailing newline, which the loop appends. CodeOutOfRange expects
    // hexadecimal. From {0x1f40, 0x1000, 0x1fff, 13} it reads "stream=1f40", "CLEAR=1000",
    // "INCSIZE=1fff", "EOI=1001" (one past CLEAR) and "code_size=d" (13 in hex).
    // SelectionOutOfRange with {10} and "3-12" expects "it has 10 frames, #0 to #9", and with {1}
    // the singular "1 frame, #0 (or #-1)".
    const char* words;
    // Expected exit status: 0 for warnings, 1 for most errors, and 255 for the unreadable response
    // file and the two out-of-memory kinds.
    int status;
  } cases[] = {
      {message(Kind::CannotOpenInput, "a.gif"), "Can't open a.gif for reading.", 1},
      {with(message(Kind::CannotRead, "a.gif"), "Input/output error"),
       "Can't read a.gif: Input/output error", 1},
      {message(Kind::NotAGif, "a.gif"), "a.gif is not a GIF file", 1},
      {message(Kind::UnexpectedEnd, "a.gif"), "a.gif: GIF_Read_Header: Unexpected End of File", 1},
      {message(Kind::EmptyInput, "a.gif"), "a.gif is empty (0 bytes); leave it out", 1},
      {message(Kind::HoldsNoImage, "a.gif"),
       "a.gif holds no image: its trailer comes before any image; leave it out", 1},
      {of_frame(message(Kind::DataCutShort, "a.gif"), 3), "a.gif#3: EOF in data stream", 1},
      {message(Kind::CodeSizeTooLarge, "a.gif", {13}),
       "LZW minimum code size 13 of a.gif is above 12", 1},
      {message(Kind::ChainTooLong, "a.gif", {4101, 6}), "a.gif: Error: Sending i=4101 index=6", 1},
      {with(message(Kind::CannotWrite, "o.gif"), "No space left on device"),
       "Can't write to o.gif: No space left on device", 1},
      {with(message(Kind::CannotCreate, "d/o.gif"), "No such file or directory"),
       "Can't create d/o.gif: No such file or directory; check that its directory exists and "
       "can be written to",
       1},
      {message(Kind::OutputIsDirectory, "frames"),
       "frames is a directory; give -o the name of a file, for example -o frames/anim.gif", 1},
      {with(message(Kind::OutputNotWritable, "o.gif"), "Permission denied"),
       "Not replacing o.gif: it cannot be written to (Permission denied); make it writable or "
       "give -o another name",
       1},
      {with(message(Kind::OutputInPlaceIsInput, "o.gif"), "Permission denied"),
       "Not writing o.gif: it is also an input, and its directory cannot hold a temporary file "
       "(Permission denied), so writing it in place would destroy it before it is read; give -o "
       "another name",
       1},
      {with(message(Kind::BadOption, "-d9"), "the disposal 9 is too large", "a disposal is 0 to 7"),
       "Bad option -d9: the disposal 9 is too large; a disposal is 0 to 7; see zoetrix --help", 1},
      {message(Kind::UnknownOption, "-x"),
       "Unknown option -x: the options are listed below; a file name that begins with '-' can be "
       "given as ./-x",
       1},
      {message(Kind::NothingToMerge),
       "Nothing to merge: the command line names no GIF file; name the files after the options, "
       "for example: zoetrix -100 *.gif > anim.gif",
       1},
      {message(Kind::StandardInputTwice),
       "Standard input (-) is named more than once; it can be read only once", 1},
      {message(Kind::OutputIsTerminal),
       "Not writing GIF data to a terminal; redirect standard output or give -o FILE, for "
       "example: zoetrix *.gif > anim.gif or zoetrix *.gif -o anim.gif",
       1},
      {message(Kind::ResponseFileUnreadable, "l.lst"), "Cannot read response file l.lst", 255},
      {message(Kind::OutOfMemoryExpanding), "Out of memory while expanding wildcards", 255},
      {message(Kind::OutOfMemoryReadingList), "Out of memory while reading response file", 255},
      {with(message(Kind::BadSelection, "a.gif#x"), "x"),
       "Bad frame selection a.gif#x: 'x' selects no frames; write FILE#N (frame N, counted from "
       "0), #N-M (N to M, backwards when M is less), #N- (N to the last) or #-N (counted from "
       "the end: #-1 is the last); see zoetrix --help",
       1},
      {with(message(Kind::SelectionOutOfRange, "a.gif", {10}), "3-12"),
       "a.gif#3-12 selects frames that a.gif does not have: it has 10 frames, #0 to #9 (#-1 is "
       "the last)",
       1},
      {with(message(Kind::SelectionOutOfRange, "a.gif", {1}), "-2"),
       "a.gif#-2 selects frames that a.gif does not have: it has 1 frame, #0 (or #-1)", 1},
      {with(message(Kind::BatchRefuses, "-o x.gif"), "it names one output"),
       "-o x.gif cannot be used with -b: it names one output", 1},
      {message(Kind::InfoRefuses, "-l0"),
       "-l0 has no effect with --info, which only reads its files and says what they hold; "
       "leave it out",
       1},
      {with(message(Kind::InvalidArgument, "zoetrix_options.screen"), "3", "0, 1 or 2"),
       "zoetrix_options.screen is 3; it must be 0, 1 or 2", 1},
      {message(Kind::SetAfterFirstInput, "ZOETRIX_SETTING_SPEED"),
       "ZOETRIX_SETTING_SPEED is set after the first input was added; set it before the first "
       "input",
       1},
      {message(Kind::MergeEnded), "The merge has ended; make a new one", 1},
      {message(Kind::OutOfMemory), "Out of memory", 1},
      {message(Kind::WriteFunctionFailed, "", {-1}),
       "Can't write the output: the write function returned -1, not 0", 1},
      {with(message(Kind::CannotRewrite, "a.gif"), "it is not a regular file"),
       "Not rewriting a.gif: it is not a regular file", 1},
      {of_frame(message(Kind::TooLargeToUnoptimize, "a.gif", {70000, 1000, 67108864, 0}), 2),
       "a.gif#2: its frame of 70000x1000 pixels is too large to unoptimize (-U composes at most "
       "67108864 pixels); leave out -U for this file",
       1},
      {message(Kind::TooLargeToUnoptimize, "a.gif", {9000, 9000, 67108864, 1}),
       "a.gif: its screen of 9000x9000 pixels is too large to unoptimize (-U composes at most "
       "67108864 pixels); leave out -U for this file",
       1},
      {message(Kind::TransparentWithoutTable, "a.gif"),
       "a.gif: Transparent not matched, no colour table, col #0 used now", 0},
      {of_frame(message(Kind::TransparentInexact, "a.gif", {1, 255, 255, 255}), 0, 4),
       "a.gif#0: Transparent not matched fully, col #1 (255,255,255) used now (and in 4 more "
       "frames of a.gif)",
       0},
      {message(Kind::CodeOutOfRange, "a.gif", {0x1f40, 0x1000, 0x1fff, 13}),
       "a.gif: Error! in stream=1f40 \nCLEAR=1000 INCSIZE=1fff EOI=1001 code_size=d ", 0},
      {message(Kind::DamagedCode, "a.gif", {32, 7, 6}),
       "Image data of a.gif is damaged at byte 32 of the file: code 7 names no entry yet (the "
       "next to be defined is 6); decoders will show the image cut short there",
       0},
      {message(Kind::DataEndsBeforeEndCode, "a.gif"),
       "Image data of a.gif ends before its end code, after its last pixel; decoders show the "
       "image whole",
       0},
      {of_frame(message(Kind::ImageCutShort, "a.gif", {1234, 40, 8, 8, 0}), 2),
       "Image data of a.gif#2 ends at byte 1234 of the file after 40 of the image's 64 pixels "
       "(8x8); decoders will show the image cut short",
       0},
      {message(Kind::ImageCutShort, "a.gif", {32, 1, 2, 1, 1}),
       "Image data of a.gif ends before its end code at byte 32 of the file after 1 of the "
       "image's 2 pixels (2x1); decoders will show the image cut short",
       0},
      {message(Kind::PixelsPastEnd, "a.gif", {1109, 9216, 96, 90}),
       "Image data of a.gif goes on past the image's last pixel: the code that ends at byte 1109 "
       "of the file draws beyond its 8640 pixels (96x90), and its codes draw 9216; decoders "
       "leave out the rest",
       0},
      {of_frame(message(Kind::DataCutAfterEndCode, "a.gif"), 2),
       "Image data of a.gif#2 is cut short after its end code; block closed", 0},
      {message(Kind::MoreThanOneImage, "a.gif"),
       "a.gif holds more than one image; only its first image is merged (-a merges them all)", 0},
      {of_frame(message(Kind::FrameOutsideScreen, "b.gif", {1, 2, 0, 0, 2, 1}), 1, 1),
       "Frame of b.gif#1 is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
       "(--screen=fit makes room) (and in 1 more frame of b.gif)",
       0},
      {message(Kind::StrayBytesSkipped, "a.gif", {1, 19}),
       "Skipped 1 stray byte between the blocks of a.gif, the first at byte 19", 0},
      {message(Kind::StrayBytesEndFrames, "a.gif", {900}),
       "Stray bytes at byte 900 of a.gif end its frames; what follows is left out", 0},
      {of_frame(message(Kind::ReorderedFrameDepends, "a.gif", {1, 4}), 5, 2),
       "Frame a.gif#5 covers only part of the screen, and was made to be drawn over a.gif#4; "
       "where it stands now, viewers draw it over what the frames before it leave on the screen "
       "(the background at the start), which stays visible around it (and in 2 more frames of "
       "a.gif)",
       0},
      {of_frame(message(Kind::ReorderedFrameDepends, "a.gif", {2, 0}), 1),
       "Frame a.gif#1 marks a transparent colour, and was made to be drawn over a.gif#0; where it "
       "stands now, viewers draw it over what the frames before it leave on the screen (the "
       "background at the start), which shows through its transparent pixels",
       0},
      {of_frame(message(Kind::ReorderedFrameDepends, "a.gif", {3, 6}), 7),
       "Frame a.gif#7 covers only part of the screen and marks a transparent colour, and was made "
       "to be drawn over a.gif#6; where it stands now, viewers draw it over what the frames "
       "before it leave on the screen (the background at the start), which stays visible around "
       "it and through its transparent pixels",
       0},
      {of_frame(with(message(Kind::DelayRounded, "a.gif", {7, 23, 2333}), "0.3"), 2),
       "Delay of a.gif#2 at --speed=0.3: 7 hundredths of a second become 23.33, rounded to 23", 0},
      {of_frame(message(Kind::TooManyColoursToUnoptimize, "a.gif"), 3),
       "What shows at a.gif#3 needs more than 256 colours, more than one image holds; -U keeps "
       "that frame as it was drawn, over the frame before it, so picked or reordered it may show "
       "other pixels around it",
       0},
      {with(message(Kind::DelayTooLong, "a.gif", {40000, 80000}), "0.5"),
       "Delay of a.gif at --speed=0.5: 40000 hundredths of a second become 80000, more than a "
       "GIF holds; 65535 written",
       0},
      {message(Kind::SmallDelay, "a.gif", {1}),
       "Delay of a.gif is 1 hundredth of a second, as an option sets it; browsers show delays of "
       "0 and 1 hundredth as 10 hundredths (0.1 s), so the frame plays slower there; 2 is the "
       "shortest delay they keep",
       0},
      {of_frame(with(message(Kind::SmallDelay, "a.gif", {1, 5}), "5,exact"), 3),
       "Delay of a.gif#3 at --speed=5,exact: 5 hundredths of a second become 1; browsers show "
       "delays of 0 and 1 hundredth as 10 hundredths (0.1 s), so the frame plays slower there; 2 "
       "is the shortest delay they keep",
       0},
      {with(message(Kind::DelayRaised, "a.gif", {5, 125, 1}), "4"),
       "Delay of a.gif at --speed=4: 5 hundredths of a second become 1.25, which browsers would "
       "show as 10 hundredths (0.1 s), as they show every delay below 2; 2 written "
       "(--speed=4,exact writes 1)",
       0},
      {message(Kind::EndsWithoutTrailer, "a.gif", {1234}),
       "a.gif ends at byte 1234 without its trailer; it may have been cut short", 0},
      {message(Kind::LoopAfterFirstFile, "-l0"),
       "-l0 stands after the first file and has no effect; a loop count must come before the "
       "first file",
       0},
      {message(Kind::OptionAfterLastFile, "-5"),
       "-5 stands after the last file and has no effect; an option applies to the files named "
       "after it",
       0},
      {message(Kind::LeavingOutOutput, "anim.gif"),
       "Leaving out anim.gif: it is the file the animation is being written to", 0},
      {with(message(Kind::WrittenInPlace, "o.gif"), "Permission denied"),
       "o.gif is written in place, not replaced as a whole: its directory cannot hold a "
       "temporary file (Permission denied); a run that fails leaves it incomplete",
       0},
      {message(Kind::LeftAsItWas, "a.gif"), "a.gif is left as it was", 0},
      {message(Kind::NothingSaved, "a.gif"), "a.gif is left as it was: -O makes it no smaller", 0},
  };
  // Kinds met so far. Being a set, it counts a kind with several rows once. The size check after
  // the loop assumes kinds run without gaps from 0 to kLastMessageKind, so a kind added without a
  // row leaves it one short.
  std::set<Kind> seen;
  // EXPECT rather than ASSERT is used below, so every row is checked even after an earlier row
  // fails.
  for (const auto& c : cases) {
    // Names the kind in any failure below, since rows carry no label of their own and several rows
    // share a kind.
    SCOPED_TRACE(zoetrix::kind_name(c.message.kind));
    // Called without an audience. Rows that also appear in the next test expect here the text that
    // test expects for Audience::CommandLine, such as "(-a merges them all)".
    EXPECT_EQ(zoetrix::wording(c.message), std::string(c.words) + "\n");
    EXPECT_EQ(zoetrix::exit_status(c.message.kind), c.status);
    // Ties the two queries together: a kind is an error exactly when its status is non-zero, so a
    // status-0 warning must not pass is_error.
    EXPECT_EQ(zoetrix::is_error(c.message.kind), c.status != 0);
    seen.insert(c.message.kind);
  }
  // Every kind there is has a row.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(zoetrix::kLastMessageKind) + 1);
}

// The hints in a message name the terms of its audience: the command
// line's options, the C interface's fields and functions, the package's
// options, the page's controls. The rest of the words are the same.
TEST(Messages, HintsInEachInterfacesTerms) {
  using zoetrix::Audience;
  // Rows of one message and its four expected texts, differing only in the hint. The command line
  // names options such as "-a". The library names fields, constants and functions such as
  // zoetrix_options.all_frames. The package names keys such as "allFrames: true". The page names
  // controls such as All frames. The delay rows also quote the setting differently: "--speed=0.3",
  // then "speed 0.3" for the library and the package, and "Speed 0.3" for the page.
  const struct {
    // Built as in the first test. FrameOutsideScreen here has no frame set, so it expects "Frame
    // of b.gif", not "b.gif#1", and no "more frame" tail.
    zoetrix::Message message;
    // Column i is checked against audiences[i] below, so reordering either array swaps the
    // expected texts. DelayRaised {12, 120, 1} expects "1.20", keeping two decimals, where the
    // first test's {5, 125, 1} gives "1.25".
    const char* words[4];  // for the command line, the library, the package, the page
  } cases[] = {
      {message(Kind::NothingToMerge),
       {"Nothing to merge: the command line names no GIF file; name the files after the options, "
        "for example: zoetrix -100 *.gif > anim.gif",
        "Nothing to merge: no input was added before zoetrix_merge_finish; add one with "
        "zoetrix_merge_add_memory, zoetrix_merge_add_memory_frames or zoetrix_merge_add_reader",
        "Nothing to merge: merge() was given no input; give it an array of GIFs, for example "
        "merge([first, second], { delay: 100 })",
        "Nothing to merge: no GIF file was added; add them with Add GIF files or drop them on the "
        "page"}},
      {message(Kind::MoreThanOneImage, "a.gif"),
       {"a.gif holds more than one image; only its first image is merged (-a merges them all)",
        "a.gif holds more than one image; only its first image is merged "
        "(zoetrix_options.all_frames merges them all)",
        "a.gif holds more than one image; only its first image is merged (allFrames: true merges "
        "them all)",
        "a.gif holds more than one image; only its first image is merged (choose All frames to "
        "merge them all)"}},
      {message(Kind::FrameOutsideScreen, "b.gif", {1, 2, 0, 0, 2, 1}),
       {"Frame of b.gif is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
        "(--screen=fit makes room)",
        "Frame of b.gif is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
        "(ZOETRIX_SCREEN_FIT in zoetrix_options.screen makes room)",
        "Frame of b.gif is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
        "(screen: 'fit' makes room)",
        "Frame of b.gif is 1x2 at 0,0 and reaches outside the 2x1 screen; viewers cut it off "
        "(choose Screen: fit every frame to make room)"}},
      {with(message(Kind::BadSelection, "a.gif#x"), "x"),
       {"Bad frame selection a.gif#x: 'x' selects no frames; write FILE#N (frame N, counted from "
        "0), #N-M (N to M, backwards when M is less), #N- (N to the last) or #-N (counted from "
        "the end: #-1 is the last); see zoetrix --help",
        "Bad frame selection a.gif#x: 'x' selects no frames; give zoetrix_merge_add_memory_frames "
        "N (frame N, counted from 0), N-M (N to M, backwards when M is less), N- (N to the last), "
        "-N (counted from the end: -1 is the last), or NULL for every frame",
        "Bad frame selection a.gif#x: 'x' selects no frames; give frames a frame's number "
        "(counted from 0, or from the end when negative: -1 is the last), or 'N-M' (N to M, "
        "backwards when M is less) or 'N-' (N to the last)",
        "Bad frame selection a.gif#x: 'x' selects no frames; write in its Frames field N (frame "
        "N, counted from 0), N-M (N to M, backwards when M is less), N- (N to the last) or -N "
        "(counted from the end: -1 is the last)"}},
      {of_frame(with(message(Kind::DelayRounded, "a.gif", {7, 23, 2333}), "0.3"), 2),
       {"Delay of a.gif#2 at --speed=0.3: 7 hundredths of a second become 23.33, rounded to 23",
        "Delay of a.gif#2 at speed 0.3: 7 hundredths of a second become 23.33, rounded to 23",
        "Delay of a.gif#2 at speed 0.3: 7 hundredths of a second become 23.33, rounded to 23",
        "Delay of a.gif#2 at Speed 0.3: 7 hundredths of a second become 23.33, rounded to 23"}},
      {with(message(Kind::DelayTooLong, "a.gif", {40000, 80000}), "0.5"),
       {"Delay of a.gif at --speed=0.5: 40000 hundredths of a second become 80000, more than a "
        "GIF holds; 65535 written",
        "Delay of a.gif at speed 0.5: 40000 hundredths of a second become 80000, more than a GIF "
        "holds; 65535 written",
        "Delay of a.gif at speed 0.5: 40000 hundredths of a second become 80000, more than a GIF "
        "holds; 65535 written",
        "Delay of a.gif at Speed 0.5: 40000 hundredths of a second become 80000, more than a GIF "
        "holds; 65535 written"}},
      {of_frame(with(message(Kind::DelayRaised, "a.gif", {12, 120, 1}), "10"), 0),
       {"Delay of a.gif#0 at --speed=10: 12 hundredths of a second become 1.20, which browsers "
        "would show as 10 hundredths (0.1 s), as they show every delay below 2; 2 written "
        "(--speed=10,exact writes 1)",
        "Delay of a.gif#0 at speed 10: 12 hundredths of a second become 1.20, which browsers "
        "would show as 10 hundredths (0.1 s), as they show every delay below 2; 2 written "
        "(ZOETRIX_SETTING_EXACT_SPEED writes 1)",
        "Delay of a.gif#0 at speed 10: 12 hundredths of a second become 1.20, which browsers "
        "would show as 10 hundredths (0.1 s), as they show every delay below 2; 2 written "
        "(exactSpeed: true writes 1)",
        "Delay of a.gif#0 at Speed 10: 12 hundredths of a second become 1.20, which browsers "
        "would show as 10 hundredths (0.1 s), as they show every delay below 2; 2 written "
        "(choosing Exact delays writes 1)"}},
  };
  // Listed in the same order as the `words` columns above.
  const Audience audiences[] = {Audience::CommandLine, Audience::Library, Audience::Package,
                                Audience::Page};
  for (const auto& c : cases) {
    // Names the kind in a failure; the failing audience shows in the EXPECT_EQ output itself.
    SCOPED_TRACE(zoetrix::kind_name(c.message.kind));
    // The bound 4 must equal the length of both `words` and `audiences`, since the loop indexes
    // both with the same `a`.
    for (int a = 0; a < 4; ++a)
      EXPECT_EQ(zoetrix::wording(c.message, audiences[a]), std::string(c.words[a]) + "\n");
  }
  // Words without a hint are the same for every audience.
  const zoetrix::Message plain = message(Kind::NotAGif, "a.gif");
  // NotAGif's text carries no hint, so all four audiences must give the same words.
  for (const Audience a : audiences)
    EXPECT_EQ(zoetrix::wording(plain, a), "a.gif is not a GIF file\n");
}

}  // namespace
