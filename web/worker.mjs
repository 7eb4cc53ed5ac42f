// The page's Web Worker: it loads the zoetrix package (whose WebAssembly
// module travels inside this worker's own source), counts the images of the
// files the page adds, says what a file holds, runs merges and decodes the
// frames the page shows (with Chromium's ImageDecoder), so that the page
// never waits on any of them. The build bundles this module, the
// package and the module's bytes into one script, which the page starts
// from a Blob URL: a page opened from disk may start no worker from a file.
//
// Messages in:  { type: 'inspect', files: [{ id, file }] }
//               { type: 'describe', id, file, name }
//               { type: 'merge', id, files: [File], inputs: [{ file, name, frames, delay }], options }
//                 (an input's `file` is its File's index in `files`)
//               { type: 'thumbnails', id, file, frames, width, height }
//               { type: 'result-frame', request, id, frame }
// Messages out: { type: 'ready', version, simd } or { type: 'unavailable', message }
//               { type: 'inspected', id, gif, images, complete, delays, loop }
//                 or { type: 'unreadable', id, message }
//               { type: 'described', id, info } or { type: 'undescribed', id, message }
//               { type: 'progress', id, phase: 'read' | 'merge', done, total }
//               { type: 'merged', id, blob, width, height, details, milliseconds,
//                 readMilliseconds, images, delays, loop, bytesSaved }
//               { type: 'failed', id, errors: [{ kind, message, input }] }
//               { type: 'thumbnail', id, frame, bitmap }
//               { type: 'result-frame', request, bitmap } or { type: 'result-frame', request, error }

import { load } from 'zoetrix';
import { countImages } from './gif-blocks.mjs';

const READERS = 6;
// Messages whose hints name the page's controls, not the package's options.
const zoetrix = load({ wording: 'page' });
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

// What one file holds, as the program's --info=json says it.
async function describe({ id, file, name }) {
  try {
    const info = await (await zoetrix).inspect(file, { name });
    postMessage({ type: 'described', id, info });
  } catch (error) {
    postMessage({ type: 'undescribed', id, message: String(error?.message ?? error) });
  }
}

async function merge({ id, files, inputs, options }) {
  const started = performance.now();
  try {
    const merger = await zoetrix;
    // The files are read here, so that reading hundreds of them shows as
    // progress too, a few at a time: each read waits on the browser's
    // file system side more than on this thread. Each File is read once,
    // and the rows made of it share its bytes: one data object named again
    // is the same input to the merge, as a file named twice is to the
    // program.
    const bytes = new Array(files.length);
    let next = 0;
    let done = 0;
    const reader = async () => {
      while (next < files.length) {
        const index = next++;
        try {
          bytes[index] = new Uint8Array(await files[index].arrayBuffer());
        } catch {
          const input = inputs.findIndex((row) => row.file === index);
          throw Object.assign(new Error(`Can't open ${inputs[input].name} for reading.`), {
            kind: 'cannot-open-input',
            input,
          });
        }
        done += 1;
        postMessage({ type: 'progress', id, phase: 'read', done, total: files.length });
      }
    };
    await Promise.all(Array.from({ length: READERS }, reader));
    const read = inputs.map(({ file, ...input }) => ({ ...input, data: bytes[file] }));
    const onProgress = (done, total) => postMessage({ type: 'progress', id, phase: 'merge', done, total });
    const merging = performance.now();
    let merged;
    try {
      merged = await merger.merge(read, { ...options, onProgress });
    } catch (error) {
      if (!(error?.input >= 0)) throw error;
      postMessage({ type: 'failed', id, errors: [errorOf(error), ...await laterErrors(merger, read, error.input, options)] });
      return;
    }
    const { gif, details, bytesSaved } = merged;
    const milliseconds = performance.now() - merging;
    const readMilliseconds = merging - started;
    const { images, delays, loop } = countImages(gif);
    // The page gets the animation as a Blob made here: making one of a
    // hundred megabytes copies them, which the page's thread need not do.
    const width = gif[6] | (gif[7] << 8);
    const height = gif[8] | (gif[9] << 8);
    const blob = new Blob([gif], { type: 'image/gif' });
    result?.decoder?.close();
    result = { id, gif, decoder: null };
    postMessage({
      type: 'merged', id, blob, width, height, details, milliseconds, readMilliseconds, images, delays, loop, bytesSaved,
    });
  } catch (error) {
    postMessage({ type: 'failed', id, errors: [errorOf(error)] });
  }
}

const errorOf = (error) => ({
  kind: error?.kind ?? 'internal',
  message: String(error?.message ?? error),
  input: error?.input ?? -1,
});

// The merge stops at the first input it cannot use; the inputs after it are
// each merged alone, to name every one that would stop it too, at once.
// What stops a merge at an input is the input's own (its bytes, its
// frames), so alone it stops the same way. An input with the same bytes and
// frames as one already tried is not tried again.
async function laterErrors(merger, read, failed, { allFrames }) {
  const tried = new Map(read.map(({ data }) => [data, new Set()]));
  tried.get(read[failed].data).add(read[failed].frames);
  const errors = [];
  for (let input = failed + 1; input < read.length; ++input) {
    const { data, frames } = read[input];
    if (tried.get(data).has(frames)) continue;
    tried.get(data).add(frames);
    try {
      await merger.merge([read[input]], { allFrames });
    } catch (error) {
      errors.push({ ...errorOf(error), input });
    }
  }
  return errors;
}

// ---- Frames as Chromium shows them, each drawn over the ones before it ----

// The last animation merged, { id, gif, decoder }, whose frames the
// preview asks for one at a time.
let result = null;

async function resultFrame({ request, id, frame }) {
  try {
    if (result?.id !== id) throw new Error('a later merge replaced it');
    result.decoder ??= new ImageDecoder({ data: result.gif, type: 'image/gif' });
    const { image } = await result.decoder.decode({ frameIndex: frame });
    const bitmap = await createImageBitmap(image);
    image.close();
    postMessage({ type: 'result-frame', request, bitmap }, [bitmap]);
  } catch (error) {
    postMessage({ type: 'result-frame', request, error: String(error?.message ?? error) });
  }
}

// An animation's frames, shrunk to `width` × `height` (small frames grown
// without smoothing), one message each; a frame that cannot be shown ends
// them.
async function thumbnails({ id, file, frames, width, height }) {
  let decoder;
  try {
    decoder = new ImageDecoder({ data: new Uint8Array(await file.arrayBuffer()), type: 'image/gif' });
    for (let frame = 0; frame < frames; ++frame) {
      const { image } = await decoder.decode({ frameIndex: frame });
      const resizeQuality = image.displayWidth < width ? 'pixelated' : 'medium';
      const bitmap = await createImageBitmap(image, { resizeWidth: width, resizeHeight: height, resizeQuality });
      image.close();
      postMessage({ type: 'thumbnail', id, frame, bitmap }, [bitmap]);
    }
  } catch {
    // The frames from one the browser cannot show on stay empty.
  } finally {
    decoder?.close();
  }
}

onmessage = ({ data }) => {
  if (data.type === 'inspect') inspect(data);
  else if (data.type === 'describe') describe(data);
  else if (data.type === 'merge') merge(data);
  else if (data.type === 'thumbnails') thumbnails(data);
  else if (data.type === 'result-frame') resultFrame(data);
};
