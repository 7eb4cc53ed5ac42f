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

/** An input: a GIF's bytes, or its bytes with a name and options. */
export type Input = GifData | (InputOptions & { data: GifData; name?: string });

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
  /** Called after each input is merged. */
  onProgress?: (done: number, total: number) => void;
}

/** A warning: the merge went on. */
export interface Warning {
  /** Its kind, as the C interface names it: "frame-outside-screen", "damaged-code", ... */
  kind: string;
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
}

/** A merge that failed. */
export declare class ZoetrixError extends Error {
  /** What went wrong: "not-a-gif", "data-cut-short", "invalid-argument", ... */
  readonly kind: string;
  /** The index of the input it is about, or -1. */
  readonly input: number;
}

/** Merges the inputs into one animated GIF; rejects with a ZoetrixError. */
export declare function merge(inputs: Input[], options?: MergeOptions): Promise<MergeResult>;

export interface LoadOptions {
  /** Pick the build: true SIMD128, false portable (default: SIMD where the engine has it). */
  simd?: boolean;
  /** The module itself, so that nothing embedded is loaded. */
  wasm?: BufferSource | WebAssembly.Module;
}

/** A loaded module: its own merge, and which build it is. */
export interface Zoetrix {
  merge(inputs: Input[], options?: MergeOptions): Promise<MergeResult>;
  readonly simd: boolean;
  readonly version: string;
  /** The bytes of WebAssembly memory the module holds now. */
  memoryBytes(): number;
}

/** Loads a module of its own (merge() loads one the first time it is called). */
export declare function load(options?: LoadOptions): Promise<Zoetrix>;
