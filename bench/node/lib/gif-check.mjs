// Checks a merged animation against its inputs by decoding both with omggif.
//
// Each frame is decoded on its own into a transparent canvas the size of the
// file's logical screen, without compositing it over earlier frames, and is
// described by its rectangle and a hash of the RGBA pixels inside it: the
// colours its indices stand for in the colour table the frame is drawn with
// (its local table, or the global one), with transparent pixels left at
// zero. Two frames with the same description show the same picture, however
// their colour tables or LZW streams are laid out.

import { createHash } from 'node:crypto';
import omggif from 'omggif';

const { GifReader } = omggif;

/** Opens GIF bytes with omggif; throws an Error naming `what` if they do not parse. */
export function openGif(bytes, what) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  try {
    return new GifReader(u8);
  } catch (e) {
    throw new Error(`${what}: omggif cannot read it as a GIF: ${e.message}`);
  }
}

/** The RGBA pixels of one frame's rectangle, cut out of a fresh canvas. */
export function framePixels(reader, index) {
  const info = reader.frameInfo(index);
  const canvas = new Uint8Array(reader.width * reader.height * 4);
  reader.decodeAndBlitFrameRGBA(index, canvas);
  if (info.x === 0 && info.y === 0 && info.width === reader.width && info.height === reader.height) {
    return canvas;
  }
  const out = new Uint8Array(info.width * info.height * 4);
  for (let row = 0; row < info.height; row++) {
    const from = ((info.y + row) * reader.width + info.x) * 4;
    out.set(canvas.subarray(from, from + info.width * 4), row * info.width * 4);
  }
  return out;
}

/** Rectangle, timing and pixel hash of one frame. */
export function describeFrame(reader, index) {
  const info = reader.frameInfo(index);
  const pixels = framePixels(reader, index);
  return {
    x: info.x,
    y: info.y,
    width: info.width,
    height: info.height,
    delay: info.delay,
    pixels: createHash('sha1').update(pixels).digest('hex'),
  };
}

/** The description of each input's first image, in order. */
export function describeInputs(files) {
  return files.map((f) => describeFrame(openGif(f.bytes, f.name), 0));
}

/**
 * Checks an animation against the inputs it was made from.
 *
 * Always: it parses, holds one frame per input, loops forever (loop count
 * 0), and every frame waits `delayCs` hundredths of a second. With
 * `lossless`, every frame must also show exactly its input's pixels at the
 * input's place. Without it (a peer that re-quantises), the first and last
 * frames are compared pixel by pixel and the mean difference per channel is
 * reported.
 *
 * Returns { ok, problems: string[], frames, detail }.
 */
export function checkAnimation(gifBytes, files, inputFrames, { delayCs, lossless }) {
  const problems = [];
  let reader;
  try {
    reader = openGif(gifBytes, 'the output');
  } catch (e) {
    return { ok: false, problems: [e.message], frames: 0, detail: '' };
  }
  const n = reader.numFrames();
  if (n !== files.length) problems.push(`${n} frames, expected ${files.length}`);
  if (reader.loopCount() !== 0) {
    problems.push(`loop count ${reader.loopCount() === null ? 'absent (plays once)' : reader.loopCount()}, expected 0 (forever)`);
  }
  const wrongDelay = [];
  for (let i = 0; i < n; i++) {
    const d = reader.frameInfo(i).delay;
    if (d !== delayCs) wrongDelay.push(`frame ${i + 1}: ${d}`);
  }
  if (wrongDelay.length) {
    problems.push(`delay not ${delayCs}: ${wrongDelay.slice(0, 3).join(', ')}${wrongDelay.length > 3 ? ` (${wrongDelay.length} frames)` : ''}`);
  }
  let detail = '';
  const count = Math.min(n, files.length);
  if (lossless) {
    const differ = [];
    for (let i = 0; i < count; i++) {
      let got;
      try {
        got = describeFrame(reader, i);
      } catch (e) {
        differ.push(`frame ${i + 1} does not decode: ${e.message}`);
        continue;
      }
      const want = inputFrames[i];
      if (got.x !== want.x || got.y !== want.y || got.width !== want.width || got.height !== want.height) {
        differ.push(`frame ${i + 1} (${files[i].name}) at ${got.x},${got.y} ${got.width}x${got.height}, input at ${want.x},${want.y} ${want.width}x${want.height}`);
      } else if (got.pixels !== want.pixels) {
        differ.push(`frame ${i + 1} (${files[i].name}) pixels differ from the input's`);
      }
    }
    if (differ.length) problems.push(`${differ.length} of ${count} frames differ: ${differ.slice(0, 3).join('; ')}`);
    else detail = `all ${count} frames equal their inputs' pixels`;
  } else if (count > 0) {
    const diffs = [];
    for (const i of [...new Set([0, count - 1])]) {
      const a = framePixels(reader, i);
      const b = framePixels(openGif(files[i].bytes, files[i].name), 0);
      if (a.length !== b.length) {
        problems.push(`frame ${i + 1} is ${a.length / 4} pixels, its input ${b.length / 4}`);
        continue;
      }
      let sum = 0;
      let same = 0;
      for (let p = 0; p < a.length; p += 4) {
        const d = Math.abs(a[p] - b[p]) + Math.abs(a[p + 1] - b[p + 1]) + Math.abs(a[p + 2] - b[p + 2]);
        sum += d;
        if (d === 0) same++;
      }
      const px = a.length / 4;
      diffs.push(`frame ${i + 1}: mean |difference| ${(sum / (3 * px)).toFixed(2)} per channel, ${((100 * same) / px).toFixed(1)}% of pixels exact`);
    }
    detail = `lossy; ${diffs.join('; ')}`;
  }
  return { ok: problems.length === 0, problems, frames: n, detail };
}
