// zoetrix for JavaScript: GIF files into one animated GIF89a, every frame's
// compressed data copied byte for byte, never decoded. It runs the same merge
// as the zoetrix program, built to WebAssembly and embedded here, so it needs
// no network and no native code: Node 18 and later, browsers, Web Workers.
// zoetrix.cjs is the entry for require(), which comes here on its first call.

import { compile, instantiate } from './loader.mjs';

export const version = '@ZOETRIX_VERSION@';

const SCREEN = { first: 0, fit: 1, size: 2 };

// Whose terms the hints in messages use: the package's options; the page's
// controls, which the merge page asks for (load({ wording: 'page' })); or
// the program's options, which the package's tests compare with.
const WORDING = { package: 0, page: 1, 'command-line': 2 };

// The settings made with zoetrix_merge_set (zoetrix.h's zoetrix_setting):
// the option that gives each, and how its value is read. A setting the C
// interface gains comes here as a row.
const BOUNCE = 1;
const SETTINGS = [
  { option: 'bounce', setting: BOUNCE, read: (value) => (flag(value, 'bounce') ? 1 : 0) },
  { option: 'speed', setting: 2, read: (value) => speedOf(value) },
  { option: 'exactSpeed', setting: 4, read: (value) => (flag(value, 'exactSpeed') ? 1 : 0) },
  { option: 'optimize', setting: 5, read: (value) => (flag(value, 'optimize') ? 1 : 0) },
  { option: 'unoptimize', setting: 6, read: (value) => (flag(value, 'unoptimize') ? 1 : 0) },
];
const BORROW_INPUTS = 3;

// The facts of a frame the module hands over, in the order of zoetrix.h's
// zoetrix_frame_field; -1 stands for none.
const FRAME_FIELDS = 24;
const DATA_ENDS = ['end-code', 'terminator', 'end-of-input', 'corrupt', 'not-read'];
const FRAMES_AT_ONCE = 4096;

// Memory an instance keeps for the next call; above it, the next call gets
// a fresh instance and the memory goes back to the engine.
const KEEP_MEMORY = 256 * 1024 * 1024;

// Marks the package's errors, so that one thrown by the ES module passes
// `instanceof ZoetrixError` of the CommonJS entry too.
const BRAND = Symbol.for('zoetrix.ZoetrixError');

/** A merge that failed: `kind` names what went wrong, `input` is the index of
 * the input it is about (-1 when none), and the message is the one the
 * zoetrix program prints, its hints in the package's terms. */
export class ZoetrixError extends Error {
  constructor(kind, message, input = -1) {
    super(message.replace(/\n$/, ''));
    this.name = 'ZoetrixError';
    this.kind = kind;
    this.input = input;
  }

  static [Symbol.hasInstance](value) {
    return value?.[BRAND] === true;
  }
}
Object.defineProperty(ZoetrixError.prototype, BRAND, { value: true });

// A value as a message shows it.
function shown(value) {
  if (typeof value === 'string') return JSON.stringify(value);
  if (typeof value === 'function') return 'a function';
  if (value !== null && typeof value === 'object') {
    try {
      return JSON.stringify(value) ?? String(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

function invalid(message, input = -1) {
  return new ZoetrixError('invalid-argument', message, input);
}

// The options object a function was given: {} when none, else an object.
function optionsOf(options, what) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') {
    throw invalid(`${what}'s options must be an object, not ${shown(options)}`);
  }
  return options;
}

// An integer option within [low, high], or `fallback` when it is not given.
function integer(value, low, high, what, fallback, input) {
  if (value === undefined || value === null) return fallback;
  if (!Number.isInteger(value) || value < low || value > high) {
    throw invalid(`${what} must be a whole number from ${low} to ${high}, not ${shown(value)}`, input);
  }
  return value;
}

function flag(value, what) {
  if (value === undefined || value === null) return false;
  if (typeof value !== 'boolean') throw invalid(`${what} must be true or false, not ${shown(value)}`);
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
    throw invalid(`transparent must be 0xRRGGBB, "#rrggbb", "r,g,b" or [r, g, b], not ${shown(value)}`, input);
  }
  return (parts[0] << 16) | (parts[1] << 8) | parts[2];
}

// The screen: 'first', 'fit', 'WxH' or { width, height }.
function screenOf(screen) {
  if (screen === undefined || screen === null || screen === 'first') return [SCREEN.first, 0, 0];
  if (screen === 'fit') return [SCREEN.fit, 0, 0];
  const size = typeof screen === 'string' ? /^(\d+)x(\d+)$/.exec(screen) : null;
  if (!size && (typeof screen !== 'object' || Array.isArray(screen))) {
    throw invalid(`screen must be "first", "fit", "WxH" (such as "640x480") or { width, height }, not ${shown(screen)}`);
  }
  const width = size ? Number(size[1]) : screen.width;
  const height = size ? Number(size[2]) : screen.height;
  return [
    SCREEN.size,
    integer(width ?? NaN, 1, 65535, 'screen width', undefined),
    integer(height ?? NaN, 1, 65535, 'screen height', undefined),
  ];
}

// The frames picked from an input, as the program's FILE#SELECTION: "3",
// "3-7", "7-3", "3-", "-1", or a frame's number; null for none.
function selectionOf(frames, input) {
  if (frames === undefined || frames === null) return null;
  if (Number.isInteger(frames)) return String(frames);
  if (typeof frames === 'string' && frames !== '') return frames;
  throw invalid(`frames must be a frame's number or a selection such as "3-7", not ${shown(frames)}`, input);
}

// The speed factor: a positive number, 1 for none.
function speedOf(speed) {
  if (speed === undefined || speed === null) return 1;
  if (typeof speed !== 'number' || !(speed >= 0.001 && speed <= 1000)) {
    throw invalid(`speed must be a number from 0.001 to 1000, not ${shown(speed)}`);
  }
  return speed;
}

function progressOf(onProgress) {
  if (onProgress === undefined || onProgress === null) return null;
  if (typeof onProgress !== 'function') {
    throw invalid(`onProgress must be a function, not ${shown(onProgress)}`);
  }
  return onProgress;
}

// A view of bytes whose buffer may have been transferred away (detached),
// which then holds nothing and cannot be read.
function readable(buffer, what, input) {
  try {
    new Uint8Array(buffer, 0, 0);
  } catch {
    throw invalid(`${what} is a detached ArrayBuffer: its bytes were transferred away`, input);
  }
}

async function bytesOf(data, what, input) {
  if (data instanceof ArrayBuffer) {
    readable(data, what, input);
    return new Uint8Array(data);
  }
  if (ArrayBuffer.isView(data)) {
    readable(data.buffer, what, input);
    return data instanceof Uint8Array ? data : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  if (data && typeof data.arrayBuffer === 'function') return new Uint8Array(await data.arrayBuffer());
  throw invalid(`${what} must be a Uint8Array, an ArrayBuffer, a Blob or a File, not ${shown(data)}`, input);
}

// One input: its bytes, name and options (its own over the merge's).
async function inputOf(item, index, defaults) {
  const wrapped =
    item !== null && typeof item === 'object' && 'data' in item && !ArrayBuffer.isView(item);
  const data = wrapped ? item.data : item;
  const own = wrapped ? item : {};
  const name = own.name ?? (typeof data?.name === 'string' ? data.name : `input ${index + 1}`);
  if (typeof name !== 'string') throw invalid(`name must be a string, not ${shown(name)}`, index);
  return {
    data,
    bytes: await bytesOf(data, `input ${index + 1}`, index),
    name,
    frames: selectionOf(own.frames, index),
    delay: integer(own.delay ?? defaults.delay, 0, 65535, 'delay', -1, index),
    disposal: integer(own.disposal ?? defaults.disposal, 0, 7, 'disposal', -1, index),
    transparent: colour(own.transparent ?? defaults.transparent, index),
  };
}

// What the merge's options ask of the module, checked before anything is
// read.
function settingsOf(options) {
  const [screen, width, height] = screenOf(options.screen);
  return {
    loop: integer(options.loop, 0, 65535, 'loop', -1),
    allFrames: flag(options.allFrames, 'allFrames'),
    sharePalette: flag(options.sharePalette, 'sharePalette'),
    screen,
    width,
    height,
    settings: SETTINGS.map(({ option, setting, read }) => [setting, read(options[option])]),
    onProgress: progressOf(options.onProgress),
    // Whether the merge holds every input until it finishes.
    held:
      options.bounce === true || screen === SCREEN.fit || (options.allFrames === true && options.loop == null),
  };
}

// One instance of the module and what is called on it. Everything here is
// synchronous, so that nothing else runs in the instance meanwhile.
class Engine {
  constructor(wasm, wording) {
    this.wasm = wasm;
    this.wording = wording;
    this.decoder = new TextDecoder();
    this.encoder = new TextEncoder();
  }

  heap() {
    return new Uint8Array(this.wasm.memory.buffer);
  }

  memoryBytes() {
    return this.wasm.memory.buffer.byteLength;
  }

  text(at) {
    const memory = this.heap();
    return this.decoder.decode(memory.subarray(at, memory.indexOf(0, at)));
  }

  allocate(size) {
    const at = this.wasm.malloc(Math.max(size, 1)) >>> 0;
    if (at === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
    return at;
  }

  copyIn(bytes) {
    const at = this.allocate(bytes.length);
    this.heap().set(bytes, at);
    return at;
  }

  string(text) {
    return this.copyIn(this.encoder.encode(`${text}\0`));
  }

  // Makes room for `bytes` more at once, so that the memory grows once
  // rather than step by step as the inputs and the animation need it;
  // where it cannot, it grows as they need.
  reserve(bytes) {
    const at = this.wasm.malloc(bytes) >>> 0;
    if (at !== 0) this.wasm.free(at);
  }

  kindName(kind) {
    return this.text(this.wasm.zoetrix_kind_name(kind) >>> 0);
  }

  failure(merge, kind) {
    return new ZoetrixError(this.kindName(kind), this.text(this.wasm.zoetrix_merge_message(merge) >>> 0),
      this.wasm.zoetrix_merge_error_input(merge));
  }

  // A merge with room for an animation of `size` bytes.
  open(run, size) {
    const slot = this.allocate(4);
    try {
      const kind = this.wasm.zoetrix_js_open(run.loop, run.allFrames ? 1 : 0, run.sharePalette ? 1 : 0,
        run.screen, run.width, run.height, this.wording, size, slot);
      const merge = new Uint32Array(this.wasm.memory.buffer, slot, 1)[0];
      if (merge === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
      const settings = [...run.settings, [BORROW_INPUTS, 1]];
      let made = kind;
      for (const [setting, value] of settings) {
        if (made === 0) made = this.wasm.zoetrix_merge_set(merge, setting, value);
      }
      if (made !== 0) {
        const error = this.failure(merge, made);
        this.wasm.zoetrix_merge_free(merge);
        throw error;
      }
      return merge;
    } finally {
      this.wasm.free(slot);
    }
  }

  warningsOf(merge) {
    const details = [];
    for (let i = 0, n = this.wasm.zoetrix_merge_warning_count(merge) >>> 0; i < n; ++i) {
      details.push({
        kind: this.kindName(this.wasm.zoetrix_js_warning_kind(merge, i)),
        message: this.text(this.wasm.zoetrix_js_warning(merge, i) >>> 0).replace(/\n$/, ''),
        input: this.wasm.zoetrix_js_warning_input(merge, i),
      });
    }
    return details;
  }

  add(merge, input, at) {
    const name = this.string(input.name);
    const frames = input.frames === null ? 0 : this.string(input.frames);
    try {
      return this.wasm.zoetrix_js_add(merge, at, input.bytes.length, name, input.delay,
        input.disposal, input.transparent, frames);
    } finally {
      this.wasm.free(name);
      if (frames !== 0) this.wasm.free(frames);
    }
  }

  // The merge itself, on inputs already read. Each data object's bytes are
  // copied into the module once, and borrowed from there by a merge that
  // holds its inputs: the same object named again (with another selection,
  // say) is the same input, as the same file is to the program. They are
  // freed after the last input that names them, or, when the merge holds
  // them, at its end.
  merge(inputs, run) {
    const copies = new Map();
    const last = new Map(run.held ? [] : inputs.map((input, index) => [input.data, index]));
    // The animation is about as large as the inputs it is made of (twice
    // when it bounces). The memory grows once, for it and the copies held
    // at the same time.
    const made = inputs.reduce((sum, input) => sum + input.bytes.length + 1024, 1024);
    const output = Math.min(made * (run.settings.some(([s, v]) => s === BOUNCE && v) ? 2 : 1), 2 ** 31);
    this.reserve(output + mostHeldAtOnce(inputs, last) + 65536);
    const merge = this.open(run, output);
    try {
      let kind = 0;
      for (let i = 0; i < inputs.length && kind === 0; ++i) {
        const input = inputs[i];
        if (!copies.has(input.data)) copies.set(input.data, this.copyIn(input.bytes));
        kind = this.add(merge, input, copies.get(input.data));
        if (last.get(input.data) === i) {
          this.wasm.free(copies.get(input.data));
          copies.delete(input.data);
        }
        run.onProgress?.(i + 1, inputs.length);
      }
      if (kind === 0) kind = this.wasm.zoetrix_merge_finish(merge);
      if (kind !== 0) throw this.failure(merge, kind);
      const at = this.wasm.zoetrix_js_output(merge) >>> 0;
      const gif = this.heap().slice(at, at + (this.wasm.zoetrix_js_output_size(merge) >>> 0));
      const details = this.warningsOf(merge);
      const bytesSaved = (this.wasm.zoetrix_merge_size_before_optimizing(merge) >>> 0) - gif.length;
      return { gif, warnings: details.map((d) => d.message), details, bytesSaved };
    } finally {
      this.wasm.zoetrix_merge_free(merge);
      for (const at of copies.values()) this.wasm.free(at);
    }
  }

  // What one GIF holds, as the program's --info=json says it of one file:
  // its frames handed over as numbers, many at a time, and made objects of
  // here; the rest as JSON.
  describe(bytes, name) {
    const data = this.copyIn(bytes);
    const shownName = this.string(name);
    let info = 0;
    let numbers = 0;
    try {
      info = this.wasm.zoetrix_js_inspect(data, bytes.length, shownName, this.wording) >>> 0;
      if (info === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
      this.wasm.free(data);
      const head = this.wasm.zoetrix_js_info_head(info) >>> 0;
      if (head === 0) throw new ZoetrixError('out-of-memory', 'Out of memory');
      const report = JSON.parse(this.text(head));
      this.wasm.free(head);
      const count = this.wasm.zoetrix_info_frame_count(info) >>> 0;
      numbers = this.allocate(FRAMES_AT_ONCE * FRAME_FIELDS * 8);
      const frames = [];
      const colours = new Map();
      for (let first = 0; first < count; first += FRAMES_AT_ONCE) {
        const n = Math.min(FRAMES_AT_ONCE, count - first);
        if (this.wasm.zoetrix_js_frames(info, first, n, numbers) !== FRAME_FIELDS) {
          throw new Error('zoetrix: the module gives other frame facts than this package reads');
        }
        const values = new Float64Array(this.wasm.memory.buffer, numbers, n * FRAME_FIELDS);
        for (let i = 0; i < n; ++i) frames.push(frameOf(values, i * FRAME_FIELDS, first + i, colours));
      }
      report.frames = frames;
      return report;
    } finally {
      if (numbers !== 0) this.wasm.free(numbers);
      if (info !== 0) this.wasm.zoetrix_info_free(info);
      else this.wasm.free(data);
      this.wasm.free(shownName);
    }
  }
}

// The most bytes of copied inputs the module holds at once: each data
// object's copy from the first input that names it to the last (`last`; to
// the merge's end for those it has no entry for). A merge that reads each
// input as it is added holds about the largest alone, so its memory need
// not grow for all of them.
function mostHeldAtOnce(inputs, last) {
  const seen = new Set();
  let held = 0;
  let most = 0;
  inputs.forEach((input, index) => {
    if (!seen.has(input.data)) {
      seen.add(input.data);
      held += input.bytes.length;
      most = Math.max(most, held);
    }
    if (last.get(input.data) === index) held -= input.bytes.length;
  });
  return most;
}

const none = (value) => (value < 0 ? null : value);

// A frame as --info=json writes it, from its numbers at `v[at]` on.
function frameOf(v, at, index, colours) {
  const control = v[at + 5] >= 0;
  return {
    index,
    offset: v[at],
    left: v[at + 1],
    top: v[at + 2],
    width: v[at + 3],
    height: v[at + 4],
    has_control: control,
    delay: none(v[at + 5]),
    disposal: none(v[at + 6]),
    transparent_index: none(v[at + 7]),
    transparent_colour: colourText(v[at + 8], colours),
    local_table: v[at + 9],
    interlaced: v[at + 10] === 1,
    code_size: none(v[at + 11]),
    compressed_bytes: v[at + 12],
    data_end: DATA_ENDS[v[at + 14]],
    data_end_at: v[at + 15],
    complete: v[at + 13] === 1,
    bytes_after_end_code: v[at + 16],
    bytes_after_end_code_at: none(v[at + 17]),
    cut_after_end_code: v[at + 18] === 1,
    code_beyond_table_at: none(v[at + 19]),
    damaged_code_at: none(v[at + 20]),
    pixels: none(v[at + 21]),
    cut_short_at: none(v[at + 22]),
    past_last_pixel_at: none(v[at + 23]),
  };
}

// "#rrggbb", made once for each colour.
function colourText(value, colours) {
  if (value < 0) return null;
  let text = colours.get(value);
  if (text === undefined) {
    text = `#${value.toString(16).padStart(6, '0')}`;
    colours.set(value, text);
  }
  return text;
}

function loadOptionsOf(options) {
  const given = optionsOf(options, 'load');
  flag(given.simd, 'simd');
  const wasm = given.wasm;
  if (wasm !== undefined && !(wasm instanceof WebAssembly.Module) && !(wasm instanceof ArrayBuffer) &&
      !ArrayBuffer.isView(wasm)) {
    throw invalid(`wasm must be the module's bytes or a WebAssembly.Module, not ${shown(wasm)}`);
  }
  const keep = given.keepMemory ?? KEEP_MEMORY;
  if (typeof keep !== 'number' || !(keep >= 0)) {
    throw invalid(`keepMemory must be a number of bytes, 0 or more, not ${shown(keep)}`);
  }
  const wording = WORDING[given.wording ?? 'package'];
  if (wording === undefined) throw invalid(`wording must be "package" or "page", not ${shown(given.wording)}`);
  return { ...given, keep, wording };
}

/** Loads the WebAssembly module and returns its functions. `options.simd`
 * picks the build (default: SIMD where the engine has it); `options.wasm`
 * hands over the module's bytes or a compiled WebAssembly.Module;
 * `options.keepMemory` is how much memory an instance keeps between calls. */
export async function load(options) {
  const given = loadOptionsOf(options);
  const module = await compile(given);
  let engine = new Engine(await instantiate(module), given.wording);
  let fresh = null;

  // The instance for the next call: the one there is, or a fresh one when
  // the last call left it holding more memory than is kept.
  async function current() {
    if (engine) return engine;
    fresh ??= instantiate(module).then((wasm) => {
      engine = new Engine(wasm, given.wording);
      fresh = null;
      return engine;
    });
    return fresh;
  }

  // Runs `work` on the current instance; after it, an instance holding
  // more memory than is kept, or one whose code trapped, is let go.
  async function using(work) {
    const used = await current();
    try {
      return work(used);
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError && engine === used) engine = null;
      throw error;
    } finally {
      if (engine === used && used.memoryBytes() > given.keep) engine = null;
    }
  }

  const simd = engine.wasm.zoetrix_js_simd() === 1;
  const moduleVersion = engine.text(engine.wasm.zoetrix_version_string() >>> 0);

  /** Says what `input` holds (see the package's README). */
  async function inspect(input, options) {
    const name = optionsOf(options, 'inspect').name ?? (typeof input?.name === 'string' ? input.name : 'input');
    if (typeof name !== 'string') throw invalid(`name must be a string, not ${shown(name)}`);
    const bytes = await bytesOf(input, 'the input');
    return using((used) => used.describe(bytes, name));
  }

  /** Merges `inputs` into one animation (see the package's README). */
  async function merge(inputs, options) {
    const given = optionsOf(options, 'merge');
    if (!Array.isArray(inputs)) throw invalid(`inputs must be an array, not ${shown(inputs)}`);
    const run = settingsOf(given);
    const read = [];
    for (let i = 0; i < inputs.length; ++i) read.push(await inputOf(inputs[i], i, given));
    run.held ||= read.some((input) => input.frames !== null);
    return using((used) => used.merge(read, run));
  }

  return {
    merge,
    inspect,
    simd,
    version: moduleVersion,
    memoryBytes: () => (engine ? engine.memoryBytes() : 0),
  };
}

let loaded = null;

/** Merges `inputs` (Uint8Array, ArrayBuffer, Blob or File, or objects
 * `{ data, name, delay, disposal, transparent }`) into one animated GIF;
 * resolves to `{ gif, warnings, details }`, rejects with a ZoetrixError. The
 * module is loaded on the first call. */
export async function merge(inputs, options) {
  loaded ??= load();
  return (await loaded).merge(inputs, options);
}

/** Says what a GIF (Uint8Array, ArrayBuffer, Blob or File) holds, without
 * decoding a pixel: resolves to the object `zoetrix --info=json` gives for
 * one file (its screen, loop count, comments, extensions, every frame, and
 * every problem found). `options.name` is what the report calls it. */
export async function inspect(input, options) {
  loaded ??= load();
  return (await loaded).inspect(input, options);
}
