// The package against the zoetrix program: the same bytes and the same words
// for the same inputs and options, errors as ZoetrixError with their kind and
// input, every kind of input JavaScript has, and memory that does not grow.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const packageDir = process.env.ZOETRIX_PACKAGE_DIR;
const program = process.env.ZOETRIX_BIN;
const source = process.env.ZOETRIX_SOURCE_DIR;
const { merge, inspect, load, ZoetrixError, version } = await import(join(packageDir, 'zoetrix.mjs'));
// A module whose messages give the program's hints, to compare them with
// the program's own words.
const programWords = await load({ wording: 'command-line' });

const framesDir = join(source, 'examples/frames');
const frames = readdirSync(framesDir)
  .filter((f) => f.endsWith('.gif'))
  .sort()
  .map((f) => join(framesDir, f));
const bytes = (path) => new Uint8Array(readFileSync(path));
const work = mkdtempSync(join(tmpdir(), 'zoetrix-npm-'));
const file = (name, data) => {
  const path = join(work, name);
  writeFileSync(path, data);
  return path;
};

// What the program makes of `args`: its output and its standard error.
function zoetrix(args) {
  const run = spawnSync(program, ['-q', ...args], { maxBuffer: 1 << 28 });
  return { status: run.status, gif: new Uint8Array(run.stdout), err: run.stderr.toString() };
}

// An animation of three frames, made by the program itself.
const animation = file('anim.gif', zoetrix(['-a', '-l3', '-7', ...frames.slice(0, 3)]).gif);
const first = bytes(frames[0]);
// The same frames on a larger screen: each covers only part of it.
const offScreen = file('small.gif', zoetrix(['-a', '--screen=200x150', animation]).gif);
const cut = file('cut.gif', first.subarray(0, first.length - 20));
const tail = file('tail.gif', first.subarray(0, first.length - 1)); // no trailer

const cases = [
  { name: 'defaults', args: frames, inputs: frames, options: {} },
  { name: 'loop and delay', args: ['-l0', '-8', ...frames], inputs: frames, options: { loop: 0, delay: 8 } },
  {
    name: 'options per input',
    args: ['-20', frames[0], '-d1', '-100', frames[1]],
    inputs: [{ data: frames[0], delay: 20 }, { data: frames[1], delay: 100, disposal: 1 }],
    options: {},
  },
  {
    name: 'a transparent colour',
    args: ['-255,255,255', ...frames.slice(0, 4)],
    inputs: frames.slice(0, 4),
    options: { transparent: '#ffffff' },
  },
  {
    name: 'every frame, a fitting screen',
    args: ['-a', '--screen=fit', animation, frames[5]],
    inputs: [animation, frames[5]],
    options: { allFrames: true, screen: 'fit' },
  },
  {
    name: 'a screen size and a shared palette',
    args: ['--screen=320x200', '--share-palette', animation, animation],
    inputs: [animation, animation],
    options: { screen: '320x200', sharePalette: true },
  },
  {
    name: 'selections, one file named twice with its own delays',
    args: ['-10', `${animation}#0-1`, '-50', `${animation}#-1`, frames[4]],
    inputs: [
      { data: animation, frames: '0-1', delay: 10 },
      { data: animation, frames: -1, delay: 50 },
      frames[4],
    ],
    options: {},
  },
  {
    name: 'a reversed selection that bounces, its frames not covering the screen',
    args: ['--bounce', '-l0', `${offScreen}#2-0`],
    inputs: [{ data: offScreen, frames: '2-0' }],
    options: { bounce: true, loop: 0 },
  },
  {
    name: 'slower, with delays rounded',
    args: ['-a', '--speed=0.3', animation],
    inputs: [animation],
    options: { allFrames: true, speed: 0.3 },
  },
  {
    name: 'faster, delays of 7 raised to 2',
    args: ['-a', '--speed=5', animation],
    inputs: [animation],
    options: { allFrames: true, speed: 5 },
  },
  {
    name: 'faster and exact, delays of 7 become 1',
    args: ['-a', '--speed=5,exact', animation],
    inputs: [animation],
    options: { allFrames: true, speed: 5, exactSpeed: true },
  },
  {
    name: 'optimised, every frame',
    args: ['-O', '-a', '-l0', animation, offScreen],
    inputs: [animation, offScreen],
    options: { optimize: true, allFrames: true, loop: 0 },
  },
  {
    name: 'unoptimised frames picked backward, optimised again',
    args: ['-U', '-O', `${offScreen}#2-0`, frames[1]],
    inputs: [{ data: offScreen, frames: '2-0' }, frames[1]],
    options: { unoptimize: true, optimize: true },
  },
  { name: 'damaged: cut after its end code', args: [tail, frames[1]], inputs: [tail, frames[1]], options: {} },
  { name: 'more than one image', args: [animation, frames[1]], inputs: [animation, frames[1]], options: {} },
];

for (const c of cases) {
  test(`the program's bytes and words: ${c.name}`, async () => {
    const expected = zoetrix(c.args);
    assert.equal(expected.status, 0, expected.err);
    // A file named twice is one data object, as it is one file to the program.
    const read = new Map();
    const once = (path) => read.get(path) ?? read.set(path, bytes(path)).get(path);
    const inputs = c.inputs.map((i) =>
      typeof i === 'string' ? { data: once(i), name: i } : { ...i, data: once(i.data), name: i.data },
    );
    const result = await programWords.merge(inputs, c.options);
    assert.deepEqual(result.gif, expected.gif);
    assert.equal(result.warnings.map((w) => `${w}\n`).join(''), expected.err);
    assert.equal(result.details.length, result.warnings.length);
    const plain = c.options.optimize ? zoetrix(c.args.filter((a) => a !== '-O')).gif : result.gif;
    assert.equal(result.bytesSaved, plain.length - result.gif.length);
  });
}

test('errors carry the kind, the program\'s words and the input', async () => {
  const notGif = file('note.txt', 'hello, world\n');
  const expected = zoetrix([frames[0], cut]);
  assert.equal(expected.status, 1);
  await assert.rejects(merge([bytes(frames[0]), { data: bytes(cut), name: cut }]), (e) => {
    assert.ok(e instanceof ZoetrixError);
    assert.equal(e.kind, 'data-cut-short');
    assert.equal(e.input, 1);
    assert.equal(`${e.message}\n`, expected.err);
    return true;
  });
  await assert.rejects(merge([{ data: bytes(notGif), name: notGif }]), {
    kind: 'not-a-gif',
    input: 0,
    message: `${notGif} is not a GIF file`,
  });
  await assert.rejects(merge([]), { kind: 'nothing-to-merge', input: -1 });
  await assert.rejects(merge([bytes(frames[0])], { delay: 70000 }), { kind: 'invalid-argument' });
  await assert.rejects(merge([42]), { kind: 'invalid-argument', input: 0 });
  const beyond = zoetrix([frames[0], `${animation}#5`]);
  await assert.rejects(
    merge([bytes(frames[0]), { data: bytes(animation), name: animation, frames: 5 }]),
    { kind: 'selection-out-of-range', input: 1, message: beyond.err.replace(/\n$/, '') },
  );
  await assert.rejects(merge([{ data: bytes(animation), frames: 1.5 }]), {
    kind: 'invalid-argument',
    input: 0,
  });
  await assert.rejects(merge([bytes(animation)], { speed: 0 }), { kind: 'invalid-argument' });
});

test('inspect says what the program\'s --info=json says', async () => {
  const cutInTheData = file('cut-in-data.gif', bytes(animation).subarray(0, 300));
  // Frames larger than the screen, and data after an end code.
  const tooLarge = file('too-large.gif', zoetrix(['-a', '--screen=4x4', animation]).gif);
  const afterEnd = file('after-end.gif', new Uint8Array([...first.subarray(0, first.length - 2), 1, 0, 0, 0x3b]));
  // The first image with a row less than its codes draw, and a row more.
  const rowsAt = (await inspect(first)).frames[0].offset + 7;
  const withRows = (name, change) => {
    const gif = first.slice();
    gif[rowsAt] += change;
    return file(name, gif);
  };
  const pastTheEnd = withRows('past-the-end.gif', -1);
  const cutShort = withRows('cut-short.gif', 1);
  for (const path of [animation, frames[0], tail, cutInTheData, tooLarge, afterEnd, pastTheEnd, cutShort]) {
    const expected = JSON.parse(new TextDecoder().decode(zoetrix(['--info=json', path]).gif));
    assert.deepEqual(await programWords.inspect(bytes(path), { name: path }), expected.files[0]);
  }
  // Those two show what they are made to.
  assert.notEqual((await inspect(bytes(pastTheEnd))).frames[0].past_last_pixel_at, null);
  assert.notEqual((await inspect(bytes(cutShort))).frames[0].cut_short_at, null);
  if (typeof File === 'function') {
    const named = await inspect(new File([bytes(animation)], 'anim.gif'));
    assert.equal(named.name, 'anim.gif');
    assert.equal(named.frames.length, 3);
  }
  assert.equal((await inspect(bytes(cutInTheData))).damaged, true);
});

test('hints name the package\'s options, or the page\'s controls', async () => {
  const page = await load({ wording: 'page' });
  const anim = bytes(animation);
  const off = { data: first, name: 'small.gif' };
  const cases = [
    {
      what: 'more than one image',
      kind: 'more-than-one-image',
      inputs: [{ data: anim, name: 'anim.gif' }],
      options: {},
      words: 'anim.gif holds more than one image; only its first image is merged (allFrames: true merges them all)',
      page: 'anim.gif holds more than one image; only its first image is merged (choose All frames to merge them all)',
    },
    {
      what: 'a frame outside the screen',
      kind: 'frame-outside-screen',
      inputs: [off],
      options: { screen: '4x4' },
      words: /^Frame of small\.gif is \d+x\d+ at 0,0 and reaches outside the 4x4 screen; viewers cut it off \(screen: 'fit' makes room\)$/,
      page: /^Frame of small\.gif is .* \(choose Screen: fit every frame to make room\)$/,
    },
    {
      what: 'a delay rounded',
      kind: 'delay-rounded',
      inputs: [{ data: anim, name: 'anim.gif', frames: '0' }],
      options: { speed: 0.3 },
      words: 'Delay of anim.gif#0 at speed 0.3: 7 hundredths of a second become 23.33, rounded to 23',
      page: 'Delay of anim.gif#0 at Speed 0.3: 7 hundredths of a second become 23.33, rounded to 23',
    },
    {
      what: 'a delay raised',
      kind: 'delay-raised',
      inputs: [{ data: anim, name: 'anim.gif', frames: '0' }],
      options: { speed: 5 },
      words: 'Delay of anim.gif#0 at speed 5: 7 hundredths of a second become 1.40, which browsers would show as ' +
        '10 hundredths (0.1 s), as they show every delay below 2; 2 written (exactSpeed: true writes 1)',
      page: 'Delay of anim.gif#0 at Speed 5: 7 hundredths of a second become 1.40, which browsers would show as ' +
        '10 hundredths (0.1 s), as they show every delay below 2; 2 written (choosing Exact delays writes 1)',
    },
  ];
  for (const c of cases) {
    for (const [module, expected] of [[{ merge }, c.words], [page, c.page]]) {
      const { warnings, details } = await module.merge(c.inputs, c.options);
      assert.equal(warnings.length, 1, c.what);
      assert.equal(details[0].kind, c.kind, c.what);
      if (typeof expected === 'string') assert.equal(warnings[0], expected, c.what);
      else assert.match(warnings[0], expected, c.what);
    }
  }
  await assert.rejects(merge([]), {
    message: 'Nothing to merge: merge() was given no input; give it an array of GIFs, for example merge([first, second], { delay: 100 })',
  });
  await assert.rejects(merge([{ data: anim, name: 'a.gif', frames: '1-x' }]), {
    kind: 'bad-selection',
    message: "Bad frame selection a.gif#1-x: '1-x' selects no frames; give frames a frame's number (counted from 0, or from the end when negative: -1 is the last), or 'N-M' (N to M, backwards when M is less) or 'N-' (N to the last)",
  });
  await assert.rejects(page.merge([]), { message: /^Nothing to merge: no GIF file was added; add them with Add GIF files/ });
});

test('a bad argument is a ZoetrixError of kind invalid-argument naming the option', async () => {
  const data = bytes(frames[0]);
  const detached = data.slice().buffer;
  structuredClone(detached, { transfer: [detached] });
  const detachedView = new Uint8Array(data.slice().buffer);
  structuredClone(detachedView.buffer, { transfer: [detachedView.buffer] });
  const cases = [
    [() => merge([data], { screen: 'FIT' }), 'screen must be "first", "fit", "WxH" (such as "640x480") or { width, height }, not "FIT"'],
    [() => merge([data], { screen: '640x' }), 'screen must be "first", "fit", "WxH" (such as "640x480") or { width, height }, not "640x"'],
    [() => merge([data], { screen: 123 }), 'screen must be "first", "fit", "WxH" (such as "640x480") or { width, height }, not 123'],
    [() => merge([data], { screen: { width: 640 } }), 'screen height must be a whole number from 1 to 65535, not NaN'],
    [() => merge([data], { screen: '0x10' }), 'screen width must be a whole number from 1 to 65535, not 0'],
    [() => merge([data], null), "merge's options must be an object, not null"],
    [() => inspect(data, null), "inspect's options must be an object, not null"],
    [() => load(null), "load's options must be an object, not null"],
    [() => load({ keepMemory: -1 }), 'keepMemory must be a number of bytes, 0 or more, not -1'],
    [() => merge([data], { onProgress: 5 }), 'onProgress must be a function, not 5'],
    [() => merge([data], { allFrames: 'yes' }), 'allFrames must be true or false, not "yes"'],
    [() => merge([data], { bounce: 1 }), 'bounce must be true or false, not 1'],
    [() => merge([data], { speed: 5, exactSpeed: 'yes' }), 'exactSpeed must be true or false, not "yes"'],
    [() => merge([data], { optimize: 1 }), 'optimize must be true or false, not 1'],
    [() => merge([data, detached]), 'input 2 is a detached ArrayBuffer: its bytes were transferred away', 1],
    [() => merge([{ data: detachedView }]), 'input 1 is a detached ArrayBuffer: its bytes were transferred away', 0],
    [() => inspect(detached), 'the input is a detached ArrayBuffer: its bytes were transferred away'],
    [() => merge([{ data, name: 5 }]), 'name must be a string, not 5', 0],
    [() => merge('a.gif'), 'inputs must be an array, not "a.gif"'],
  ];
  for (const [call, message, input = -1] of cases) {
    await assert.rejects(call(), (error) => {
      assert.ok(error instanceof ZoetrixError, message);
      assert.deepEqual({ kind: error.kind, message: error.message, input: error.input },
        { kind: 'invalid-argument', message, input });
      return true;
    });
  }
});

// After a call that leaves an instance more memory than it keeps, the
// next call gets a fresh one, and the memory goes back to the engine.
test('memory is given back after a large merge', async () => {
  const zoetrix = await load({ keepMemory: 32 << 20 });
  const fresh = zoetrix.memoryBytes();
  const data = bytes(frames[0]);
  const small = (await zoetrix.merge([data, data])).gif;
  assert.equal(zoetrix.memoryBytes(), fresh);
  // The same bytes twenty thousand times: an animation of some 24 MB.
  const many = new Array(20000).fill(data);
  const large = await zoetrix.merge(many);
  assert.equal(zoetrix.memoryBytes(), 0);
  assert.deepEqual((await zoetrix.merge([data, data])).gif, small);
  assert.equal(zoetrix.memoryBytes(), fresh);
  assert.deepEqual(large.gif.subarray(0, small.length - 1), small.subarray(0, small.length - 1));
  // Kept for none: every call gets an instance of its own.
  const none = await load({ keepMemory: 0 });
  await none.merge([data]);
  assert.equal(none.memoryBytes(), 0);
  assert.deepEqual((await none.merge([data, data])).gif, small);
});

// A merge that reads each input as it is added holds one input's copy at a
// time, so its memory grows for the animation alone; one that holds every
// input until it ends (screen "fit") grows for their copies too, about as
// much again (28 MB here, beyond the 16 MiB an instance starts with).
test('memory grows for the copies a merge holds at once', async () => {
  const animation12 = zoetrix(['-a', ...frames]).gif;
  const inputs = Array.from({ length: 2000 }, () => animation12.slice());
  const held = async (options) => {
    const zoetrix = await load({ keepMemory: Infinity });
    await zoetrix.merge(inputs, options);
    return zoetrix.memoryBytes();
  };
  const readOneByOne = await held({});
  const all = await held({ screen: 'fit' });
  assert.ok(readOneByOne < all * 0.75, `${readOneByOne} bytes of memory, against ${all} holding them all`);
});

test('the size wasm/README.md gives is the one the build measured', () => {
  const measured = JSON.parse(readFileSync(process.env.ZOETRIX_PACKAGE_SIZE, 'utf8')).simd.gzip;
  const readme = readFileSync(join(source, 'wasm/README.md'), 'utf8');
  const said = /is about (\d+) kB gzipped/.exec(readme);
  assert.ok(said, 'wasm/README.md gives no size');
  // Within a tenth: a figure the build has left behind fails.
  assert.ok(Math.abs(Number(said[1]) * 1000 - measured) <= measured / 10,
    `wasm/README.md says about ${said[1]} kB; the build measured ${measured} bytes`);
});

test('every kind of input JavaScript has', async () => {
  const data = bytes(frames[0]);
  const copy = () => data.slice();
  const expected = (await merge([data, data])).gif;
  for (const make of [
    () => copy().buffer,
    () => new DataView(copy().buffer),
    () => new Blob([copy()]),
    ...(typeof File === 'function' ? [() => new File([copy()], 'f.gif')] : []),
  ]) {
    assert.deepEqual((await merge([make(), make()])).gif, expected);
  }
});

test('both builds, and a module handed over', async () => {
  const portable = await load({ simd: false });
  const simd = await load({ simd: true });
  assert.equal(portable.simd, false);
  assert.equal(simd.simd, true);
  const handed = await load({ wasm: readFileSync(process.env.ZOETRIX_WASM_PORTABLE) });
  assert.equal(handed.simd, false);
  assert.equal(portable.version, version);
  const inputs = frames.map(bytes);
  const made = (await portable.merge(inputs)).gif;
  assert.deepEqual((await simd.merge(inputs)).gif, made);
  assert.deepEqual((await handed.merge(inputs)).gif, made);
});

test('memory does not grow over a thousand merges', async () => {
  const zoetrix = await load();
  const inputs = frames.map(bytes);
  const grown = [];
  for (let i = 0; i < 1000; ++i) {
    await zoetrix.merge(inputs, { loop: 0, allFrames: i % 2 === 0 });
    await assert.rejects(zoetrix.merge([inputs[0], inputs[0].subarray(0, 100)]));
    if (i === 10 || i === 999) grown.push(zoetrix.memoryBytes());
  }
  assert.equal(grown[1], grown[0]);
});

test('the version is the program\'s', () => {
  assert.equal(`zoetrix ${version}\n`, execFileSync(program, ['--version']).toString());
});
