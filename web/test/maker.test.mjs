// The page as a maker of animations, in Chromium: frames picked by clicking
// an animation's strip, the preview playing and stepping through what
// Chromium shows, a result that any change marks out of date at once, and
// the Merge bar in sight however long the list is. Downloads are compared
// byte for byte with the zoetrix program's output for the same files.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  asThePage, downloadResult, launch, mergeOnPage, openPage, rowCount, rowsScanned, smallFiles, stripsDrawn, zoetrix,
} from './browser.mjs';
import { gifFrame } from './gif-writer.mjs';

let browser;
const files = smallFiles();
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
  files.remove();
});

async function withPage(body, options) {
  const session = await openPage(browser, 'file', options);
  try {
    await body(session.page, session);
    assert.deepEqual(session.errors, []);
  } finally {
    await session.close();
  }
}

async function addFiles(page, names) {
  await page.getByLabel('Add GIF files').setInputFiles(names.map(files.path));
  await rowCount(page, names.length);
  await rowsScanned(page);
}

const row = (page, name) => page.locator('#rows .row').filter({ has: page.locator('.name', { hasText: name }) });
const pressedFrames = (strip) =>
  strip.evaluate((s) => [...s.children].flatMap((b, i) => (b.getAttribute('aria-pressed') === 'true' ? [i] : [])));
const linkToDownload = (page) => page.getByRole('link', { name: /^Download/ });

describe('frames picked by clicking an animation\'s strip', () => {
  const cases = [
    {
      what: 'from the first frame: clicks add frames and take the first out',
      clicks: [3, 5, 6, 7, 0],
      field: '3, 5-7',
      frames: [3, 5, 6, 7],
    },
    {
      what: 'with All frames: a click leaves a frame out',
      allFrames: true,
      clicks: [4, 11],
      field: '0-3, 5-10',
      frames: [0, 1, 2, 3, 5, 6, 7, 8, 9, 10],
    },
    {
      what: 'after a typed backward run: a click adds a frame before it, the run stays backward',
      typed: '9-7',
      clicks: [2],
      field: '2, 9-7',
      frames: [2, 9, 8, 7],
    },
  ];
  for (const { what, allFrames = false, typed, clicks, field, frames } of cases) {
    test(`${what}: the program's bytes for anim.gif#N…`, () => withPage(async (page) => {
      await addFiles(page, ['anim.gif', 'frame01.gif']);
      if (allFrames) await page.getByLabel('All frames').check();
      const anim = row(page, 'anim.gif');
      const strip = anim.getByRole('toolbar', { name: /^Pick frames of anim\.gif/ });
      assert.equal(await strip.getByRole('button').count(), 12);
      // A still has no strip.
      assert.equal(await row(page, 'frame01.gif').getByRole('toolbar').count(), 0);
      if (typed) await anim.getByLabel(/^Frames of anim\.gif/).fill(typed);
      for (const frame of clicks) await strip.getByRole('button', { name: `Frame ${frame}`, exact: true }).click();
      assert.equal(await anim.getByLabel(/^Frames of anim\.gif/).inputValue(), field);
      assert.deepEqual(await pressedFrames(strip), [...new Set(frames)].sort((a, b) => a - b));
      // The frames picked keep their own delays, and the row says so.
      assert.equal(await anim.getByLabel(/^Delay of anim\.gif/).getAttribute('placeholder'), 'own');

      await mergeOnPage(page);
      const native = zoetrix(asThePage(['-q', '-l0', ...(allFrames ? ['-a'] : []),
        ...frames.map((n) => `anim.gif#${n}`), 'frame01.gif']), files.dir);
      assert.equal(native.status, 0);
      assert.deepEqual((await downloadResult(page)).gif, native.gif);
    }));
  }

  test('the strip shows the frames a row gives, and keys move along it', () => withPage(async (page) => {
    await addFiles(page, ['anim.gif']);
    await stripsDrawn(page);
    const anim = row(page, 'anim.gif');
    const strip = anim.getByRole('toolbar');
    const frames = anim.getByLabel(/^Frames of anim\.gif/);
    assert.equal(await anim.getByLabel(/^Delay of anim\.gif/).getAttribute('placeholder'), '50');
    for (const [text, pressed] of [['', [0]], ['-3-', [9, 10, 11]], ['0, 12', []], ['4, 2', [2, 4]]]) {
      await frames.fill(text);
      assert.deepEqual(await pressedFrames(strip), pressed, text);
    }
    await page.getByLabel('All frames').check();
    await frames.fill('');
    assert.deepEqual(await pressedFrames(strip), [...Array(12).keys()]);
    // One Tab stop; the arrow keys and End move along, Space picks.
    await strip.getByRole('button', { name: 'Frame 0', exact: true }).focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('End');
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Frame 11');
    assert.equal(await frames.inputValue(), '0-10');
    assert.deepEqual(await strip.evaluate((s) => [...s.children].map((b) => b.tabIndex).filter((t) => t === 0).length), 1);
  }));
});

describe('the preview', () => {
  // The preview's pixels against frame `frame` of the download as
  // Chromium's own decoder draws it, and against the frame before it.
  const comparePixels = (page, frame) => page.evaluate(async (n) => {
    const canvas = document.getElementById('preview');
    const pixels = (source) => {
      const off = new OffscreenCanvas(canvas.width, canvas.height);
      off.getContext('2d').drawImage(source, 0, 0);
      return off.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    };
    const shown = pixels(canvas);
    const data = await (await fetch(document.getElementById('download').href)).arrayBuffer();
    const decoder = new ImageDecoder({ data, type: 'image/gif' });
    const decoded = [];
    for (const index of [n, (n + 11) % 12]) {
      const { image } = await decoder.decode({ frameIndex: index });
      decoded.push(pixels(image));
      image.close();
    }
    const differing = (a, b) => a.reduce((sum, byte, i) => sum + (byte !== b[i]), 0);
    return { fromFrame: differing(shown, decoded[0]), fromFrameBefore: differing(shown, decoded[1]) };
  }, frame);

  test('plays, pauses and steps through the frames Chromium shows, scaled up without smoothing', () => withPage(async (page) => {
    await addFiles(page, ['anim.gif']);
    await page.getByLabel('All frames').check();
    await mergeOnPage(page);
    assert.match(await page.locator('#facts').textContent(), /^12 frames · 96 × 96 px · 0\.96 s, loops forever · /);
    // Playing: the frames follow each other, through the last to the first.
    const played = await page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('preview');
      const seen = [];
      const watch = () => {
        if (seen.at(-1) !== canvas.dataset.frame) seen.push(canvas.dataset.frame);
        if (seen.length >= 16) resolve(seen.map(Number));
        else requestAnimationFrame(watch);
      };
      watch();
    }));
    assert.ok(played.slice(1).every((frame, i) => frame === (played[i] + 1) % 12), played.join(' '));
    const play = page.locator('#play');
    assert.equal(await play.textContent(), 'Pause');
    await play.click();
    assert.equal(await play.textContent(), 'Play');
    const paused = await page.locator('#preview').getAttribute('data-frame');
    await page.waitForTimeout(400);
    assert.equal(await page.locator('#preview').getAttribute('data-frame'), paused);

    // Steps: the frame after, then back past the first to the last.
    const steps = [['Next frame', (Number(paused) + 1) % 12]];
    for (let frame = steps[0][1] - 1; frame >= -1; --frame) steps.push(['Previous frame', (frame + 12) % 12]);
    for (const [button, frame] of steps) {
      await page.getByRole('button', { name: button }).click();
      await page.waitForFunction((n) => document.getElementById('preview').dataset.frame === String(n), frame);
      const { fromFrame, fromFrameBefore } = await comparePixels(page, frame);
      assert.equal(fromFrame, 0, `frame ${frame}`);
      assert.ok(fromFrameBefore > 0, `frame ${frame} differs from the one before`);
    }
    assert.equal(await page.locator('#position').textContent(), 'Frame #11 of 12 · at 0.88 s of 0.96 s');
    // 96 pixels shown as a whole number of times as many, not smoothed.
    const { shownWidth, rendering } = await page.locator('#preview').evaluate((canvas) => ({
      shownWidth: canvas.getBoundingClientRect().width, rendering: getComputedStyle(canvas).imageRendering,
    }));
    assert.ok(shownWidth >= 192 && shownWidth % 96 === 0, `shown ${shownWidth} px wide`);
    assert.equal(rendering, 'pixelated');

    // With a loop count (all frames keep anim.gif's own, forever, unless
    // set) it plays that many more times and stops on the last frame.
    await page.getByLabel('Loop count', { exact: true }).check();
    await mergeOnPage(page);
    await page.waitForFunction(() => document.getElementById('play').textContent === 'Play', null, { timeout: 20_000 });
    assert.equal(await page.locator('#preview').getAttribute('data-frame'), '11');
    assert.equal((await comparePixels(page, 11)).fromFrame, 0);
  }));
});

describe('the result follows the page', () => {
  const outOfDate = async (page, what) => {
    assert.equal(await page.locator('#stale').isVisible(), true, what);
    assert.equal(await linkToDownload(page).count(), 0, what);
    assert.equal(await page.locator('#download').getAttribute('href'), null, what);
    assert.equal(await page.locator('#status').textContent(), 'The result is out of date: Merge again.', what);
  };

  // Each change after a merge, and the program's arguments for the page
  // as it is after it.
  const changes = [
    ['a frame clicked', (page) => row(page, 'anim.gif').getByRole('button', { name: 'Frame 2', exact: true }).click(),
      ['-l0', 'anim.gif#0', 'anim.gif#2', 'frame01.gif', 'frame02.gif']],
    ['a delay typed', (page) => page.getByLabel(/^Delay of frame02\.gif/).fill('20'),
      ['-l0', 'anim.gif#0', 'anim.gif#2', 'frame01.gif', '-20', 'frame02.gif']],
    ['a row moved', (page) => page.getByRole('button', { name: 'Move frame02.gif up' }).click(),
      ['-l0', 'anim.gif#0', 'anim.gif#2', '-20', 'frame02.gif', '-50', 'frame01.gif']],
    ['a row removed', (page) => page.getByRole('button', { name: 'Remove frame01.gif' }).click(),
      ['-l0', 'anim.gif#0', 'anim.gif#2', '-20', 'frame02.gif']],
    ['an option chosen', (page) => page.getByLabel('Play once').check(),
      ['anim.gif#0', 'anim.gif#2', '-20', 'frame02.gif']],
    ['a file added', (page) => page.getByLabel('Add GIF files').setInputFiles(files.path('frame03.gif')),
      ['anim.gif#0', 'anim.gif#2', '-20', 'frame02.gif', '-50', 'frame03.gif']],
    ['a row duplicated', (page) => page.getByRole('button', { name: /^Duplicate frame03\.gif/ }).click(),
      ['anim.gif#0', 'anim.gif#2', '-20', 'frame02.gif', '-50', 'frame03.gif', 'frame03.gif']],
  ];

  test('any change marks the result out of date at once and takes its Download away; Merge makes it anew', () => withPage(async (page) => {
    await addFiles(page, ['anim.gif', 'frame01.gif', 'frame02.gif']);
    await mergeOnPage(page);
    let args = ['-l0', 'anim.gif', 'frame01.gif', 'frame02.gif'];
    for (const [what, change, next] of changes) {
      assert.deepEqual((await downloadResult(page)).gif, zoetrix(asThePage(['-q', ...args]), files.dir).gif,
        `before ${what}`);
      assert.equal(await page.locator('#stale').isVisible(), false);
      await change(page);
      await outOfDate(page, what);
      args = next;
      await mergeOnPage(page);
    }
    assert.deepEqual((await downloadResult(page)).gif, zoetrix(asThePage(['-q', ...args]), files.dir).gif);
  }));

  test('a change made while it merges leaves the result out of date as it comes', () => withPage(async (page) => {
    await addFiles(page, ['frame01.gif', 'frame02.gif']);
    // The change comes after the merge was sent and before the worker can
    // answer: the answer is a task, and this runs in one.
    await page.evaluate(async () => {
      document.getElementById('merge').click();
      for (let tick = 0; tick < 100 && !document.getElementById('status').textContent.startsWith('Merging'); ++tick) {
        await Promise.resolve();
      }
      const delay = document.getElementById('delay');
      delay.value = '30';
      delay.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.waitForFunction(() => !document.getElementById('output').hidden);
    await outOfDate(page, 'a delay typed while merging');
    await mergeOnPage(page);
    assert.deepEqual((await downloadResult(page)).gif,
      zoetrix(asThePage(['-q', '-l0', '-30', 'frame01.gif', 'frame02.gif']), files.dir).gif);
  }));
});

test('300 files: Merge, the result and the download one click away from the top of the page', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'zoetrix-web-bar-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const names = Array.from({ length: 300 }, (_, i) => `tile${String(i).padStart(3, '0')}.gif`);
  for (const [i, name] of names.entries()) writeFileSync(join(dir, name), gifFrame(16, 16, i));
  await withPage(async (page) => {
    await page.getByLabel('Add GIF files').setInputFiles(names.map((name) => join(dir, name)));
    await page.waitForFunction(() => document.getElementById('summary').textContent.includes('300 images'));
    // From the top, the keyboard's first stop leads to Merge.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.keyboard.press('Tab');
    const skip = page.getByRole('link', { name: 'Skip to Merge' });
    assert.equal(await skip.evaluate((link) => link === document.activeElement), true);
    assert.ok(await skip.isVisible());
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'merge');

    // The button is in sight and on top at the top of the page: clicked
    // without scrolling.
    await page.evaluate(() => window.scrollTo(0, 0));
    const onTop = (id) => page.evaluate((which) => {
      const element = document.getElementById(which);
      const box = element.getBoundingClientRect();
      const inSight = box.top >= 0 && box.bottom <= innerHeight && box.width > 0;
      return inSight && element.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
    }, id);
    assert.equal(await onTop('merge'), true);
    await page.mouse.click(...await page.locator('#merge').evaluate((b) => {
      const box = b.getBoundingClientRect();
      return [box.x + box.width / 2, box.y + box.height / 2];
    }));
    await page.waitForFunction(() => /^Merged /.test(document.getElementById('status').textContent));
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    assert.equal(await onTop('to-result'), true);
    await page.locator('#to-result').click();
    await page.waitForFunction(() => {
      const box = document.getElementById('result-heading').getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight;
    });
    const native = zoetrix(asThePage(['-q', '-l0', ...names]), dir);
    assert.deepEqual((await downloadResult(page)).gif, native.gif);
  }, { viewport: { width: 1280, height: 720 } });
});

test('optimised by default: the bytes of zoetrix -O, and the bytes saved shown', () => withPage(async (page) => {
  await addFiles(page, ['anim.gif', 'frame01.gif']);
  await page.getByLabel('All frames').check();
  await mergeOnPage(page);
  const native = zoetrix(['-q', '-O', '-l0', '-a', 'anim.gif', 'frame01.gif'], files.dir);
  const plain = zoetrix(['-q', '-l0', '-a', 'anim.gif', 'frame01.gif'], files.dir);
  assert.deepEqual((await downloadResult(page)).gif, native.gif);
  const saved = new Intl.NumberFormat('en-US').format(plain.gif.length - native.gif.length);
  assert.match(await page.locator('#facts').textContent(), new RegExp(` ${saved} bytes saved \\(`));
}));
