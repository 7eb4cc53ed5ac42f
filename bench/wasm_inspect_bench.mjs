// The package's inspect() on an animation of many frames, made here: a
// million 1x1 frames by default, each with its graphic control block. Says
// how long the call took, the process's peak memory and what the module's
// instance held after it, and checks the frame count.
//
// Usage: node bench/wasm_inspect_bench.mjs [FRAMES] [PACKAGE_DIR]
//   PACKAGE_DIR  the built package (default build/wasm/npm)

import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const count = Number(process.argv[2] ?? 1e6);
const packageDir = process.argv[3] ?? join(root, 'build/wasm/npm');

// GIF89a, a 1x1 screen with a table of two colours, `count` frames of one
// pixel (clear, 0, end in 3-bit codes), the trailer.
const head = [0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255];
const frame = [0x21, 0xf9, 4, 0, 10, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0];
const gif = new Uint8Array(head.length + count * frame.length + 1);
gif.set(head);
for (let i = 0; i < count; ++i) gif.set(frame, head.length + i * frame.length);
gif[gif.length - 1] = 0x3b;

const { load } = await import(pathToFileURL(join(packageDir, 'zoetrix.mjs')).href);
const zoetrix = await load({ keepMemory: Infinity });
const start = performance.now();
const info = await zoetrix.inspect(gif, { name: 'many.gif' });
const seconds = (performance.now() - start) / 1000;
if (info.frames.length !== count) throw new Error(`${info.frames.length} frames, not ${count}`);
const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);
console.log(`${count} frames, ${mib(gif.length)} MiB, inspected in ${seconds.toFixed(2)} s`);
console.log(`peak memory of the process ${mib(process.resourceUsage().maxRSS * 1024)} MiB, ` +
  `the module's ${mib(zoetrix.memoryBytes())} MiB`);
