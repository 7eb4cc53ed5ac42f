// The page's Web Worker: it loads the zoetrix package (whose WebAssembly
// module travels inside this worker's own source), counts the images of the
// files the page adds and runs merges, so that the page never waits on
// either. The build bundles this module, the package and the module's bytes
// into one script, which the page starts from a Blob URL: a page opened from
// disk may start no worker from a file.
//
// Messages in:  { type: 'inspect', files: [{ id, file }] }
//               { type: 'merge', id, inputs: [{ data: File, name, delay }], options }
// Messages out: { type: 'ready', version, simd } or { type: 'unavailable', message }
//               { type: 'inspected', id, gif, images, complete } or { type: 'unreadable', id, message }
//               { type: 'progress', id, phase: 'read' | 'merge', done, total }
//               { type: 'merged', id, blob, width, height, details, milliseconds,
//                 readMilliseconds, images }
//               { type: 'failed', id, kind, message, input }

import { load } from 'zoetrix';
import { countImages } from './gif-blocks.mjs';

const READERS = 6;
const zoetrix = load();
zoetrix.then(
  (loaded) => postMessage({ type: 'ready', version: loaded.version, simd: loaded.simd }),
  (error) => postMessage({ type: 'unavailable', message: String(error?.message ?? error) }),
);

async function inspect({ files }) {
  for (const { id, file } of files) {
    try {
      const facts = countImages(new Uint8Array(await file.arrayBuffer()));
      postMessage({ type: 'inspected', id, ...facts });
    } catch (error) {
      postMessage({ type: 'unreadable', id, message: String(error?.message ?? error) });
    }
  }
}

async function merge({ id, inputs, options }) {
  const started = performance.now();
  try {
    const merger = await zoetrix;
    // The files are read here, so that reading hundreds of them shows as
    // progress too, a few at a time: each read waits on the browser's
    // file system side more than on this thread.
    const read = new Array(inputs.length);
    let next = 0;
    let done = 0;
    const reader = async () => {
      while (next < inputs.length) {
        const index = next++;
        const input = inputs[index];
        let bytes;
        try {
          bytes = new Uint8Array(await input.data.arrayBuffer());
        } catch {
          throw Object.assign(new Error(`Can't open ${input.name} for reading.`), {
            kind: 'cannot-open-input',
            input: index,
          });
        }
        read[index] = { ...input, data: bytes };
        done += 1;
        postMessage({ type: 'progress', id, phase: 'read', done, total: inputs.length });
      }
    };
    await Promise.all(Array.from({ length: READERS }, reader));
    const onProgress = (done, total) => postMessage({ type: 'progress', id, phase: 'merge', done, total });
    const merging = performance.now();
    const { gif, details } = await merger.merge(read, { ...options, onProgress });
    const milliseconds = performance.now() - merging;
    const readMilliseconds = merging - started;
    const { images } = countImages(gif);
    // The page gets the animation as a Blob made here: making one of a
    // hundred megabytes copies them, which the page's thread need not do.
    const width = gif[6] | (gif[7] << 8);
    const height = gif[8] | (gif[9] << 8);
    const blob = new Blob([gif], { type: 'image/gif' });
    postMessage({ type: 'merged', id, blob, width, height, details, milliseconds, readMilliseconds, images });
  } catch (error) {
    postMessage({
      type: 'failed',
      id,
      kind: error?.kind ?? 'internal',
      message: String(error?.message ?? error),
      input: error?.input ?? -1,
    });
  }
}

onmessage = ({ data }) => {
  if (data.type === 'inspect') inspect(data);
  else if (data.type === 'merge') merge(data);
};
