// Types of the ES module that loads zoetrix's WebAssembly module (zoetrix.mjs).

/** Whether this engine runs WebAssembly SIMD128 (and so the faster build). */
export function simdSupported(): boolean;

export interface LoadOptions {
  /** The build to load: SIMD128 or portable (default: SIMD where the engine has it). */
  simd?: boolean;
  /** The module itself, its bytes or compiled, instead of the embedded one. */
  wasm?: BufferSource | WebAssembly.Module;
}

export interface MergeOptions {
  /** Delay after each frame, in hundredths of a second, 0 to 65535 (default 50). */
  delay?: number;
  /** Loop count, 0 (forever) to 65535; negative or left out: no loop block. */
  loop?: number;
}

export interface MergeResult {
  /** 0 when the animation is complete; otherwise what was written before the stop. */
  status: number;
  /** The animated GIF. */
  gif: Uint8Array;
  /** Warnings, and the message that stopped the merge, one per line. */
  messages: string;
}

export interface Zoetrix {
  /** Whether the module loaded is the SIMD128 build. */
  readonly simd: boolean;
  /** Merges GIF files held in memory, the first image of each one frame. */
  merge(gifs: readonly Uint8Array[], options?: MergeOptions): MergeResult;
}

export function load(options?: LoadOptions): Promise<Zoetrix>;
