/* zoetrix: GIF files into one animated GIF89a, without decoding a pixel.
 *
 * Each input's colour tables and compressed image data are copied byte for
 * byte; the LZW codes are followed only to learn where an image's data ends.
 * The merge writes the blocks that make the frames an animation: a graphic
 * control block per frame (delay, disposal, transparent colour) and, on
 * request, a loop block.
 *
 * Use: fill a zoetrix_options (after zoetrix_options_init), open a merge
 * with a sink for the output, make any further settings (zoetrix_merge_set),
 * add inputs one at a time (from memory or from a read callback), each with
 * its own zoetrix_input_options, then finish and free. Frames of an input
 * can be picked as the command line's FILE#N-M picks them, an animation made
 * to bounce and its delays scaled. Every call that can fail returns a
 * zoetrix_kind: ZOETRIX_OK, or the kind of the error, whose words
 * zoetrix_merge_message gives (the command-line program's, with hints that
 * name this interface's fields and functions). Nothing here exits or aborts,
 * and nothing is global: separate merges may run on separate threads.
 *
 * What stays: the structures below keep their fields and layout for every
 * 1.x version; what is added comes as a new setting (zoetrix_setting), a new
 * frame field (zoetrix_frame_field), a new kind or a new function.
 *
 * zoetrix_inspect_memory and zoetrix_inspect_reader say what a GIF holds,
 * as the command line's --info does: the same text, the same JSON, and the
 * frames and problems one by one.
 *
 * Usable from C99 and C++. See docs/api.md for every function and a complete
 * example program.
 */
#ifndef ZOETRIX_H
#define ZOETRIX_H

#include <stddef.h>

#if defined(_WIN32) && defined(ZOETRIX_SHARED)
#if defined(ZOETRIX_BUILDING)
#define ZOETRIX_API __declspec(dllexport)
#else
#define ZOETRIX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define ZOETRIX_API __attribute__((visibility("default")))
#else
#define ZOETRIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZOETRIX_VERSION_MAJOR 1
#define ZOETRIX_VERSION_MINOR 32
#define ZOETRIX_VERSION_PATCH 0
/* 10000 * major + 100 * minor + patch: 13200 for 1.32.0. */
#define ZOETRIX_VERSION_NUMBER \
  (ZOETRIX_VERSION_MAJOR * 10000 + ZOETRIX_VERSION_MINOR * 100 + ZOETRIX_VERSION_PATCH)
#define ZOETRIX_VERSION_STRING "1.32"

/* The version of the library that runs, which may be newer than the header
 * a program was built with. */
ZOETRIX_API unsigned zoetrix_version_number(void);
ZOETRIX_API const char* zoetrix_version_string(void);

/* What a call returns, and what a warning is. The values stay as they are
 * from one version to the next; new kinds are added at the end. */
typedef enum zoetrix_kind {
  ZOETRIX_OK = 0,
  /* Errors about an input: the merge cannot go on. */
  ZOETRIX_ERROR_CANNOT_OPEN_INPUT = 1, /* a read callback failed */
  ZOETRIX_ERROR_NOT_A_GIF = 2,
  ZOETRIX_ERROR_UNEXPECTED_END = 3, /* inside the header, before an image */
  ZOETRIX_ERROR_HOLDS_NO_IMAGE = 4, /* a GIF with no image at all */
  ZOETRIX_ERROR_DATA_CUT_SHORT = 5, /* inside image data */
  ZOETRIX_ERROR_CODE_SIZE_TOO_LARGE = 6,
  ZOETRIX_ERROR_CHAIN_TOO_LONG = 7, /* corrupt LZW data */
  /* Errors about the output. */
  ZOETRIX_ERROR_CANNOT_WRITE = 8, /* the write callback failed */
  /* Errors of the caller. */
  ZOETRIX_ERROR_INVALID_ARGUMENT = 20, /* a NULL merge or data, a value out of range */
  ZOETRIX_ERROR_OUT_OF_MEMORY = 21,
  ZOETRIX_ERROR_MERGE_ENDED = 22,            /* a call after zoetrix_merge_finish or an error */
  ZOETRIX_ERROR_NOTHING_TO_MERGE = 23,       /* finish with no input added */
  ZOETRIX_ERROR_BAD_SELECTION = 24,          /* a frame selection that selects nothing */
  ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE = 25, /* beyond the frames the input has */
  /* with ZOETRIX_SETTING_UNOPTIMIZE: a screen or frame larger than it composes */
  ZOETRIX_ERROR_TOO_LARGE_TO_UNOPTIMIZE = 26,
  /* Warnings: the merge goes on. */
  ZOETRIX_WARNING_TRANSPARENT_WITHOUT_TABLE = 100,
  ZOETRIX_WARNING_TRANSPARENT_INEXACT = 101,
  ZOETRIX_WARNING_CODE_OUT_OF_RANGE = 102,
  ZOETRIX_WARNING_DAMAGED_CODE = 103,
  ZOETRIX_WARNING_DATA_ENDS_BEFORE_END_CODE = 104,
  ZOETRIX_WARNING_DATA_CUT_AFTER_END_CODE = 105,
  ZOETRIX_WARNING_MORE_THAN_ONE_IMAGE = 106,
  ZOETRIX_WARNING_FRAME_OUTSIDE_SCREEN = 107,
  ZOETRIX_WARNING_STRAY_BYTES_SKIPPED = 108,
  ZOETRIX_WARNING_STRAY_BYTES_END_FRAMES = 109,
  /* A picked frame that may need the frame it followed in its input. */
  ZOETRIX_WARNING_REORDERED_FRAME_DEPENDS = 110,
  ZOETRIX_WARNING_DELAY_ROUNDED = 111,  /* by the speed, to whole hundredths */
  ZOETRIX_WARNING_DELAY_TOO_LONG = 112, /* by the speed: 65535 written */
  /* Only from inspection: the input ends after its last block, without its
   * trailer. */
  ZOETRIX_WARNING_ENDS_WITHOUT_TRAILER = 113,
  /* The image data ends before the image's last pixel is drawn. */
  ZOETRIX_WARNING_IMAGE_CUT_SHORT = 114,
  /* Codes after the image's last pixel (decoders leave them out). */
  ZOETRIX_WARNING_PIXELS_PAST_END = 115,
  /* A delay below 2 hundredths, which browsers show as 10, as the options or
   * an exact speed make it. */
  ZOETRIX_WARNING_SMALL_DELAY = 116,
  /* By the speed: a delay that would fall below 2 hundredths, 2 written. */
  ZOETRIX_WARNING_DELAY_RAISED = 117,
  /* with ZOETRIX_SETTING_UNOPTIMIZE: what shows at a frame needs more than
   * 256 colours, so that frame keeps its own image, drawn over the last */
  ZOETRIX_WARNING_TOO_MANY_COLOURS_TO_UNOPTIMIZE = 118
} zoetrix_kind;

/* A short stable name of a kind, as scripts match it: "not-a-gif",
 * "damaged-code", ...; "ok" for ZOETRIX_OK, NULL for a value that is no
 * kind. */
ZOETRIX_API const char* zoetrix_kind_name(int kind);

/* Whether `kind` is an error (not ZOETRIX_OK and not a warning). */
ZOETRIX_API int zoetrix_is_error(int kind);

/* Receives the output as it is produced: `size` bytes at `data`. Returns 0
 * when they were taken, anything else when they could not be (the merge then
 * ends with ZOETRIX_ERROR_CANNOT_WRITE). */
typedef int (*zoetrix_write_fn)(void* context, const unsigned char* data, size_t size);

/* Fills `buffer` with up to `capacity` bytes of an input. Returns how many,
 * 0 at its end, or a negative number when it cannot be read. */
typedef long (*zoetrix_read_fn)(void* context, unsigned char* buffer, size_t capacity);

/* Receives each warning: its kind, its words (one line, ending in a line
 * feed; two for ZOETRIX_WARNING_CODE_OUT_OF_RANGE) and the index of the input
 * it is about (counted from 0 in the order added), or -1. */
typedef void (*zoetrix_warning_fn)(void* context, zoetrix_kind kind, const char* message,
                                   int input);

enum zoetrix_screen {
  ZOETRIX_SCREEN_FIRST = 0, /* the first input's logical screen (default) */
  ZOETRIX_SCREEN_FIT = 1,   /* just large enough for every frame */
  ZOETRIX_SCREEN_SIZE = 2   /* screen_width by screen_height */
};

/* How the whole merge is done; zoetrix_options_init sets the defaults. Its
 * fields and their layout stay as they are in every 1.x version: settings
 * added later are zoetrix_setting values. */
typedef struct zoetrix_options {
  /* 0 loops for ever, 1 to 65535 that many times; -1 (default) writes no loop
   * block: the animation plays once (with all_frames, the first loop count
   * the inputs hold is kept). */
  int loop_count;
  /* Non-zero: every image of every input becomes a frame (default 0: the
   * first image of each). */
  int all_frames;
  /* Non-zero: a frame's colour table equal to the global one is left out. */
  int share_palette;
  int screen;                           /* enum zoetrix_screen */
  unsigned screen_width, screen_height; /* 1 to 65535, with ZOETRIX_SCREEN_SIZE */
  /* Where warnings go; NULL keeps them in the merge (zoetrix_merge_warning). */
  zoetrix_warning_fn on_warning;
  void* warning_context;
} zoetrix_options;

ZOETRIX_API void zoetrix_options_init(zoetrix_options* options);

/* How one input becomes frames; zoetrix_input_options_init sets the
 * defaults, which are the command line's. Its fields and their layout stay
 * as they are in every 1.x version. */
typedef struct zoetrix_input_options {
  /* Hundredths of a second, 0 to 65535; -1 (default): 50, or with
   * all_frames each frame's own. */
  int delay;
  /* 0 to 7; -1 (default): 2, or with all_frames each frame's own. */
  int disposal;
  /* 0xRRGGBB: the colour nearest to it in the table each frame is drawn
   * with is made transparent; -1 (default): the input's own, if any. */
  long transparent_colour;
} zoetrix_input_options;

ZOETRIX_API void zoetrix_input_options_init(zoetrix_input_options* options);

typedef struct zoetrix_merge zoetrix_merge;

/* Makes a new merge in `*merge`, writing to `write` (with `write_context`),
 * or, with `write` NULL, keeping the output for zoetrix_merge_output.
 * `options` may be NULL for the defaults. Returns ZOETRIX_OK;
 * ZOETRIX_ERROR_INVALID_ARGUMENT for an option out of range, with a merge
 * that has ended, whose zoetrix_merge_message names the field and its range
 * (free it as any other); or ZOETRIX_ERROR_OUT_OF_MEMORY, or
 * ZOETRIX_ERROR_INVALID_ARGUMENT when `merge` is NULL, with `*merge` NULL. */
ZOETRIX_API zoetrix_kind zoetrix_merge_open(zoetrix_merge** merge, const zoetrix_options* options,
                                            zoetrix_write_fn write, void* write_context);

/* The same, returning the merge: NULL when out of memory or an option is
 * out of range (zoetrix_merge_open tells the two apart). */
ZOETRIX_API zoetrix_merge* zoetrix_merge_create(const zoetrix_options* options,
                                                zoetrix_write_fn write, void* write_context);

/* Settings of a merge beyond zoetrix_options, made with zoetrix_merge_set
 * before the first input is added. The values stay as they are; new
 * settings are added at the end, and a library older than the setting
 * refuses it with ZOETRIX_ERROR_INVALID_ARGUMENT. */
typedef enum zoetrix_setting {
  /* 1: after the last input, the frames are played again backward, without
   * repeating the last and the first (--bounce); every input is then held
   * until finish. 0 (default): not. */
  ZOETRIX_SETTING_BOUNCE = 1,
  /* Plays the animation this many times as fast (--speed): every delay
   * written becomes delay / speed, rounded to whole hundredths of a second
   * (half up), with a warning for each input whose delays change by
   * rounding; a delay of 2 or more it would bring below 2 is written as 2
   * (see ZOETRIX_SETTING_EXACT_SPEED). 0.001 to 1000, at most six digits
   * after the point count; 1 (default) changes nothing. */
  ZOETRIX_SETTING_SPEED = 2,
  /* 1: the bytes of inputs added from memory are borrowed, not copied, by a
   * merge that holds its inputs until finish: the caller keeps them where
   * they are, unchanged, until zoetrix_merge_finish returns. 0 (default):
   * such a merge keeps a copy, and the caller may reuse its buffer at once. */
  ZOETRIX_SETTING_BORROW_INPUTS = 3,
  /* 1: every delay is what the speed makes it, small ones too (--speed=F,exact):
   * one below 2 hundredths, which browsers show as 10, is written as it is,
   * with ZOETRIX_WARNING_SMALL_DELAY. 0 (default): a delay of 2 or more that
   * the speed would bring below 2 is written as 2, with
   * ZOETRIX_WARNING_DELAY_RAISED. */
  ZOETRIX_SETTING_EXACT_SPEED = 4,
  /* 1: the animation is written in fewer bytes, showing exactly the same
   * pixels at the same times (--optimize): each frame cut to what changed,
   * pixels that stay made transparent where that is shorter, a frame equal
   * to the one before dropped (its delay added to that one's), the image
   * data compressed anew; a frame that would not get smaller keeps its own
   * bytes. Costs a decode and an encode of every frame, in memory of a few
   * screens. See zoetrix_merge_size_before_optimizing. 0 (default): the
   * frames are copied as they are. */
  ZOETRIX_SETTING_OPTIMIZE = 5,
  /* 1: every frame of every input becomes a whole-screen image of what a
   * viewer showed at that moment (--unoptimize), so that frames picked out
   * of order and bounces of optimised animations show exactly those
   * moments; with ZOETRIX_SETTING_OPTIMIZE too, the result is optimised
   * again. A moment that needs more than 256 colours keeps its own image
   * (ZOETRIX_WARNING_TOO_MANY_COLOURS_TO_UNOPTIMIZE); a screen larger than
   * the engine composes ends the merge with
   * ZOETRIX_ERROR_TOO_LARGE_TO_UNOPTIMIZE. 0 (default): frames stay as the
   * inputs hold them. */
  ZOETRIX_SETTING_UNOPTIMIZE = 6
} zoetrix_setting;

/* Makes `setting` (a zoetrix_setting) `value`, before the first input is
 * added. A value out of range, a setting this library does not know, or
 * one made after the first input ends the merge with
 * ZOETRIX_ERROR_INVALID_ARGUMENT. */
ZOETRIX_API zoetrix_kind zoetrix_merge_set(zoetrix_merge* merge, int setting, double value);

/* Adds the GIF of `size` bytes at `data` as the next frames; `name` is how
 * messages call it (NULL: "input N"), `options` may be NULL. The bytes are
 * read during the call, unless the merge looks ahead (ZOETRIX_SCREEN_FIT, or
 * all_frames without a loop count), which keeps a copy until finish (or
 * borrows them: ZOETRIX_SETTING_BORROW_INPUTS). */
ZOETRIX_API zoetrix_kind zoetrix_merge_add_memory(zoetrix_merge* merge, const void* data,
                                                  size_t size, const char* name,
                                                  const zoetrix_input_options* options);

/* The same for a GIF read through `read` (with `context`), as far as the
 * merge needs it (the whole of it when the merge looks ahead). A read
 * function that fails ends the merge with ZOETRIX_ERROR_CANNOT_OPEN_INPUT. */
ZOETRIX_API zoetrix_kind zoetrix_merge_add_reader(zoetrix_merge* merge, zoetrix_read_fn read,
                                                  void* context, const char* name,
                                                  const zoetrix_input_options* options);

/* Ends the animation with its trailer (and, when the merge looks ahead,
 * writes all of it now). */
ZOETRIX_API zoetrix_kind zoetrix_merge_finish(zoetrix_merge* merge);

/* The words of the error that ended the merge (one line, ending in a line
 * feed); "" when none did. Calls after it return ZOETRIX_ERROR_MERGE_ENDED
 * and leave these words as they are. Valid until zoetrix_merge_free. */
ZOETRIX_API const char* zoetrix_merge_message(const zoetrix_merge* merge);

/* The index of the input the error that ended the merge is about, or -1. */
ZOETRIX_API int zoetrix_merge_error_input(const zoetrix_merge* merge);

/* How many bytes the animation written so far would have had without
 * ZOETRIX_SETTING_OPTIMIZE (after zoetrix_merge_finish: the plain merge's
 * size, so that the bytes optimising saved are this less the output's
 * size). Without the setting, the size of the output so far. */
ZOETRIX_API size_t zoetrix_merge_size_before_optimizing(const zoetrix_merge* merge);

/* The output so far (since the last zoetrix_merge_take_output), of a merge
 * made without a write callback. Valid until the next call that adds to it
 * (an add, zoetrix_merge_finish), zoetrix_merge_take_output or
 * zoetrix_merge_free. */
ZOETRIX_API const unsigned char* zoetrix_merge_output(const zoetrix_merge* merge, size_t* size);

/* Hands the output so far over to the caller without a copy: the caller
 * frees it with zoetrix_free, and the merge keeps nothing of it (output
 * made after it is taken by the next call). NULL, with `*size` 0, when
 * there is nothing to take. */
ZOETRIX_API unsigned char* zoetrix_merge_take_output(zoetrix_merge* merge, size_t* size);

/* Frees what zoetrix_merge_take_output gave (NULL is allowed). */
ZOETRIX_API void zoetrix_free(void* memory);

/* The warnings kept by a merge made without a warning callback, each valid
 * until zoetrix_merge_free. */
ZOETRIX_API size_t zoetrix_merge_warning_count(const zoetrix_merge* merge);
ZOETRIX_API const char* zoetrix_merge_warning(const zoetrix_merge* merge, size_t index,
                                              zoetrix_kind* kind, int* input);

ZOETRIX_API void zoetrix_merge_free(zoetrix_merge* merge);

/* Adds frames of the GIF of `size` bytes at `data`, as the command line's
 * FILE#SELECTION adds them: `frames` is the selection after the '#', "3"
 * (frame 3, counted from 0), "3-7", "7-3" (backwards), "3-" (through the
 * last), "-1" (the last; negative numbers count from the end), "0--2"; NULL
 * picks every frame. The frames keep their own graphic control blocks where
 * `options` leaves a field at -1 (as with all_frames), and may come in any
 * order: one that may need the frame before it in its input is warned of
 * (ZOETRIX_WARNING_REORDERED_FRAME_DEPENDS). When the first input added is
 * a selection and no loop count is given, the first loop count the inputs
 * hold is kept, and every input is held until finish. Adding the same bytes
 * again (the same `data` and `size`, still holding what they held) counts
 * as the same input; a buffer reused for another file is another input.
 * Returns
 * ZOETRIX_ERROR_BAD_SELECTION for a selection that selects nothing and
 * ZOETRIX_ERROR_SELECTION_OUT_OF_RANGE for one beyond the input's frames,
 * and the input's own error when it cannot be read as far as its first
 * image. */
ZOETRIX_API zoetrix_kind zoetrix_merge_add_memory_frames(zoetrix_merge* merge, const void* data,
                                                         size_t size, const char* name,
                                                         const zoetrix_input_options* options,
                                                         const char* frames);

/* zoetrix_merge_set with ZOETRIX_SETTING_BOUNCE (any non-zero `bounce` is
 * 1) and with ZOETRIX_SETTING_SPEED. */
ZOETRIX_API zoetrix_kind zoetrix_merge_set_bounce(zoetrix_merge* merge, int bounce);
ZOETRIX_API zoetrix_kind zoetrix_merge_set_speed(zoetrix_merge* merge, double speed);

/* What an input GIF holds, read once without decoding a pixel. */
typedef struct zoetrix_info zoetrix_info;

/* Reads the GIF of `size` bytes at `data` (or through `read`, whose failure
 * is noted as ZOETRIX_ERROR_CANNOT_OPEN_INPUT among the problems); `name` is
 * how the reports call it (NULL: "input"). NULL only when out of memory. */
ZOETRIX_API zoetrix_info* zoetrix_inspect_memory(const void* data, size_t size, const char* name);
ZOETRIX_API zoetrix_info* zoetrix_inspect_reader(zoetrix_read_fn read, void* context,
                                                 const char* name);

/* The report as zoetrix --info=json FILE writes it (a whole JSON document
 * with the one file; the schema is in the manual page), and as zoetrix
 * --info FILE writes it, made when first asked for; the problems' hints name
 * this interface's fields. Valid until zoetrix_info_free. */
ZOETRIX_API const char* zoetrix_info_json(const zoetrix_info* info);
ZOETRIX_API const char* zoetrix_info_text(const zoetrix_info* info);

/* Non-zero when the input is damaged: any problem but a frame that reaches
 * outside the screen. */
ZOETRIX_API int zoetrix_info_damaged(const zoetrix_info* info);

/* One frame of an inspected input. Its fields and their layout stay as they
 * are in every 1.x version; facts added later are zoetrix_frame_field
 * values. */
typedef struct zoetrix_frame_info {
  unsigned long long offset; /* of its image separator in the input */
  unsigned left, top, width, height;
  int delay;               /* hundredths of a second; -1 without a graphic control block */
  int disposal;            /* 0 to 7; -1 without a graphic control block */
  int transparent;         /* the transparent index, or -1 */
  long transparent_colour; /* its colour as 0xRRGGBB, or -1 when its table has no such entry */
  int local_table;         /* entries of its local colour table, 0 when it has none */
  int interlaced;          /* non-zero when interlaced */
  int code_size;           /* the LZW minimum code size; -1 when the input ends before it */
  unsigned long long compressed_bytes; /* code size byte, sub-blocks and terminator */
  int complete; /* non-zero: its codes end with the end code, every one sound */
} zoetrix_frame_info;

ZOETRIX_API size_t zoetrix_info_frame_count(const zoetrix_info* info);

/* Fills `frame` with frame `index`; ZOETRIX_ERROR_INVALID_ARGUMENT when there
 * is no such frame. */
ZOETRIX_API zoetrix_kind zoetrix_info_frame(const zoetrix_info* info, size_t index,
                                            zoetrix_frame_info* frame);

/* How the image data of a frame ends (ZOETRIX_FRAME_DATA_END). */
enum zoetrix_data_end {
  ZOETRIX_DATA_END_CODE = 0,       /* its end code (or a code above the table, taken for it) */
  ZOETRIX_DATA_END_TERMINATOR = 1, /* a zero length byte before the end code */
  ZOETRIX_DATA_END_OF_INPUT = 2,   /* the input ends inside the data */
  ZOETRIX_DATA_END_CORRUPT = 3,    /* codes in a circle: nothing after them can be followed */
  ZOETRIX_DATA_END_NOT_READ = 4    /* a code size above 12: passed over by its framing */
};

/* One fact of a frame, as zoetrix_info_frame_value gives it: the fields of
 * zoetrix_frame_info, and more. The values stay as they are; new fields are
 * added at the end, and a library older than the field refuses it with
 * ZOETRIX_ERROR_INVALID_ARGUMENT. -1 stands for "none" where a fact may be
 * missing. */
typedef enum zoetrix_frame_field {
  ZOETRIX_FRAME_OFFSET = 0, /* the fields of zoetrix_frame_info, as there */
  ZOETRIX_FRAME_LEFT = 1,
  ZOETRIX_FRAME_TOP = 2,
  ZOETRIX_FRAME_WIDTH = 3,
  ZOETRIX_FRAME_HEIGHT = 4,
  ZOETRIX_FRAME_DELAY = 5,
  ZOETRIX_FRAME_DISPOSAL = 6,
  ZOETRIX_FRAME_TRANSPARENT = 7,
  ZOETRIX_FRAME_TRANSPARENT_COLOUR = 8,
  ZOETRIX_FRAME_LOCAL_TABLE = 9,
  ZOETRIX_FRAME_INTERLACED = 10,
  ZOETRIX_FRAME_CODE_SIZE = 11,
  ZOETRIX_FRAME_COMPRESSED_BYTES = 12,
  ZOETRIX_FRAME_COMPLETE = 13,
  ZOETRIX_FRAME_DATA_END = 14,                /* enum zoetrix_data_end */
  ZOETRIX_FRAME_DATA_END_AT = 15,             /* where the reading of its data stopped */
  ZOETRIX_FRAME_BYTES_AFTER_END_CODE = 16,    /* data bytes after the end code */
  ZOETRIX_FRAME_BYTES_AFTER_END_CODE_AT = 17, /* where they begin, or -1 */
  ZOETRIX_FRAME_CUT_AFTER_END_CODE = 18,      /* 1: the data ends after the end code, unclosed */
  ZOETRIX_FRAME_CODE_BEYOND_TABLE_AT = 19,    /* the last byte of a code above the table, or -1 */
  ZOETRIX_FRAME_DAMAGED_CODE_AT = 20,         /* the last byte of a code naming no entry, or -1 */
  /* The pixels its codes draw; -1 when they were not followed to their end
   * or one names no entry yet. */
  ZOETRIX_FRAME_PIXELS = 21,
  /* Where its data ends (the last byte of its end code or terminator) when
   * that is before the image's last pixel, or -1. */
  ZOETRIX_FRAME_CUT_SHORT_AT = 22,
  /* The last byte of the code that draws past the image's last pixel, or -1. */
  ZOETRIX_FRAME_PAST_LAST_PIXEL_AT = 23
} zoetrix_frame_field;

/* Sets `*value` to `field` (a zoetrix_frame_field) of frame `index`; ZOETRIX_ERROR_INVALID_ARGUMENT
 * when there is no such frame or field. */
ZOETRIX_API zoetrix_kind zoetrix_info_frame_value(const zoetrix_info* info, size_t index, int field,
                                                  long long* value);

/* The problems found, in the order they were found: their words (one line
 * ending in a line feed, as the merge would say them), kind, and the frame
 * they are about (-1 for the input as a whole). */
ZOETRIX_API size_t zoetrix_info_problem_count(const zoetrix_info* info);
ZOETRIX_API const char* zoetrix_info_problem(const zoetrix_info* info, size_t index,
                                             zoetrix_kind* kind, long* frame);

ZOETRIX_API void zoetrix_info_free(zoetrix_info* info);

#ifdef __cplusplus
}
#endif

#endif /* ZOETRIX_H */
