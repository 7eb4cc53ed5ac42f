/** GIF files into one animated GIF89a, every frame copied byte for byte. */

/** The package's version, which is the zoetrix program's. */
export declare const version: string;

/** A transparent colour: 0xRRGGBB, "#rrggbb", "r,g,b" or [r, g, b]. */
export type Colour = number | string | [number, number, number];

/** What one input's frames are made with; unset fields take the merge's. */
export interface InputOptions {
  /** Hundredths of a second, 0 to 65535 (default 50; with allFrames each frame's own). */
  delay?: number;
  /** 0 to 7: 0 nothing said, 1 leave the frame, 2 restore the background, 3 restore what was before (default 2; with allFrames each frame's own). */
  disposal?: number;
  /** The colour made transparent, matched to the nearest in each frame's table (default: the input's own, if any). */
  transparent?: Colour;
}

/** A GIF's bytes. */
export type GifData = Uint8Array | ArrayBuffer | ArrayBufferView | Blob;

/** An input: a GIF's bytes, or its bytes with a name, options and the frames picked. */
export type Input =
  | GifData
  | (InputOptions & {
      data: GifData;
      name?: string;
      /** Frames picked, in the program's FILE#SELECTION notation: 3 or "3" (counted from 0), "3-7", "7-3" (backwards), "3-" (through the last), "-1" (the last). The same data object named again is the same input, as a file named twice is to the program. */
      frames?: number | string;
    });

/** How the whole merge is done; delay, disposal and transparent are every input's default. */
export interface MergeOptions extends InputOptions {
  /** Loop count: 0 loops for ever, 1 to 65535 times; unset: no loop block (with allFrames, the first loop count the inputs hold). */
  loop?: number;
  /** Every image of every input becomes a frame (default: the first image of each). */
  allFrames?: boolean;
  /** "first" (default): the first input's screen; "fit": just large enough for every frame; a size. */
  screen?: 'first' | 'fit' | `${number}x${number}` | { width: number; height: number };
  /** Leave out a frame's colour table that equals the global one. */
  sharePalette?: boolean;
  /** After the last frame, play the frames again backward without repeating the ends. */
  bounce?: boolean;
  /** Play speed times as fast, 0.001 to 1000: every delay is divided by it and rounded to hundredths, with a warning where rounding changes one; a delay it would bring below 2 hundredths (browsers show 0 and 1 as 10) becomes 2, with a warning, unless exactSpeed. */
  speed?: number;
  /** Keep every delay the speed makes, small ones too: one below 2 hundredths is written as it is, with a warning (default false). */
  exactSpeed?: boolean;
  /** Write the same animation in fewer bytes: the same pixels at the same times, each frame cut to what changed, pixels that stay made transparent where that is shorter, a frame equal to the one before dropped (its delay added to that one's), the data compressed anew; a frame that would not get smaller keeps its bytes (default false). `bytesSaved` in the result says what it saved. */
  optimize?: boolean;
  /** Make every frame a whole-screen image of what a viewer showed at that moment, so that frames picked out of order and bounces of optimised animations show exactly those moments; with `optimize` too, the result is optimised again (default false). */
  unoptimize?: boolean;
  /** Called after each input is merged. */
  onProgress?: (done: number, total: number) => void;
}

/** What a warning is about, as the C interface names it. */
export type WarningKind =
  | 'transparent-without-table'
  | 'transparent-inexact'
  | 'code-out-of-range'
  | 'damaged-code'
  | 'data-ends-before-end-code'
  | 'data-cut-after-end-code'
  | 'more-than-one-image'
  | 'frame-outside-screen'
  | 'stray-bytes-skipped'
  | 'stray-bytes-end-frames'
  | 'reordered-frame-depends'
  | 'delay-rounded'
  | 'delay-too-long'
  | 'ends-without-trailer'
  /** Image data that ends before the image's last pixel: decoders show it cut short. */
  | 'image-cut-short'
  /** Codes that draw past the image's last pixel: decoders leave them out. */
  | 'pixels-past-end'
  /** A delay of 0 or 1 hundredth (browsers show it as 10), from the delay option or an exact speed. */
  | 'small-delay'
  /** A delay the speed would bring below 2 hundredths, written as 2. */
  | 'delay-raised'
  /** With `unoptimize`: a moment that needs more than 256 colours keeps the frame's own image. */
  | 'too-many-colours-to-unoptimize';

/** What stops a merge or is wrong in a file, as the C interface names it. */
export type ErrorKind =
  | 'not-a-gif'
  | 'unexpected-end'
  | 'holds-no-image'
  | 'data-cut-short'
  | 'code-size-too-large'
  | 'chain-too-long'
  | 'invalid-argument'
  | 'out-of-memory'
  | 'nothing-to-merge'
  | 'bad-selection'
  | 'selection-out-of-range'
  /** With `unoptimize`: a screen or frame larger than 16,777,216 pixels. */
  | 'too-large-to-unoptimize';

/** A warning: the merge went on. */
export interface Warning {
  /** Its kind, as the C interface names it: "frame-outside-screen", "damaged-code", ... */
  kind: WarningKind;
  /** Its words, as the zoetrix program prints them. */
  message: string;
  /** The index of the input it is about, or -1. */
  input: number;
}

export interface MergeResult {
  /** The animation. */
  gif: Uint8Array;
  /** The warnings' words, in order. */
  warnings: string[];
  /** The same warnings with their kinds and inputs. */
  details: Warning[];
  /** The bytes `optimize` saved: the plain merge's size less `gif.length` (0 without it). */
  bytesSaved: number;
}

/** A merge that failed. Errors from `import` and from `require()` of the
 * package pass `instanceof` of either's ZoetrixError. */
export declare class ZoetrixError extends Error {
  constructor(kind: string, message: string, input?: number);
  /** What went wrong: "not-a-gif", "data-cut-short", "invalid-argument", ... */
  readonly kind: string;
  /** The index of the input it is about, or -1. */
  readonly input: number;
}

/** Merges the inputs into one animated GIF; rejects with a ZoetrixError. */
export declare function merge(inputs: Input[], options?: MergeOptions): Promise<MergeResult>;

/** One frame as `zoetrix --info=json` describes it; null where the frame has no such field. */
export interface FrameInfo {
  index: number;
  /** Where its image separator is in the file. */
  offset: number;
  left: number;
  top: number;
  width: number;
  height: number;
  has_control: boolean;
  delay: number | null;
  disposal: number | null;
  transparent_index: number | null;
  /** "#rrggbb", or null. */
  transparent_colour: string | null;
  /** Entries of its own colour table, 0 for none. */
  local_table: number;
  interlaced: boolean;
  code_size: number | null;
  compressed_bytes: number;
  /** How its image data ends: "end-code", "terminator", "end-of-input", "corrupt" or "not-read". */
  data_end: string;
  data_end_at: number | null;
  complete: boolean;
  bytes_after_end_code: number;
  bytes_after_end_code_at: number | null;
  cut_after_end_code: boolean;
  code_beyond_table_at: number | null;
  damaged_code_at: number | null;
  /** The pixels its codes draw; null when they were not followed to their end or one names no entry yet. */
  pixels: number | null;
  /** Where its data ends (the last byte of its end code or terminator) when that is before its width × height pixels are drawn. */
  cut_short_at: number | null;
  /** The last byte of the code that draws the first pixel past its last. */
  past_last_pixel_at: number | null;
}

/** A problem found in a file. */
export interface Problem {
  /** As the C interface names it: "damaged-code", "data-cut-short", "ends-without-trailer", ...; a file that holds no byte is "empty-input". */
  kind: ErrorKind | WarningKind | 'empty-input';
  /** The frame it is about, or null for the file as a whole. */
  frame: number | null;
  /** False only for "frame-outside-screen", "data-ends-before-end-code" and "pixels-past-end", which decoders show whole. */
  damage: boolean;
  /** The words the merge gives. */
  message: string;
}

/** A comment block: where it is, its size, the frame it stands before, and its first 4096 bytes as text. */
export interface CommentInfo {
  offset: number;
  bytes: number;
  before_frame: number;
  text: string;
}

/** A loop block (an application block "NETSCAPE2.0" or "ANIMEXTS1.0" with a loop count). */
export interface LoopBlockInfo {
  offset: number;
  before_frame: number;
  /** 0 for ever, else the count. */
  loop_count: number;
  /** True for the last, the one browsers obey. */
  obeyed: boolean;
}

/** Another extension block (not a graphic control block). */
export interface ExtensionInfo {
  offset: number;
  bytes: number;
  before_frame: number;
  label: number;
  kind: 'application' | 'plain-text' | 'unknown';
  /** An application block's identifier and authentication code ("NETSCAPE2.0"), else null. */
  identifier: string | null;
}

/** What a GIF holds, as `zoetrix --info=json` says it of one file. */
export interface GifInfo {
  name: string;
  size: number;
  /** True when any problem is damage (see Problem.damage). */
  damaged: boolean;
  version: string | null;
  screen: { width: number; height: number; global_table: number; background: number; aspect: number } | null;
  /** The loop count browsers obey (the last loop block's): 0 for ever, a count, or null when the file plays once. */
  loop_count: number | null;
  /** Every loop block, in order; the one browsers obey is the last. */
  loop_blocks: LoopBlockInfo[];
  comments: CommentInfo[];
  extensions: ExtensionInfo[];
  frames: FrameInfo[];
  trailer: boolean;
  bytes_after_trailer: number;
  problems: Problem[];
}

/** Says what a GIF holds without decoding a pixel. `options.name` is what the report calls it (default: a File's name, else "input"). */
export declare function inspect(input: GifData, options?: { name?: string }): Promise<GifInfo>;

export interface LoadOptions {
  /** Pick the build: true SIMD128, false portable (default: SIMD where the engine has it). */
  simd?: boolean;
  /** The module itself, so that nothing embedded is loaded. */
  wasm?: BufferSource | WebAssembly.Module;
  /** Bytes of WebAssembly memory an instance keeps between calls (default 256 MiB): after a call that left it more, the next call gets a fresh instance and the memory goes back to the engine. 0: a fresh instance for every call. */
  keepMemory?: number;
}

/** A loaded module: its own merge, and which build it is. */
export interface Zoetrix {
  merge(inputs: Input[], options?: MergeOptions): Promise<MergeResult>;
  inspect(input: GifData, options?: { name?: string }): Promise<GifInfo>;
  readonly simd: boolean;
  readonly version: string;
  /** The bytes of WebAssembly memory the module holds now (0 after a call that let its instance go). */
  memoryBytes(): number;
}

/** Loads a module of its own (merge() loads one the first time it is called). */
export declare function load(options?: LoadOptions): Promise<Zoetrix>;
