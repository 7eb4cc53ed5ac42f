// The WebAssembly module under Node: merge throughput on a corpus, for the
// SIMD128 build and the portable one, beside the native program on the same
// frames, and the size of what a page or a worker loads.
//
// Usage: node --expose-gc bench/wasm_bench.mjs [CORPUS_DIR] [RUNS]
//   CORPUS_DIR  GIF files to merge, in name order (default: the photo frames
//               that bench/run.sh makes, bench/work/corpus-full/photo)
//   RUNS        timed merges per build (default 15)
// Needs the wasm preset built (the package in build/wasm/npm); the native
// program (build/release/zoetrix) is timed too when it is there.
//
// Throughput is MB (10^6 bytes) of input GIF files per second, from the
// median and the best run: for the module the whole JavaScript call (inputs
// copied into its memory, the merge, the animation copied out into a new
// array), then its parts: the merge call alone, and each copy alone, the
// copy out split into the fresh memory it takes and the copying; for
// the native program a whole run with output to /dev/null, reading its
// files from the page cache. With --expose-gc, garbage is collected before
// each run, outside its time, so that no run pays for another's arrays.

import { execFileSync, fork } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const corpus = process.argv[2] ?? join(root, 'bench/work/corpus-full/photo');
const runs = Number(process.argv[3] ?? 15);
const jsDir = join(root, 'build/wasm/npm');
const wasmDir = join(root, 'build/wasm');
const native = join(root, 'build/release/zoetrix');

// The native program runs from a process of its own (see spawn_timer.mjs),
// started before this one holds much memory.
const timer = existsSync(native) ? fork(join(root, 'bench/spawn_timer.mjs')) : null;
const timeNative = (args) =>
  new Promise((resolve, reject) => {
    timer.once('message', ({ ms, status, stderr }) =>
      status === 0 ? resolve(ms) : reject(new Error(`${native} failed: ${stderr}`)));
    timer.send({ program: native, args });
  });

const names = readdirSync(corpus)
  .filter((name) => name.endsWith('.gif'))
  .sort();
if (names.length === 0) throw new Error(`no GIF files in ${corpus}`);
const paths = names.map((name) => join(corpus, name));
const gifs = paths.map((path) => new Uint8Array(readFileSync(path)));
const inputBytes = gifs.reduce((sum, gif) => sum + gif.length, 0);
const options = { delay: 10, loop: 0 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mbPerSecond = (ms) => inputBytes / 1e6 / (ms / 1e3);

const { load } = await import(pathToFileURL(join(jsDir, 'zoetrix.mjs')).href);
const contenders = [];
let reference = null;
if (existsSync(native)) {
  const args = ['-q', '-l0', '-10', ...paths];
  reference = execFileSync(native, args, { maxBuffer: 4 * inputBytes + (1 << 20) });
  contenders.push({ name: 'native program', timesItself: true, run: () => timeNative([...args, '-o', '/dev/null']) });
}
for (const simd of [true, false]) {
  const zoetrix = await load({ simd });
  const name = `WebAssembly, ${simd ? 'SIMD128' : 'portable'}`;
  const result = await zoetrix.merge(gifs, options);
  if (reference && Buffer.compare(Buffer.from(result.gif), reference) !== 0) {
    throw new Error(`${name}: the animation differs from the native program's`);
  }
  contenders.push({ name, run: () => zoetrix.merge(gifs, options), memory: () => zoetrix.memoryBytes() });
}

// The merge calls alone, the inputs already in the module's memory: the
// module instantiated here as the package's loader does it, the C
// interface's exports called directly, the animation left in the module.
async function mergeCallAlone(file) {
  const fail = () => 52;  // WASI's ENOSYS: the module makes no system call in earnest
  const wasi = { fd_close: fail, fd_read: fail, fd_seek: fail, fd_write: fail, proc_exit: fail };
  const { instance } = await WebAssembly.instantiate(readFileSync(join(wasmDir, file)), {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: wasi,
  });
  const wasm = instance.exports;
  wasm._initialize();
  const held = gifs.map((gif) => {
    const at = wasm.malloc(gif.length) >>> 0;
    new Uint8Array(wasm.memory.buffer).set(gif, at);
    return at;
  });
  const slot = wasm.malloc(4);
  return () => {
    wasm.zoetrix_js_open(0, 0, 0, 0, 0, 0, 0, 0, slot);
    const merge = new Uint32Array(wasm.memory.buffer, slot, 1)[0];
    let kind = 0;
    for (let i = 0; i < gifs.length && kind === 0; ++i)
      kind = wasm.zoetrix_js_add(merge, held[i], gifs[i].length, 0, 10, -1, -1, 0);
    if (kind === 0) kind = wasm.zoetrix_merge_finish(merge);
    wasm.zoetrix_merge_free(merge);
    if (kind !== 0) throw new Error(`${file}: the merge failed`);
  };
}
for (const build of ['simd', 'portable']) {
  const name = `of which: the merge call alone, ${build === 'simd' ? 'SIMD128' : 'portable'}`;
  contenders.push({ name, part: true, run: await mergeCallAlone(`zoetrix-${build}.wasm`) });
}

// What the JavaScript side of a merge costs by itself: each input copied
// into one region used again and again (as into the module's memory, where
// the package frees each copy once it is merged and the next takes its
// place), and the animation's size copied into a new array (as out of the
// module), whose memory the system hands out fresh each time; and how much
// of that copy is the fresh memory alone: a new array as large, filled.
const largest = Math.max(...gifs.map((gif) => gif.length));
const region = new Uint8Array(largest);
const outputBytes = reference ? reference.length : inputBytes;
contenders.push({
  name: 'of which: the inputs copied in',
  part: true,
  run() {
    for (const gif of gifs) region.set(gif);
  },
});
// The animation as the module's memory holds it: written before, so warm.
const animation = new Uint8Array(outputBytes).fill(1);
contenders.push({
  name: 'of which: the animation copied out into a new array',
  part: true,
  run: () => animation.slice(),
});
contenders.push({
  name: 'of which, in turn: a new array as large, filled',
  part: true,
  run: () => new Uint8Array(outputBytes).fill(1),
});
contenders.push({
  name: 'of which, in turn: as much memory filled again',
  part: true,
  run: () => animation.fill(2),
});

// Rounds of one run each, so that a busy spell on the machine slows all of
// them alike; the first rounds warm up (compiled code, grown memory).
for (const c of contenders) c.times = [];
for (let round = 0; round < runs + 3; ++round) {
  for (const c of contenders) {
    globalThis.gc?.();
    const start = performance.now();
    const ms = await c.run();
    if (round >= 3) c.times.push(c.timesItself ? ms : performance.now() - start);
  }
}

timer?.disconnect();

const load1 = (await import('node:os')).loadavg()[0].toFixed(2);
console.log(`${names.length} files, ${(inputBytes / 1e6).toFixed(1)} MB, from ${corpus}`);
console.log(`Node ${process.version}, ${runs} rounds, load average ${load1} at the end\n`);
console.log('| what | median ms | MB/s | best ms | MB/s | × native (medians) |');
console.log('| --- | ---: | ---: | ---: | ---: | ---: |');
const nativeMs = reference ? median(contenders[0].times) : null;
for (const c of contenders) {
  const ms = median(c.times);
  const best = Math.min(...c.times);
  const ratio = nativeMs ? (ms / nativeMs).toFixed(2) : '—';
  console.log(
    `| ${c.name} | ${ms.toFixed(1)} | ${mbPerSecond(ms).toFixed(0)} | ${best.toFixed(1)} | ` +
      `${mbPerSecond(best).toFixed(0)} | ${ratio} |`,
  );
}
if (reference) console.log('\nBoth builds made the very bytes the native program made.');
// The package's goal: the whole call costs little more than its merge.
for (const build of ['SIMD128', 'portable']) {
  const whole = median(contenders.find((c) => c.name === `WebAssembly, ${build}`).times);
  const alone = median(contenders.find((c) => c.name === `of which: the merge call alone, ${build}`).times);
  console.log(`WebAssembly, ${build}: merge() takes ${(whole / alone).toFixed(2)} times its merge call alone (medians)`);
}
for (const c of contenders.filter((c) => c.memory)) {
  console.log(`${c.name}: the instance holds ${(c.memory() / 2 ** 20).toFixed(0)} MiB of memory after its merges`);
}

// What a page, a worker or Node loads: the loader and one build's module.
console.log('\n| file | bytes | gzip -9 |');
console.log('| --- | ---: | ---: |');
const sizes = {};
for (const name of [
  'zoetrix.mjs',
  'loader.mjs',
  'zoetrix-simd.wasm',
  'zoetrix-simd.wasm.mjs',
  'zoetrix-portable.wasm',
  'zoetrix-portable.wasm.mjs',
]) {
  const bytes = readFileSync(join(name.endsWith('.wasm') ? wasmDir : jsDir, name));
  sizes[name] = { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  console.log(`| ${name} | ${sizes[name].raw} | ${sizes[name].gzip} |`);
}
for (const build of ['simd', 'portable']) {
  const js = { raw: sizes['zoetrix.mjs'].raw + sizes['loader.mjs'].raw,
    gzip: sizes['zoetrix.mjs'].gzip + sizes['loader.mjs'].gzip };
  const module = sizes[`zoetrix-${build}.wasm.mjs`];
  console.log(`| package's modules + ${build} module embedded | ${js.raw + module.raw} | ${js.gzip + module.gzip} |`);
}
