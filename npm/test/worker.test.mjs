// The package in a Web Worker's place: a worker thread loads it and merges,
// with nothing of the main thread's scope.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { Worker } from 'node:worker_threads';

const packageUrl = pathToFileURL(join(process.env.ZOETRIX_PACKAGE_DIR, 'zoetrix.mjs')).href;
const source = process.env.ZOETRIX_SOURCE_DIR;
const framesDir = join(source, 'examples/frames');
const frames = readdirSync(framesDir)
  .filter((f) => f.endsWith('.gif'))
  .sort()
  .map((f) => new Uint8Array(readFileSync(join(framesDir, f))));
// docs/demo.gif is the program's `zoetrix -8 -l0 examples/frames/*.gif`.
const demo = new Uint8Array(readFileSync(join(source, 'docs/demo.gif')));

const body = `
  import { parentPort, workerData } from 'node:worker_threads';
  const { merge } = await import(workerData.packageUrl);
  const progress = [];
  const result = await merge(workerData.frames, {
    delay: 8, loop: 0, onProgress: (done, total) => progress.push([done, total]),
  });
  parentPort.postMessage({ gif: result.gif, progress }, [result.gif.buffer]);
`;

test('a worker thread loads the package, merges and tells its progress', async () => {
  const worker = new Worker(body, { eval: true, workerData: { packageUrl, frames } });
  const result = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  assert.deepEqual(new Uint8Array(result.gif), demo);
  assert.deepEqual(result.progress, frames.map((_, i) => [i + 1, frames.length]));
});
