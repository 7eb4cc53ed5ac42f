// The loader and both builds of the module, under Node: ctest (preset wasm)
// runs this with ZOETRIX_WASM_JS_DIR set to the built loader's directory.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { Worker } from 'node:worker_threads';

const jsDir = process.env.ZOETRIX_WASM_JS_DIR;
const sourceDir = process.env.ZOETRIX_SOURCE_DIR;
assert.ok(jsDir && sourceDir, 'ZOETRIX_WASM_JS_DIR and ZOETRIX_SOURCE_DIR must be set');
const loaderUrl = pathToFileURL(join(jsDir, 'zoetrix.mjs')).href;
const { load, simdSupported } = await import(loaderUrl);

const framesDir = join(sourceDir, 'examples/frames');
const frames = readdirSync(framesDir)
  .filter((name) => name.endsWith('.gif'))
  .sort()
  .map((name) => new Uint8Array(readFileSync(join(framesDir, name))));
// docs/demo.gif is the program's `zoetrix -8 -l0 examples/frames/*.gif`.
const demo = new Uint8Array(readFileSync(join(sourceDir, 'docs/demo.gif')));

const builds = [
  { name: 'SIMD128', options: { simd: true }, simd: true },
  { name: 'portable', options: { simd: false }, simd: false },
  {
    name: 'handed over as bytes',
    options: { wasm: readFileSync(join(jsDir, 'zoetrix-portable.wasm')) },
    simd: false,
  },
];

test('Node has WebAssembly SIMD, and the loader picks that build by itself', async () => {
  assert.equal(simdSupported(), true);
  assert.equal((await load()).simd, true);
});

for (const build of builds) {
  test(`${build.name}: merges the example frames as the program does`, async () => {
    const zoetrix = await load(build.options);
    assert.equal(zoetrix.simd, build.simd);
    const result = zoetrix.merge(frames, { delay: 8, loop: 0 });
    assert.equal(result.messages, '');
    assert.equal(result.status, 0);
    assert.deepEqual(result.gif, demo);
  });

  test(`${build.name}: a damaged input ends the merge with its message`, async () => {
    const zoetrix = await load(build.options);
    // What was written before the stop stays: the first frame, and of a
    // cut image what was there of it.
    const firstFrame = zoetrix.merge([frames[0]], { delay: 8, loop: 0 }).gif.subarray(0, -1);
    const cases = [
      { input: frames[1].subarray(0, 500), message: 'EOF in data stream\n', more: true },
      { input: frames[1].subarray(0, 8), message: 'GIF_Read_Header: Unexpected End of File\n' },
      { input: new TextEncoder().encode('not a GIF'), message: 'input 2 is not a GIF file\n' },
    ];
    for (const { input, message, more } of cases) {
      const result = zoetrix.merge([frames[0], input], { delay: 8, loop: 0 });
      assert.equal(result.status, 1);
      assert.equal(result.messages, message);
      if (more) {
        assert.deepEqual(result.gif.subarray(0, firstFrame.length), firstFrame);
        assert.ok(result.gif.length > firstFrame.length);
      } else {
        assert.deepEqual(result.gif, firstFrame);
      }
    }
    // The module goes on working after a stop.
    assert.deepEqual(zoetrix.merge(frames, { delay: 8, loop: 0 }).gif, demo);
  });
}

test('a worker thread loads the module and merges', async () => {
  const worker = new Worker(new URL('./worker.mjs', import.meta.url), {
    workerData: { loader: loaderUrl, gifs: frames, options: { delay: 8, loop: 0 } },
  });
  const result = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  assert.equal(result.simd, true);
  assert.equal(result.status, 0);
  assert.deepEqual(new Uint8Array(result.gif), demo);
});
