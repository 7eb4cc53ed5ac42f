// The ways of merging GIF files into one animation that are timed.
//
// Each peer has `load(ctx)`, called once before any timing, which returns
// { prepare, merge, notes }: `prepare(files)` turns the in-memory files into
// the input form the peer takes (outside the timed part), and
// `merge(prepared)` does the whole job and resolves to the animation's bytes.
// A peer that cannot do the job throws a NotRunnable with the reason, one
// that was not given (zoetrix's module, the native program) a NotGiven; both
// are reported as such, never replaced by a figure.

import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// gifenc's entry point for Node is CommonJS that Node cannot list named
// exports of: `import { GIFEncoder } from 'gifenc'`, as its README writes
// it, fails with "Named export 'GIFEncoder' not found".
import gifenc from 'gifenc';
import omggif from 'omggif';

const { GIFEncoder, applyPalette, quantize } = gifenc;
const { GifReader } = omggif;
const require = createRequire(import.meta.url);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

export class NotRunnable extends Error {}
export class NotGiven extends Error {}

/** The version in a package's package.json, found next to its entry point. */
export function packageVersion(name) {
  let dir = dirname(require.resolve(name));
  for (;;) {
    try {
      const pkg = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
      if (pkg.name === name) return pkg.version;
    } catch {
      // no package.json here: look one folder up
    }
    const up = dirname(dir);
    if (up === dir) return 'unknown';
    dir = up;
  }
}

// ---------------------------------------------------------------- omggif + gifenc

// A GIF frame's pixels are indices into a colour table, but omggif hands
// them out only as RGBA, looked up in the table it finds in the file's bytes
// when it decodes. So the frame is decoded from a copy of the file whose
// table says "entry i is the colour (i, 0, 0)": the red channel is then the
// index itself. Transparent pixels are not written by omggif; the canvas's
// red channel starts out as the transparent index for them.
function decodeFirstFrameIndices(file) {
  const bytes = file.bytes.slice();
  const reader = new GifReader(bytes);
  const info = reader.frameInfo(0);
  const palette = [];
  for (let i = 0; i < info.palette_size; i++) {
    const o = info.palette_offset + 3 * i;
    palette.push([bytes[o], bytes[o + 1], bytes[o + 2]]);
    bytes[o] = i;
    bytes[o + 1] = 0;
    bytes[o + 2] = 0;
  }
  const pixels = reader.width * reader.height;
  const rgba = new Uint8Array(pixels * 4);
  const transparent = info.transparent_index !== null;
  if (transparent) for (let p = 0; p < pixels; p++) rgba[4 * p] = info.transparent_index;
  reader.decodeAndBlitFrameRGBA(0, rgba);
  const index = new Uint8Array(pixels);
  for (let p = 0; p < pixels; p++) index[p] = rgba[4 * p];
  return { reader, info, palette, index, transparent };
}

function decodeFirstFrame(file) {
  const reader = new GifReader(file.bytes);
  const info = reader.frameInfo(0);
  const rgba = new Uint8Array(reader.width * reader.height * 4);
  reader.decodeAndBlitFrameRGBA(0, rgba);
  return { reader, info, rgba };
}

// gifenc writes every frame at 0,0 and takes the first frame's size as the
// logical screen, so a frame has to fill its file's screen to be carried
// over as it is.
function requireFullScreen(file, reader, info) {
  if (info.x !== 0 || info.y !== 0 || info.width !== reader.width || info.height !== reader.height) {
    throw new Error(`${file.name}: its image (${info.width}x${info.height} at ${info.x},${info.y}) does not fill its ${reader.width}x${reader.height} screen; gifenc writes each frame at 0,0`);
  }
}

const omggifGifencOwn = {
  id: 'gifenc-own-palette',
  label: 'omggif + gifenc, own palette',
  problems: [
    "`import { GIFEncoder } from 'gifenc'`, as gifenc's README writes it, fails in a Node ES module (\"Named export 'GIFEncoder' not found\": its Node entry point is CommonJS); the default import works.",
    'omggif decodes to RGBA or BGRA only: the LZW decoder that yields the indices is not exported.',
  ],
  how: "omggif decodes each file's first image (from a copy of the file whose colour table is rewritten so that the red channel of the RGBA it writes is the pixel's index, lib/peers.mjs); gifenc LZW-encodes those indices with the frame's own table (the first frame's as the global table, the others' as local tables)",
  lossless: true,
  async load({ delayCs, loop }) {
    return {
      notes: [
        "No pixel is re-quantised: every frame keeps its indices and its table. gifenc's applyPalette() with the frame's own table would not do: it finds colours through a 16-bit (RGB565) cache, so two table colours that share a cache slot come out as one.",
      ],
      prepare: (files) => files,
      async merge(files) {
        const enc = GIFEncoder();
        for (const f of files) {
          const { reader, info, palette, index, transparent } = decodeFirstFrameIndices(f);
          requireFullScreen(f, reader, info);
          enc.writeFrame(index, reader.width, reader.height, {
            palette,
            delay: delayCs * 10, // gifenc takes milliseconds
            repeat: loop,
            transparent,
            transparentIndex: transparent ? info.transparent_index : 0,
          });
        }
        enc.finish();
        return enc.bytesView();
      },
    };
  },
};

const omggifGifencQuantize = {
  id: 'gifenc-quantize',
  label: 'omggif + gifenc, quantize',
  how: "omggif decodes each file's first image to RGBA; gifenc's quantize(rgba, 256) and applyPalette(rgba, palette) make new indices and a new table per frame, as gifenc's README shows; gifenc encodes them",
  lossless: false,
  async load({ delayCs, loop }) {
    return {
      notes: ['Re-quantises every frame: the colours change (lossy), as with any decode-and-encode path that does not keep the tables.'],
      prepare: (files) => files,
      async merge(files) {
        const enc = GIFEncoder();
        for (const f of files) {
          const { reader, rgba } = decodeFirstFrame(f);
          const palette = quantize(rgba, 256);
          const index = applyPalette(rgba, palette);
          enc.writeFrame(index, reader.width, reader.height, { palette, delay: delayCs * 10, repeat: loop });
        }
        enc.finish();
        return enc.bytesView();
      },
    };
  },
};

// ---------------------------------------------------------------- gifsicle in wasm

// The gifsicle command line for the job, after the options that say where
// the files are: every input's frames, one animation, looping forever, each
// frame waiting delayCs hundredths of a second.
function gifsicleArgs(names, delayCs, loop) {
  return ['--merge', loop === 0 ? '--loopcount=forever' : `--loopcount=${loop}`, `--delay=${delayCs}`, ...names];
}

// gifsicle-wasm-browser runs gifsicle in a Web Worker made from a Blob URL
// (`new Worker(URL.createObjectURL(blob))`) and checks its inputs with
// `instanceof Element`: neither Worker nor Element exists in Node.
function gifsicleWasmBrowser({ shim }) {
  return {
    id: shim ? 'gifsicle-wasm-browser-shim' : 'gifsicle-wasm-browser',
    cause: shim
      ? undefined
      : 'run() starts its gifsicle in `new Worker(URL.createObjectURL(new Blob([source])))`, and Node has no Web Worker (nor the `Element` its input check tests with `instanceof`). The ReferenceError is thrown inside `new Promise(async ...)`, so the promise run() returns never settles: the caller\'s `await` waits for ever, and Node, by default, ends the process on the unhandled rejection.',
    label: shim ? 'gifsicle-wasm-browser, with a Worker shim' : 'gifsicle-wasm-browser, as published',
    problems: shim
      ? [
          "An input given as a Uint8Array (so a Node Buffer too) makes run() throw a string inside `new Promise(async ...)`: the promise never settles and Node ends the process on the unhandled rejection. Inputs must be ArrayBuffer, Blob, File or a URL.",
          "When gifsicle fails (an input that is not a GIF), run() resolves to null; gifsicle's message goes only to the console.",
        ]
      : [],
    how: shim
      ? 'gifsicle.run() with the frames as ArrayBuffers and `--merge --loopcount=forever --delay=10 f0001.gif ... -o /out/out.gif`; in this process only, a Web Worker stand-in built on node:worker_threads and an empty Element class are put on globalThis first (lib/web-worker-shim.mjs)'
      : 'gifsicle.run() with the frames as ArrayBuffers and `--merge --loopcount=forever --delay=10 f0001.gif ... -o /out/out.gif`, in plain Node',
    lossless: true,
    async load({ delayCs, loop }) {
      if (shim) {
        const { installWebWorkerShim } = await import('./web-worker-shim.mjs');
        installWebWorkerShim();
      }
      const { default: gifsicle } = await import('gifsicle-wasm-browser');
      return {
        notes: shim
          ? [
              'Each run() starts a new worker thread, compiles the wasm module there and copies every input into it (structured clone); all of that is in the timed run, as it is what a caller of run() pays.',
            ]
          : [],
        // The package takes ArrayBuffer, Blob, File or a URL, not a
        // Uint8Array: each file gets an ArrayBuffer of its own.
        prepare: (files) =>
          files.map((f) => ({ name: f.name, file: f.bytes.buffer.slice(f.bytes.byteOffset, f.bytes.byteOffset + f.bytes.length) })),
        async merge(input) {
          const command = [[...gifsicleArgs(input.map((i) => i.name), delayCs, loop), '-o', '/out/out.gif'].join(' ')];
          const out = await gifsicle.run({ input, command });
          if (!Array.isArray(out) || out.length !== 1) {
            throw new Error(`gifsicle.run() resolved to ${out === null ? 'null (its worker failed)' : JSON.stringify(out)}, not one output file`);
          }
          return new Uint8Array(await out[0].arrayBuffer());
        },
      };
    },
  };
}

// @wasm-codecs/gifsicle's emscripten glue loads its .wasm with fetch() when
// fetch exists, which it does in Node 18 and later; handed a file path,
// Node's fetch rejects, and the glue's own unhandledRejection handler turns
// that into an exception that ends the process. With fetch turned off
// (`node --no-experimental-fetch`) it reads the file instead and runs.
function wasmCodecsGifsicle({ noFetch }) {
  return {
    id: noFetch ? 'wasm-codecs-gifsicle-nofetch' : 'wasm-codecs-gifsicle',
    cause: noFetch
      ? undefined
      : "Its emscripten glue loads gifsicle.wasm with fetch() whenever fetch and WebAssembly.instantiateStreaming exist, as they do in Node 18 and later; Node's fetch rejects a file path, and the glue's own `process.on('unhandledRejection', abort)` turns that into an uncaught exception, so the process ends (status 7) whatever the caller catches.",
    label: noFetch ? '@wasm-codecs/gifsicle, node --no-experimental-fetch' : '@wasm-codecs/gifsicle',
    problems: noFetch
      ? [
          "encode() hands gifsicle `new Uint8Array(image.buffer)`, the whole memory under the Buffer: a Buffer that is a view into a larger one (as Buffer.from() makes under 4 KiB, from Node's pool) reaches gifsicle as other bytes (\"file not in GIF format\").",
          'When gifsicle fails, its exit() calls process.exit(1) in the caller\'s process: no try/catch sees it.',
        ]
      : [],
    how: noFetch
      ? 'encode(buffer) of one frame, in Node started with --no-experimental-fetch, to see whether the package runs at all'
      : 'encode(buffer) of one frame, in plain Node, to see whether the package runs at all',
    lossless: true,
    nodeFlags: noFetch ? ['--no-experimental-fetch'] : [],
    async load({ files }) {
      const { default: encode } = await import('@wasm-codecs/gifsicle');
      const t0 = performance.now();
      const out = await encode(Buffer.from(files[0].bytes));
      const ms = performance.now() - t0;
      const frames = new GifReader(new Uint8Array(out.buffer, out.byteOffset, out.length)).numFrames();
      throw new NotRunnable(
        'its API cannot express this job. It is encode(buffer, { optimizationLevel, interlaced, colors, width, height }): one GIF in, one out, with gifsicle run as ' +
          '`--no-warnings --no-app-extensions --optimize=N [--interlace] [--colors=N] [--resize WxH] -i /input.gif -o /output.gif`; ' +
          'there is no way to pass several inputs, a loop count or a delay, and its emscripten module writes only /input.gif and exposes no file system. ' +
          `It runs here: encode() of ${files[0].name} alone gave a ${frames}-frame GIF in ${ms.toFixed(0)} ms (first call, including compiling the wasm).`,
      );
    },
  };
}

// ---------------------------------------------------------------- zoetrix's package

function zoetrixPackage(modulePath) {
  return {
    id: 'zoetrix',
    label: "zoetrix's package",
    how: modulePath
      ? `merge(inputs, options) from ${modulePath}, the inputs as Uint8Arrays`
      : 'merge(inputs, options) from the zoetrix npm package, the inputs as Uint8Arrays',
    lossless: true,
    async load({ options }) {
      if (!modulePath) {
        throw new NotGiven(
          'no module given: set ZOETRIX_NODE_MODULE (or pass --zoetrix PATH) to a module that exports merge(inputs, options).',
        );
      }
      const mod = await import(pathToFileURL(resolve(modulePath)).href);
      const merge = typeof mod.merge === 'function' ? mod.merge : mod.default?.merge;
      if (typeof merge !== 'function') {
        throw new Error(`${modulePath} exports no merge(inputs, options) function (exports: ${Object.keys(mod).join(', ') || 'none'})`);
      }
      const warnings = [];
      return {
        notes: [`options passed: ${JSON.stringify(options)}`],
        warnings,
        prepare: (files) => files.map((f) => f.bytes),
        async merge(inputs) {
          const result = await merge(inputs, options);
          if (!result || !(result.gif instanceof Uint8Array)) {
            throw new Error(`merge() resolved to ${Object.prototype.toString.call(result)} without a Uint8Array gif`);
          }
          if (Array.isArray(result.warnings)) {
            warnings.length = 0;
            warnings.push(...result.warnings);
          }
          return result.gif;
        },
      };
    },
  };
}

// Not the package: the native program, as a Node program can use it today
// through child_process. It reads the files from disk (the page cache after
// the first run) and its animation comes back through a pipe.
function zoetrixCli(binary) {
  return {
    id: 'zoetrix-cli',
    label: 'zoetrix CLI, spawned',
    how: `execFile() of the native program, \`${relative(ROOT, binary) || binary} -q -l0 -10 f0001.gif ...\` in the corpus folder, the animation read from its standard output into memory; unlike the other rows it reads the files from disk itself, and its peak RSS is Node's alone (the program's own is in bench/RESULTS.md)`,
    lossless: true,
    async load({ corpusDir }) {
      if (!existsSync(binary)) {
        throw new NotGiven(`no program at ${binary}: build it with \`cmake --workflow --preset release\` or set ZOETRIX_CLI.`);
      }
      return {
        notes: [
          "Much of this row's time is Node reading the animation from the pipe, in pieces of 64 KiB; the program's own time is in bench/RESULTS.md.",
        ],
        prepare: (files) => files.map((f) => f.name),
        merge: (names) =>
          new Promise((resolvePromise, reject) => {
            execFile(binary, ['-q', '-l0', '-10', ...names], { cwd: corpusDir, encoding: 'buffer', maxBuffer: 2 ** 31 - 1 }, (error, stdout, stderr) => {
              if (error) reject(new Error(`${error.message.split('\n')[0]}: ${stderr.toString().trim()}`));
              else resolvePromise(new Uint8Array(stdout.buffer, stdout.byteOffset, stdout.length));
            });
          }),
      };
    },
  };
}

/** Every peer, in report order. */
export function allPeers({ zoetrixModule, zoetrixBinary = process.env.ZOETRIX_CLI || join(ROOT, 'build', 'release', 'zoetrix') }) {
  return [
    zoetrixPackage(zoetrixModule),
    zoetrixCli(resolve(zoetrixBinary)),
    omggifGifencOwn,
    omggifGifencQuantize,
    gifsicleWasmBrowser({ shim: false }),
    gifsicleWasmBrowser({ shim: true }),
    wasmCodecsGifsicle({ noFetch: false }),
    wasmCodecsGifsicle({ noFetch: true }),
  ];
}

export const PACKAGES = ['omggif', 'gifenc', 'gifsicle-wasm-browser', '@wasm-codecs/gifsicle'];

/** What the pinned wasm packages hold, from the version string in their .wasm. */
export const INSIDE = { 'gifsicle-wasm-browser': 'gifsicle 1.92 in wasm', '@wasm-codecs/gifsicle': 'gifsicle 1.92 in wasm' };
