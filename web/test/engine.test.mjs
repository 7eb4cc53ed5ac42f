// -O and -U in Chromium: what the browser shows of an optimised or
// unoptimised animation is what it shows of the plain merge, pixel for pixel
// and hundredth for hundredth. Chromium's own GIF decoder composes each frame
// (WebCodecs' ImageDecoder gives every frame as the screen shows it, with its
// duration); the native program makes both animations.
//
// What is compared is the displayed timeline: what the screen shows and for
// how long. Frames are not compared one for one, since -O folds a frame that
// shows what the one before showed into that one, adding its delay; so a run
// of frames that show the same screen counts as one, lasting the sum of their
// durations. Each duration is taken as browsers play it: a delay of 0 or 1
// hundredth shows as 10 (ImageDecoder itself reports the delay as written), so
// two frames of 1 are not one frame of 2. -U keeps every frame, so its frames
// are also compared one for one.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { framesDir, launch, serve, sourceDir, zoetrix } from './browser.mjs';

const peer = (name) => join(sourceDir, 'tests/fixtures/peers', name);
const still = (n) => join(framesDir, `frame0${n}.gif`);

// ImageDecoder needs a secure origin: the GIFs are served from 127.0.0.1.
let browser;
let site;
let page;
const dir = mkdtempSync(join(tmpdir(), 'zoetrix-web-engine-'));
before(async () => {
  browser = await launch({ page: false });
  writeFileSync(join(dir, 'index.html'), '<!doctype html><title>Frames as Chromium shows them</title>');
  site = await serve(dir);
  page = await browser.newPage();
  await page.goto(site.url);
});
after(async () => {
  await browser?.close();
  await site?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Every frame of a GIF as Chromium composes it: its size, duration in
// microseconds, pixel format and pixels, in base64.
const decodeInPage = async (name) => {
  const data = await (await fetch(name)).arrayBuffer();
  const decoder = new ImageDecoder({ data, type: 'image/gif' });
  await decoder.tracks.ready;
  await decoder.completed;
  const frames = [];
  for (let i = 0; i < decoder.tracks.selectedTrack.frameCount; ++i) {
    const { image } = await decoder.decode({ frameIndex: i });
    const bytes = new Uint8Array(image.allocationSize());
    await image.copyTo(bytes);
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    frames.push({
      width: image.visibleRect.width, height: image.visibleRect.height, duration: image.duration,
      format: image.format, pixels: btoa(binary),
    });
    image.close();
  }
  decoder.close();
  return frames;
};

// A frame's pixels as RGBA, a transparent pixel as 0, 0, 0, 0 whatever colour
// the decoder left in it (nothing of it shows).
function rgba({ format, width, height, pixels }) {
  const bytes = Buffer.from(pixels, 'base64');
  assert.equal(bytes.length, width * height * 4, `a ${format} frame of ${width} × ${height} in ${bytes.length} bytes`);
  const red = { RGBA: 0, RGBX: 0, BGRA: 2, BGRX: 2 }[format];
  assert.notEqual(red, undefined, `ImageDecoder gave a frame in ${format}`);
  const opaque = format.endsWith('X');
  const out = Buffer.alloc(bytes.length);
  for (let at = 0; at < bytes.length; at += 4) {
    if (!opaque && bytes[at + 3] === 0) continue;
    out[at] = bytes[at + red];
    out[at + 1] = bytes[at + 1];
    out[at + 2] = bytes[at + 2 - red];
    out[at + 3] = opaque ? 255 : bytes[at + 3];
  }
  return out;
}

let served = 0;
/** The frames Chromium shows of `gif`: size, RGBA pixels and duration in µs. */
async function shownFrames(gif) {
  const name = `${served++}.gif`;
  writeFileSync(join(dir, name), gif);
  const frames = await page.evaluate(decodeInPage, name);
  return frames.map((frame) => ({
    width: frame.width, height: frame.height, duration: frame.duration, rgba: rgba(frame),
  }));
}

/** The animation the program makes of `args`, as Chromium shows it. */
async function shownMerge(args) {
  const run = zoetrix(['-q', ...args]);
  assert.equal(run.status, 0, `zoetrix ${args.join(' ')}: ${run.messages.join('\n')}`);
  return shownFrames(run.gif);
}

// Browsers show a delay of 0 or 1 hundredth (0 or 10000 µs) as 10.
const played = (duration) => (duration <= 10000 ? 100000 : duration);

const sameScreen = (a, b) => a.width === b.width && a.height === b.height && a.rgba.equals(b.rgba);

/** What the screen shows and for how long: frames that show the same
 * screen one after another are one run, lasting as long as they play. */
function timeline(frames) {
  const runs = [];
  frames.forEach((frame, index) => {
    const last = runs.at(-1);
    if (last && sameScreen(last, frame)) {
      last.shown += played(frame.duration);
      last.frames.push(index);
    } else {
      runs.push({ ...frame, shown: played(frame.duration), frames: [index] });
    }
  });
  return runs;
}

/** Where two screens first differ, as text; null if they do not. */
function pixelDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return `${a.width} × ${a.height} against ${b.width} × ${b.height}`;
  }
  for (let at = 0; at < a.rgba.length; at += 4) {
    if (a.rgba.compare(b.rgba, at, at + 4, at, at + 4) !== 0) {
      const pixel = at / 4;
      const colour = (rgba) => `(${[...rgba.subarray(at, at + 4)].join(', ')})`;
      return `pixel ${pixel % a.width},${Math.floor(pixel / a.width)} is ${colour(a.rgba)} against ${colour(b.rgba)}`;
    }
  }
  return null;
}

/** How the timeline of `actual` first differs from that of `expected`, as
 * text naming both runs and their frames; null if it does not. */
function timelineDifference(expected, actual) {
  const [want, got] = [timeline(expected), timeline(actual)];
  for (let i = 0; i < Math.max(want.length, got.length); ++i) {
    const [w, g] = [want[i], got[i]];
    const where = `run ${i} (frames ${w?.frames.join(',') ?? 'none'} against ${g?.frames.join(',') ?? 'none'})`;
    if (!w || !g) return `${where}: ${want.length} runs against ${got.length}`;
    const pixels = pixelDifference(w, g);
    if (pixels) return `${where}: ${pixels}`;
    if (w.shown !== g.shown) return `${where}: shown ${w.shown / 1000} ms against ${g.shown / 1000} ms`;
  }
  return null;
}

/** How `actual`'s frames first differ from `expected`'s one for one; null if
 * they do not. */
function frameDifference(expected, actual) {
  if (expected.length !== actual.length) return `${expected.length} frames against ${actual.length}`;
  for (const [i, w] of expected.entries()) {
    const pixels = pixelDifference(w, actual[i]);
    if (pixels) return `frame ${i}: ${pixels}`;
    if (w.duration !== actual[i].duration) return `frame ${i}: ${w.duration} µs against ${actual[i].duration} µs`;
  }
  return null;
}

describe('the comparison tells apart what shows differently', () => {
  const cases = [
    {
      what: 'a frame shown a hundredth longer',
      expected: ['-8', still(1), still(2), still(3)],
      actual: ['-8', still(1), '-9', still(2), '-8', still(3)],
      difference: /^run 1 .*: shown 80 ms against 90 ms$/,
    },
    {
      what: 'two frames swapped',
      expected: ['-8', still(1), still(2), still(3)],
      actual: ['-8', still(2), still(1), still(3)],
      difference: /^run 0 .*: pixel \d+,\d+ is/,
    },
    {
      what: 'two frames of 1 hundredth folded into one of 2',
      expected: ['-1', still(1), still(1)],
      actual: ['-2', still(1)],
      difference: /^run 0 .*: shown 200 ms against 20 ms$/,
    },
    {
      what: 'another animation',
      expected: ['-a', peer('imagemagick-optimize.gif')],
      actual: ['-a', peer('gifsicle-interlaced.gif')],
      difference: /^run 0 .*: pixel \d+,\d+ is/,
    },
  ];
  for (const { what, expected, actual, difference } of cases) {
    test(what, async () => {
      assert.match(timelineDifference(await shownMerge(expected), await shownMerge(actual)) ?? 'none', difference);
    });
  }
});

describe('-O and -U show in Chromium what the plain merge shows', () => {
  const cases = [
    {
      what: 'restore previous from the first frame on, local tables, frames smaller than the screen',
      args: ['-a', peer('imagemagick-previous.gif')],
    },
    {
      what: 'restore background over a transparent screen',
      args: ['-a', peer('imagemagick-background.gif')],
    },
    {
      what: 'what changed over a transparent colour, a local table and then the global one',
      args: ['-a', peer('ffmpeg-testsrc.gif')],
    },
    {
      what: 'two animations joined: one drawn over transparency, one interlaced with disposal 0',
      args: ['-a', peer('imagemagick-optimize.gif'), peer('gifsicle-interlaced.gif')],
    },
    {
      // Repeats whose delays add up (8 + 8), and whose do not: 1 + 1 shows
      // as 20 hundredths, and 40000 + 40000 does not fit.
      what: 'repeated stills, each with a table of its own',
      args: [
        '-8', still(1), still(1), still(2), '-1', still(3), still(3), '-40000', still(4), still(4), '-8', still(1),
      ],
      folds: true,
    },
  ];
  for (const { what, args, folds = false } of cases) {
    for (const engine of [['-O'], ['-U'], ['-U', '-O']]) {
      test(`${engine.join(' ')}: ${what}`, async () => {
        const plain = await shownMerge(args);
        const made = await shownMerge([...engine, ...args]);
        assert.equal(timelineDifference(plain, made), null);
        if (engine.includes('-O')) {
          // A frame that shows what the one before showed is folded into it.
          const fewer = made.length < plain.length;
          assert.equal(fewer, folds, `${made.length} frames of the plain merge's ${plain.length}`);
        } else {
          assert.equal(frameDifference(plain, made), null);
        }
      });
    }
  }
});

describe('-U: frames picked backward show what they showed forward', () => {
  for (const name of ['imagemagick-optimize.gif', 'ffmpeg-testsrc.gif']) {
    test(name, async () => {
      const forward = await shownMerge(['-a', peer(name)]);
      const backward = forward.slice().reverse();
      // The frames build on each other: picked backward without -U they show
      // something else.
      assert.notEqual(frameDifference(backward, await shownMerge([`${peer(name)}#-1-0`])), null);
      assert.equal(frameDifference(backward, await shownMerge(['-U', `${peer(name)}#-1-0`])), null);
      assert.equal(timelineDifference(backward, await shownMerge(['-U', '-O', `${peer(name)}#-1-0`])), null);
    });
  }
});
