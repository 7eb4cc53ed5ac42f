// The output check is what lets the benchmark call a peer's output right:
// these cases make animations that are right, and wrong in one way each.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import gifenc from 'gifenc';

import { checkAnimation, describeInputs } from '../lib/gif-check.mjs';

const { GIFEncoder } = gifenc;
const W = 4;
const H = 3;

// Three 4x3 frames, each with a colour table of its own.
const FRAMES = [0, 1, 2].map((k) => ({
  palette: [
    [10 * k, 0, 0],
    [0, 200, 0],
    [0, 0, 250 - k],
    [255, 255, 255],
  ],
  index: Uint8Array.from({ length: W * H }, (_, i) => (i + k) % 4),
}));

function encode(frames, { delay = 100, repeat = 0 } = {}) {
  const enc = GIFEncoder();
  for (const f of frames) enc.writeFrame(f.index, W, H, { palette: f.palette, delay, repeat });
  enc.finish();
  return enc.bytes();
}

const inputs = FRAMES.map((f, i) => ({ name: `f${i}.gif`, bytes: encode([f]) }));
const inputFrames = describeInputs(inputs);

// The same picture told with the colour table reversed and the indices to
// match: other bytes, same pixels.
const reversed = (f) => ({ palette: [...f.palette].reverse(), index: f.index.map((i) => 3 - i) });

const cases = [
  { name: 'the same frames', gif: encode(FRAMES), ok: true },
  { name: 'the same pixels through other colour tables', gif: encode(FRAMES.map(reversed)), ok: true },
  { name: 'a frame left out', gif: encode(FRAMES.slice(0, 2)), problem: /2 frames, expected 3/ },
  { name: 'another delay', gif: encode(FRAMES, { delay: 200 }), problem: /delay not 10: frame 1: 20/ },
  { name: 'no loop block', gif: encode(FRAMES, { repeat: -1 }), problem: /loop count absent/ },
  { name: 'a loop count other than forever', gif: encode(FRAMES, { repeat: 3 }), problem: /loop count 3/ },
  {
    name: 'one pixel moved to another index',
    gif: encode(FRAMES.map((f, i) => (i === 1 ? { ...f, index: f.index.map((v, p) => (p === 5 ? (v + 1) % 4 : v)) } : f))),
    problem: /1 of 3 frames differ: frame 2 \(f1\.gif\) pixels differ/,
  },
  {
    name: 'one colour of a table changed',
    gif: encode(FRAMES.map((f, i) => (i === 2 ? { ...f, palette: f.palette.map((c, j) => (j === 0 ? [1, 2, 3] : c)) } : f))),
    problem: /frame 3 \(f2\.gif\) pixels differ/,
  },
  { name: 'not a GIF', gif: new TextEncoder().encode('GIF? no'), problem: /omggif cannot read it/ },
];

for (const c of cases) {
  test(`lossless check: ${c.name}`, () => {
    const r = checkAnimation(c.gif, inputs, inputFrames, { delayCs: 10, lossless: true });
    if (c.ok) {
      assert.deepEqual(r.problems, []);
      assert.equal(r.detail, "all 3 frames equal their inputs' pixels");
    } else {
      assert.equal(r.ok, false);
      assert.match(r.problems.join('; '), c.problem);
    }
  });
}

test('lossy check: measures how far the first and last frames moved', () => {
  const shifted = FRAMES.map((f) => ({ ...f, palette: f.palette.map(([r, g, b]) => [r, g, Math.min(255, b + 3)]) }));
  const r = checkAnimation(encode(shifted), inputs, inputFrames, { delayCs: 10, lossless: false });
  assert.equal(r.ok, true);
  // Blue moves by 3 in every colour but white, which shows on 3 of the 12
  // pixels: 9 pixels x 3 / (12 pixels x 3 channels).
  assert.match(r.detail, /frame 1: mean \|difference\| 0\.75 per channel, 25\.0% of pixels exact/);
  assert.match(r.detail, /frame 3: mean \|difference\| 0\.75 per channel, 25\.0% of pixels exact/);
});
