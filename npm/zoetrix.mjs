// zoetrix for JavaScript: GIF files into one animated GIF89a, every frame's
// compressed data copied byte for byte, never decoded. It runs the same merge
// as the zoetrix program, built to WebAssembly and embedded here, so it needs
// no network and no native code: Node 18 and later, browsers, Web Workers.

import { instantiate } from './loader.mjs';

export const version = '@ZOETRIX_VERSION@';

const SCREEN = { first: 0, fit: 1, size: 2 };

/** A merge that failed: `kind` names what went wrong, `input` is the index of
 * the input it is about (-1 when none), and the message is the one the
 * zoetrix program prints. */
export class ZoetrixError extends Error {
  constructor(kind, message, input = -1) {
    super(message.replace(/\n$/, ''));
    this.name = 'ZoetrixError';
    this.kind = kind;
    this.input = input;
  }
}

function invalid(message, input = -1) {
  return new ZoetrixError('invalid-argument', message, input);
}

// An integer option within [low, high], or `fallback` when it is not given.
function integer(value, low, high, what, fallback, input) {
  if (value === undefined || value === null) return fallback;
  if (!Number.isInteger(value) || value < low || value > high) {
    throw invalid(`${what} must be a whole number from ${low} to ${high}, not ${value}`, input);
  }
  return value;
}

// A transparent colour: 0xRRGGBB, '#rrggbb', 'r,g,b' or [r, g, b].
function colour(value, input) {
  if (value === undefined || value === null) return -1;
  let parts = null;
  if (typeof value === 'number') return integer(value, 0, 0xffffff, 'transparent', -1, input);
  if (Array.isArray(value)) parts = value;
  else if (typeof value === 'string' && /^#[0-9a-f]{6}$/i.test(value)) {
    return Number.parseInt(value.slice(1), 16);
  } else if (typeof value === 'string') parts = value.split(',').map((p) => Number(p.trim()));
  if (!parts || parts.length !== 3 || !parts.every((p) => Number.isInteger(p) && p >= 0 && p <= 255)) {
    throw invalid(`transparent must be 0xRRGGBB, "#rrggbb", "r,g,b" or [r, g, b], not ${value}`, input);
  }
  return (parts[0] << 16) | (parts[1] << 8) | parts[2];
}

function screenOf(screen) {
  if (screen === undefined || screen === 'first') return [SCREEN.first, 0, 0];
  if (screen === 'fit') return [SCREEN.fit, 0, 0];
  const size = typeof screen === 'string' ? /^(\d+)x(\d+)$/.exec(screen) : null;
  const width = size ? Number(size[1]) : screen?.width;
  const height = size ? Number(size[2]) : screen?.height;
  return [
    SCREEN.size,
    integer(width, 1, 65535, 'screen width', undefined),
    integer(height, 1, 65535, 'screen height', undefined),
  ];
}

// The frames picked from an input, as the program's FILE#SELECTION: "3",
// "3-7", "7-3", "3-", "-1", or a frame's number; undefined for none.
function selectionOf(frames, input) {
  if (frames === undefined || frames === null) return null;
  if (Number.isInteger(frames)) return String(frames);
  if (typeof frames === 'string' && frames !== '') return frames;
  throw invalid(`frames must be a frame's number or a selection such as "3-7", not ${frames}`, input);
}

// The speed factor: a positive number, 1 for none.
function speedOf(speed) {
  if (speed === undefined || speed === null) return 1;
  if (typeof speed !== 'number' || !(speed >= 0.001 && speed <= 1000)) {
    throw invalid(`speed must be a number from 0.001 to 1000, not ${speed}`);
  }
  return speed;
}

async function bytesOf(data, input) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data && typeof data.arrayBuffer === 'function') return new Uint8Array(await data.arrayBuffer());
  throw invalid('an input must be a Uint8Array, an ArrayBuffer, a Blob or a File', input);
}

// One input: its bytes, name and options (its own over the merge's).
async function inputOf(item, index, defaults) {
  const wrapped =
    item !== null && typeof item === 'object' && 'data' in item && !ArrayBuffer.isView(item);
  const data = wrapped ? item.data : item;
  const own = wrapped ? item : {};
  const name = own.name ?? (typeof data?.name === 'string' ? data.name : `input ${index + 1}`);
  return {
    data,
    bytes: await bytesOf(data, index),
    name,
    frames: selectionOf(own.frames, index),
    delay: integer(own.delay ?? defaults.delay, 0, 65535, 'delay', -1, index),
    disposal: integer(own.disposal ?? defaults.disposal, 0, 7, 'disposal', -1, index),
    transparent: colour(own.transparent ?? defaults.transparent, index),
  };
}

/** Loads the WebAssembly module and returns its functions. `options.simd`
 * picks the build (default: SIMD where the engine has it); `options.wasm`
 * hands over the module's bytes or a compiled WebAssembly.Module. */
export async function load(options = {}) {
  const wasm = await instantiate(options);
  const heap = () => new Uint8Array(wasm.memory.buffer);
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const text = (at) => {
    const memory = heap();
    return decoder.decode(memory.subarray(at, memory.indexOf(0, at)));
  };
  const copyIn = (bytes) => {
    const at = wasm.malloc(Math.max(bytes.length, 1)) >>> 0;
    if (at === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
    heap().set(bytes, at);
    return at;
  };
  const kindName = (kind) => text(wasm.zoetrix_kind_name(kind) >>> 0);

  function warningsOf(merge) {
    const details = [];
    for (let i = 0, n = wasm.zoetrix_merge_warning_count(merge) >>> 0; i < n; ++i) {
      details.push({
        kind: kindName(wasm.zoetrix_js_warning_kind(merge, i)),
        message: text(wasm.zoetrix_js_warning(merge, i) >>> 0).replace(/\n$/, ''),
        input: wasm.zoetrix_js_warning_input(merge, i),
      });
    }
    return details;
  }

  // Each input's bytes in the module's memory, copied once for each data
  // object and freed after the last input that names it: the same object
  // named again (with another selection, say) is the same input to the
  // merge, as the same file is to the program.
  // A merge that holds its inputs until it finishes tells them apart by
  // where their bytes are, so none is freed before the end: another input's
  // bytes could take its place.
  class Copies {
    constructor(inputs, held) {
      this.at = new Map();
      this.last = new Map(held ? [] : inputs.map((input, index) => [input.data, index]));
    }

    of(input) {
      if (!this.at.has(input.data)) this.at.set(input.data, copyIn(input.bytes));
      return this.at.get(input.data);
    }

    done(input, index) {
      if (this.last.get(input.data) === index) this.release(input.data);
    }

    release(data) {
      const at = this.at.get(data);
      if (at !== undefined) wasm.free(at);
      this.at.delete(data);
    }

    releaseAll() {
      for (const data of [...this.at.keys()]) this.release(data);
    }
  }

  function add(merge, input, at) {
    const name = copyIn(encoder.encode(`${input.name}\0`));
    const frames = input.frames === null ? 0 : copyIn(encoder.encode(`${input.frames}\0`));
    try {
      return wasm.zoetrix_js_add(merge, at, input.bytes.length, name, input.delay,
        input.disposal, input.transparent, frames);
    } finally {
      wasm.free(name);
      if (frames !== 0) wasm.free(frames);
    }
  }

  function failure(merge, kind) {
    return new ZoetrixError(kindName(kind), text(wasm.zoetrix_merge_message(merge) >>> 0),
      wasm.zoetrix_merge_error_input(merge));
  }

  function create(options) {
    const [screen, width, height] = screenOf(options.screen);
    const speed = speedOf(options.speed);
    const merge = wasm.zoetrix_js_create(integer(options.loop, 0, 65535, 'loop', -1),
      options.allFrames ? 1 : 0, options.sharePalette ? 1 : 0, screen, width, height) >>> 0;
    if (merge === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
    let kind = wasm.zoetrix_merge_set_bounce(merge, options.bounce ? 1 : 0);
    if (kind === 0) kind = wasm.zoetrix_merge_set_speed(merge, speed);
    if (kind !== 0) {
      const error = failure(merge, kind);
      wasm.zoetrix_merge_free(merge);
      throw error;
    }
    return merge;
  }

  // The merge itself, on inputs already read: synchronous, so that nothing
  // else runs in this module meanwhile.
  function run(inputs, options) {
    const merge = create(options);
    const held =
      options.bounce || options.screen === 'fit' || (options.allFrames && options.loop == null) ||
      inputs.some((input) => input.frames !== null);
    const copies = new Copies(inputs, held);
    try {
      let kind = 0;
      for (let i = 0; i < inputs.length && kind === 0; ++i) {
        kind = add(merge, inputs[i], copies.of(inputs[i]));
        copies.done(inputs[i], i);
        options.onProgress?.(i + 1, inputs.length);
      }
      if (kind === 0) kind = wasm.zoetrix_merge_finish(merge);
      if (kind !== 0) throw failure(merge, kind);
      const at = wasm.zoetrix_js_output(merge) >>> 0;
      const gif = heap().slice(at, at + (wasm.zoetrix_js_output_size(merge) >>> 0));
      const details = warningsOf(merge);
      return { gif, warnings: details.map((d) => d.message), details };
    } finally {
      wasm.zoetrix_merge_free(merge);
      copies.releaseAll();
    }
  }

  // What one GIF holds, as the program's --info=json says it of one file.
  function describe(bytes, name) {
    const data = copyIn(bytes);
    const shown = copyIn(encoder.encode(`${name}\0`));
    let info = 0;
    try {
      info = wasm.zoetrix_inspect_memory(data, bytes.length, shown) >>> 0;
      if (info === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
      return JSON.parse(text(wasm.zoetrix_info_json(info) >>> 0)).files[0];
    } finally {
      if (info !== 0) wasm.zoetrix_info_free(info);
      wasm.free(data);
      wasm.free(shown);
    }
  }

  /** Says what `input` holds (see the package's README). */
  async function inspect(input, options = {}) {
    const name = options.name ?? (typeof input?.name === 'string' ? input.name : 'input');
    return describe(await bytesOf(input), name);
  }

  /** Merges `inputs` into one animation (see the package's README). */
  async function merge(inputs, options = {}) {
    if (!Array.isArray(inputs)) throw invalid('inputs must be an array');
    const read = [];
    for (let i = 0; i < inputs.length; ++i) read.push(await inputOf(inputs[i], i, options));
    return run(read, options);
  }

  return {
    merge,
    inspect,
    simd: wasm.zoetrix_js_simd() === 1,
    version: text(wasm.zoetrix_version_string() >>> 0),
    memoryBytes: () => wasm.memory.buffer.byteLength,
  };
}

let loaded = null;

/** Merges `inputs` (Uint8Array, ArrayBuffer, Blob or File, or objects
 * `{ data, name, delay, disposal, transparent }`) into one animated GIF;
 * resolves to `{ gif, warnings, details }`, rejects with a ZoetrixError. The
 * module is loaded on the first call. */
export async function merge(inputs, options = {}) {
  loaded ??= load();
  return (await loaded).merge(inputs, options);
}

/** Says what a GIF (Uint8Array, ArrayBuffer, Blob or File) holds, without
 * decoding a pixel: resolves to the object `zoetrix --info=json` gives for
 * one file (its screen, loop count, comments, extensions, every frame, and
 * every problem found). `options.name` is what the report calls it. */
export async function inspect(input, options = {}) {
  loaded ??= load();
  return (await loaded).inspect(input, options);
}
