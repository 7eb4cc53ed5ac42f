// The page in Chromium, opened from disk and from a server: files added
// through the picker, reordered, options set, merged and downloaded; the
// download must be byte for byte what the zoetrix program makes of the same
// files and options (the page loops forever unless told otherwise, as -l0
// does), and every message the program's facts in the page's own words,
// next to the row it is about.

import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  asThePage, decodePreview, downloadResult, framesDir, launch, openPage, rowCount, rowNames, rowsScanned,
  shownMessages, sourceDir, zoetrix,
} from './browser.mjs';
import { gifFrame } from './gif-writer.mjs';

const frames = readdirSync(framesDir).filter((name) => name.endsWith('.gif')).sort();
const framePath = (name) => join(framesDir, name);

// The command line's delay options for files in `order` whose delays are
// `delays[name]` or else `all`: a delay option holds for every file after it.
function withDelays(order, delays, all) {
  const args = [];
  let current = null;
  for (const name of order) {
    const delay = delays[name] ?? all;
    if (delay !== current) args.push(`-${delay}`);
    current = delay;
    args.push(name);
  }
  return args;
}

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

for (const origin of ['file', 'http']) {
  test(`from ${origin}: add, reorder, set options, merge and download the program's bytes`, async () => {
    const session = await openPage(browser, origin);
    const { page } = session;
    try {
      // Offline from here on: everything the page needs is in it.
      await session.context.setOffline(true);
      // Files picked together go in name order, whatever order they come in.
      await page.getByLabel('Add GIF files').setInputFiles(frames.slice().reverse().map(framePath));
      await rowCount(page, frames.length);
      assert.deepEqual(await rowNames(page), frames);
      await rowsScanned(page);
      const facts = await page.locator('#rows .facts').allTextContents();
      for (const [i, name] of frames.entries()) {
        const gif = readFileSync(framePath(name));
        const size = `${gif.readUInt16LE(6)} × ${gif.readUInt16LE(8)} px`;
        assert.match(facts[i], new RegExp(`^${size} · .* · 1 frame$`), name);
      }

      // Reorder with a button and by dragging, then remove a row.
      await page.getByRole('button', { name: 'Move frame03.gif up' }).click();
      const lastRow = page.locator('#rows .row').filter({ hasText: 'frame12.gif' });
      const firstRow = page.locator('#rows .row').filter({ hasText: 'frame01.gif' });
      await lastRow.locator('.handle').dragTo(firstRow, { targetPosition: { x: 30, y: 3 } });
      await page.getByRole('button', { name: 'Remove frame05.gif' }).click();
      const order = ['frame12.gif', 'frame01.gif', 'frame03.gif', 'frame02.gif', 'frame04.gif',
        ...frames.slice(5, 11)];
      assert.deepEqual(await rowNames(page), order);

      // Every option away from its default, and one row's own delay.
      await page.getByLabel('Loop forever').check();
      await page.getByLabel('Delay for all', { exact: true }).fill('8');
      await page.getByLabel(/^Delay of frame02\.gif/).fill('100');
      await page.getByLabel('Disposal').selectOption('1');
      await page.getByLabel('Make a colour transparent').check();
      await page.getByLabel('Transparent colour').fill('#ff00ff');
      await page.getByLabel('Fit every frame').check();
      await page.getByLabel('Shared palette').check();
      await page.getByLabel('Optimize').uncheck();

      await page.getByRole('button', { name: 'Merge', exact: true }).click();
      await page.getByRole('link', { name: /^Download/ }).waitFor();
      const native = zoetrix(['-q', '-l0', '-d1', '-255,0,255', '--screen=fit', '--share-palette',
        ...withDelays(order, { 'frame02.gif': 100 }, 8)], framesDir);
      assert.equal(native.status, 0);

      const first = await downloadResult(page);
      assert.equal(first.name, 'anim.gif');
      assert.deepEqual(first.gif, native.gif);
      // The download takes the name typed, made a .gif.
      await page.getByLabel('File name').fill('holiday');
      const renamed = await downloadResult(page, () => page.getByRole('link', { name: 'Download holiday.gif' }).click());
      assert.equal(renamed.name, 'holiday.gif');
      assert.deepEqual(renamed.gif, native.gif);

      // The preview is the animation, as Chromium decodes it.
      const screen = [native.gif[6] | (native.gif[7] << 8), native.gif[8] | (native.gif[9] << 8)];
      assert.deepEqual(await decodePreview(page), { frames: order.length, size: screen });
      assert.match(await page.locator('#facts').textContent(), new RegExp(`^${order.length} frames · ${screen[0]} × ${screen[1]} px · `));
      assert.deepEqual((await shownMessages(page)).map((m) => m.text), native.messages);

      assert.deepEqual(session.foreignRequests(), []);
      assert.deepEqual(session.errors, []);
      // And the page's policy forbids connections outright.
      const refused = await page.evaluate(() => new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective));
        fetch('http://127.0.0.1:9/').catch(() => {});
      }));
      assert.equal(refused, 'connect-src');
    } finally {
      await session.close();
    }
  });
}

describe('messages: in the page\'s words, every one at once, next to the row it is about', () => {
  const dir = mkdtempSync(join(tmpdir(), 'zoetrix-web-'));
  after(() => rmSync(dir, { recursive: true, force: true }));
  for (const name of ['frame01.gif', 'frame02.gif']) copyFileSync(framePath(name), join(dir, name));
  // docs/demo.gif holds twelve images; late-cut.gif stops inside its image
  // data; wide.gif is wider than the others' screen. Each case names its
  // files in the order the page lists them.
  copyFileSync(join(sourceDir, 'docs/demo.gif'), join(dir, 'demo.gif'));
  writeFileSync(join(dir, 'late-cut.gif'), readFileSync(framePath('frame03.gif')).subarray(0, 700));
  writeFileSync(join(dir, 'notes.gif'), 'These are notes, not a picture.\n');
  writeFileSync(join(dir, 'wide.gif'), gifFrame(200, 50, 1));
  writeFileSync(join(dir, 'zz-notes.gif'), 'More notes.\n');

  const cases = [
    {
      what: 'an input with several images: only its first is merged; the hint names All frames',
      files: ['demo.gif', 'frame01.gif'],
      facts: { 'demo.gif': / · 12 frames, 0\.96 s$/ },
      shown: [['demo.gif', 'demo.gif holds more than one image; only its first image is merged (choose All frames to merge them all)']],
    },
    {
      what: 'with all frames, the same input merges whole and without a warning',
      files: ['demo.gif', 'frame01.gif', 'frame02.gif'],
      allFrames: true,
      shown: [],
    },
    {
      what: 'a frame wider than the screen: the hint names Screen: fit every frame',
      files: ['frame01.gif', 'wide.gif'],
      shown: [['wide.gif', 'Frame of wide.gif is 200x50 at 0,0 and reaches outside the 96x96 screen; viewers cut it off (choose Screen: fit every frame to make room)']],
    },
    {
      what: 'image data cut short stops the merge at that file',
      files: ['frame01.gif', 'frame02.gif', 'late-cut.gif'],
      facts: { 'late-cut.gif': / · 1 frame, then cut short or damaged$/ },
      shown: [['late-cut.gif', 'late-cut.gif: EOF in data stream']],
      fails: true,
    },
    {
      what: 'a file that is no GIF stops the merge at that file',
      files: ['frame01.gif', 'notes.gif'],
      facts: { 'notes.gif': /the browser cannot show it · .* · not a GIF file$/ },
      shown: [['notes.gif', 'notes.gif is not a GIF file']],
      fails: true,
    },
    {
      what: 'every file that stops the merge is named at one press, next to its row',
      files: ['frame01.gif', 'late-cut.gif', 'notes.gif', 'wide.gif', 'zz-notes.gif'],
      shown: [['late-cut.gif', 'late-cut.gif: EOF in data stream'], ['notes.gif', 'notes.gif is not a GIF file'],
        ['zz-notes.gif', 'zz-notes.gif is not a GIF file']],
      fails: true,
    },
  ];
  for (const { what, files, allFrames, facts = {}, shown: expected, fails } of cases) {
    test(what, async () => {
      const session = await openPage(browser, 'file');
      const { page } = session;
      try {
        await page.getByLabel('Add GIF files').setInputFiles(files.map((name) => join(dir, name)));
        await rowCount(page, files.length);
        assert.deepEqual(await rowNames(page), files);
        if (allFrames) await page.getByLabel('All frames').check();
        await page.waitForFunction(() =>
          [...document.querySelectorAll('#rows .facts')].every((f) => !f.textContent.includes('…')));
        for (const [name, pattern] of Object.entries(facts)) {
          const row = page.locator('#rows .row').filter({ hasText: name });
          assert.match(await row.locator('.facts').textContent(), pattern);
        }
        await page.getByRole('button', { name: 'Merge', exact: true }).click();
        await page.waitForFunction(() =>
          /^(Merged|The merge stopped)/.test(document.getElementById('status').textContent));
        const native = zoetrix(asThePage(['-q', '-l0', ...(allFrames ? ['-a'] : []), ...files]), dir);
        assert.equal(native.status, fails ? 1 : 0);
        const shown = await shownMessages(page);
        assert.deepEqual(shown.map((m) => [m.row, m.text]), expected);
        assert.deepEqual(shown.map((m) => m.kind), expected.map(() => (fails ? 'error' : 'warning')));
        if (fails) {
          // The program stops at the first; the page names the others too.
          assert.deepEqual(native.messages, [expected[0][1]]);
          assert.equal(await page.locator('#output').isHidden(), true);
          assert.equal(await page.locator('#status').textContent(), expected.length === 1
            ? `The merge stopped: ${expected[0][1]}`
            : `The merge stopped: ${expected.length} files cannot be merged as they are, each said next to it.`);
        } else {
          assert.equal(native.messages.length, expected.length);
          assert.deepEqual((await downloadResult(page)).gif, native.gif);
        }
        assert.deepEqual(session.foreignRequests(), []);
      } finally {
        await session.close();
      }
    });
  }

  test('the page\'s own fields: every value out of range named at once, next to its row; files asked for until added', async () => {
    const session = await openPage(browser, 'file');
    const { page } = session;
    try {
      await page.getByRole('button', { name: 'Merge', exact: true }).click();
      assert.equal(await page.locator('#status').textContent(), 'Add at least one GIF file first.');
      await page.getByLabel('Add GIF files').setInputFiles(['frame01.gif', 'frame02.gif'].map((name) => join(dir, name)));
      await rowCount(page, 2);
      assert.equal(await page.locator('#status').textContent(), '');
      await page.getByLabel(/^Delay of frame02\.gif/).fill('70000');
      await page.getByLabel('Speed').fill('5000');
      await page.getByRole('button', { name: 'Merge', exact: true }).click();
      assert.deepEqual((await shownMessages(page)).map((m) => [m.row, m.kind, m.text]), [
        ['frame02.gif', 'error', 'The delay of frame02.gif must be a whole number from 0 to 65535.'],
        [null, 'error', 'The speed must be a number from 0.001 to 1000.'],
      ]);
      assert.equal(await page.locator('#status').textContent(), '2 fields need another value, each said next to it.');
    } finally {
      await session.close();
    }
  });
});

describe('frames picked from an animation, and what a file holds', () => {
  // anim.gif holds twelve frames of 0.08 s; anim-cut.gif stops inside the
  // image data of its sixth frame.
  const dir = mkdtempSync(join(tmpdir(), 'zoetrix-web-frames-'));
  after(() => rmSync(dir, { recursive: true, force: true }));
  const anim = readFileSync(join(sourceDir, 'docs/demo.gif'));
  writeFileSync(join(dir, 'anim.gif'), anim);
  writeFileSync(join(dir, 'anim-cut.gif'), anim.subarray(0, 6500));
  copyFileSync(framePath('frame01.gif'), join(dir, 'frame01.gif'));
  const row = (page, place) => page.locator(`#rows .row:nth-child(${place})`);

  // Adds anim.gif and frame01.gif, and anim.gif again below the first.
  async function twoRowsOfAnim(page) {
    await page.getByLabel('Add GIF files').setInputFiles(['frame01.gif', 'anim.gif'].map((name) => join(dir, name)));
    await rowCount(page, 2);
    await rowsScanned(page);
    // Only the animation's row picks frames.
    assert.deepEqual(await page.locator('#rows .frames:visible').count(), 1);
    await page.getByRole('button', { name: /^Duplicate anim\.gif/ }).click();
    await rowCount(page, 3);
    assert.deepEqual(await rowNames(page), ['anim.gif', 'anim.gif', 'frame01.gif']);
    assert.match(await page.locator('#summary').textContent(), /^2 files in 3 rows, .*, 13 images in all$/);
    // The new row's Frames field has the focus.
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      'Frames of anim.gif (2) (empty: as the options say)');
  }

  test('two rows of one file, bounce and speed, exact or not: the program\'s bytes and warnings', async () => {
    const session = await openPage(browser, 'http');
    const { page } = session;
    try {
      await twoRowsOfAnim(page);
      await page.getByLabel(/^Frames of anim\.gif \(empty/).fill('0-1');
      await page.getByLabel(/^Delay of anim\.gif,/).fill('10');
      await page.getByLabel(/^Delay of anim\.gif \(2\)/).fill('50');
      await page.getByLabel('Bounce').check();
      // The second case picks again a frame the first row has: only as
      // the same input does its colour table go with a shared palette. At
      // 30 times the speed the first row's delays of 10 become 0, raised to
      // 2 unless the delays are exact.
      const cases = [
        { frames: '-1', sharePalette: false, speed: '0.3', exact: false, args: [] },
        { frames: '0', sharePalette: true, speed: '0.3', exact: false, args: ['--share-palette'] },
        { frames: '-1', sharePalette: false, speed: '30', exact: false, args: [] },
        { frames: '-1', sharePalette: false, speed: '30', exact: true, args: [] },
      ];
      for (const { frames, sharePalette, speed, exact, args } of cases) {
        const what = `#${frames} at ${speed}${exact ? ', exact' : ''}`;
        await page.getByLabel(/^Frames of anim\.gif \(2\)/).fill(frames);
        await page.getByLabel('Shared palette').setChecked(sharePalette);
        await page.getByLabel('Speed').fill(speed);
        await page.getByLabel('Exact delays').setChecked(exact);
        await page.getByRole('button', { name: 'Merge', exact: true }).click();
        await page.waitForFunction(() => /^Merged/.test(document.getElementById('status').textContent));

        const native = zoetrix(asThePage(['-q', '-l0', '-10', 'anim.gif#0-1', '-50', `anim.gif#${frames}`,
          'frame01.gif', '--bounce', `--speed=${speed}${exact ? ',exact' : ''}`, ...args]), dir);
        assert.equal(native.status, 0);
        assert.deepEqual((await downloadResult(page)).gif, native.gif, what);
        // The program's warnings, where the page names its Speed field.
        const words = native.messages;
        assert.ok(words.every((m) => m.includes(` at Speed ${speed}: `)), what);
        // Each warning stands next to its row: anim.gif's at 50 is the
        // second row's, frame01.gif's the third's, the others the first's.
        const place = (text) =>
          (/^Delay of anim\.gif#\d+ [^:]*: 50 /.test(text) ? 2 : /^Delay of frame01\.gif /.test(text) ? 3 : 1);
        assert.deepEqual(new Set(words.map(place)), new Set([1, 2, 3]));
        const shown = await shownMessages(page);
        assert.deepEqual(shown.map((m) => m.text), [1, 2, 3].flatMap((p) => words.filter((m) => place(m) === p)), what);
        assert.deepEqual(shown.map((m) => m.place), shown.map((m) => place(m.text)), what);
      }
      assert.deepEqual(session.foreignRequests(), []);
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });

  test('selections the file cannot give stop the merge, all named at once in the page\'s words, next to their rows', async () => {
    const session = await openPage(browser, 'file');
    const { page } = session;
    const outOfRange = 'Frames "12-14" of anim.gif pick frames that anim.gif does not have: it has 12 frames, 0 to 11 (-1 is the last)';
    const noSelection = 'Frames "2-x" of anim.gif (2) select no frames; write N (frame N, counted from 0), ' +
      'N-M (N to M, backwards when M is less), N- (N to the last) or -N (counted from the end: -1 is the last), ' +
      'several separated by commas, or click the frames to pick them';
    try {
      await twoRowsOfAnim(page);
      const cases = [
        { frames: ['12-14', ''], args: ['anim.gif#12-14', 'anim.gif', 'frame01.gif'], shown: [[1, outOfRange]] },
        { frames: ['', '2-x'], args: ['anim.gif', 'anim.gif#2-x', 'frame01.gif'], shown: [[2, noSelection]] },
        { frames: ['12-14', '0, 2-x'], args: ['anim.gif#12-14', 'anim.gif#0', 'anim.gif#2-x', 'frame01.gif'],
          shown: [[1, outOfRange], [2, noSelection]] },
      ];
      for (const { frames, args, shown } of cases) {
        for (const [p, text] of frames.entries()) await row(page, p + 1).locator('.frames').fill(text);
        await page.getByRole('button', { name: 'Merge', exact: true }).click();
        await page.waitForFunction(() => /^The merge stopped/.test(document.getElementById('status').textContent));
        // The program stops at the first, in its own words.
        const native = zoetrix(asThePage(['-q', ...args]), dir);
        assert.equal(native.status, 1);
        assert.equal(native.messages.length, 1);
        assert.match(native.messages[0], /#/);
        assert.deepEqual(await shownMessages(page),
          shown.map(([place, text]) => ({ row: 'anim.gif', place, kind: 'error', text })), frames.join(' / '));
      }
    } finally {
      await session.close();
    }
  });

  // The table's cells against `zoetrix --info=json` and `--info` of the same file.
  for (const name of ['anim.gif', 'anim-cut.gif']) {
    test(`Inspect ${name}: a table of its frames and its problems, as the program reads it`, async () => {
      const [json, text] = ['--info=json', '--info'].map((option) => zoetrix([option, name], dir));
      const info = JSON.parse(Buffer.from(json.gif).toString()).files[0];
      assert.equal(json.status, info.damaged ? 1 : 0);
      // How each frame's data ends, as the last part of its line in --info.
      const ends = Buffer.from(text.gif).toString().split('\n').filter((line) => /^ {2}#\d+ at byte/.test(line))
        .map((line) => line.split('; ').at(-1));
      const session = await openPage(browser, 'file');
      const { page } = session;
      try {
        await page.getByLabel('Add GIF files').setInputFiles(join(dir, name));
        await rowCount(page, 1);
        // By keyboard: Enter on the row's button, Escape to close.
        await page.getByRole('button', { name: new RegExp(`^Inspect ${name.replace('.', '\\.')}`) }).focus();
        await page.keyboard.press('Enter');
        const dialog = page.getByRole('dialog', { name: `What ${name} holds` });
        const table = dialog.getByRole('table', { name: new RegExp(` of ${name.replace('.', '\\.')}$`) });
        await table.waitFor();
        const cells = await table.evaluate((t) => ({
          head: [...t.tHead.rows[0].cells].map((c) => [c.textContent, c.tagName, c.scope]),
          rows: [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => (c.tagName === 'TH' ? `${c.scope}:` : '') + c.textContent)),
        }));
        const column = Object.fromEntries(cells.head.map(([title], i) => [title, i]));
        assert.ok(cells.head.every(([, tag, scope]) => tag === 'TH' && scope === 'col'));
        assert.deepEqual(cells.rows.map((r) => [r[column.Frame], r[column.Size], r[column.Delay],
          r[column['Compressed bytes']], r[column['Image data']]]), info.frames.map((f, i) => [
          `row:#${f.index}`, `${f.width} × ${f.height}`, `${(f.delay / 100).toFixed(2)} s`,
          String(f.compressed_bytes), ends[i]]));
        assert.deepEqual(cells.rows.map((r) => r[column['Image data']] === 'complete'), info.frames.map((f) => f.complete));
        assert.ok(info.frames.some((f) => f.complete));

        const summary = Object.fromEntries(await dialog.locator('dl').evaluate((list) =>
          [...list.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));
        assert.equal(summary.Frames, String(info.frames.length));
        assert.equal(summary.Damaged, info.damaged ? 'yes' : 'no');
        assert.equal(summary.Size, `${info.size.toLocaleString('en-US')} bytes`);
        assert.equal(summary.Screen, `${info.screen.width} × ${info.screen.height} px`);
        const problems = await dialog.locator('.problems .text').allTextContents();
        assert.deepEqual(problems, info.problems.map((p) => p.message));
        assert.deepEqual(problems, json.messages);
        assert.equal(await dialog.getByRole('status').textContent(), `${info.frames.length} frames, ` +
          (info.damaged ? `damaged: ${json.messages.length} problem${json.messages.length === 1 ? '' : 's'}.` : 'not damaged.'));

        // Escape closes it, and the focus goes back to the row's button.
        assert.equal(await page.evaluate(() => document.activeElement.id), 'inspection-close');
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'hidden' });
        assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
          new RegExp(`^Inspect ${name.replace('.', '\\.')}`));
        assert.deepEqual(session.errors, []);
      } finally {
        await session.close();
      }
    });
  }
});

test('files dropped on the page or pasted are added, in name order', async () => {
  const session = await openPage(browser, 'file');
  const { page } = session;
  try {
    const bytes = (name) => [...readFileSync(framePath(name))];
    await page.evaluate(({ dropped, pasted }) => {
      const transfer = (files) => {
        const data = new DataTransfer();
        for (const [name, content] of files) data.items.add(new File([new Uint8Array(content)], name, { type: 'image/gif' }));
        return data;
      };
      const drop = transfer(dropped);
      document.getElementById('options').dispatchEvent(new DragEvent('dragover', { dataTransfer: drop, bubbles: true, cancelable: true }));
      document.getElementById('options').dispatchEvent(new DragEvent('drop', { dataTransfer: drop, bubbles: true, cancelable: true }));
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer(pasted), bubbles: true, cancelable: true }));
    }, {
      dropped: [['frame10.gif', bytes('frame10.gif')], ['frame09.gif', bytes('frame09.gif')]],
      pasted: [['frame02.gif', bytes('frame02.gif')]],
    });
    await rowCount(page, 3);
    assert.deepEqual(await rowNames(page), ['frame09.gif', 'frame10.gif', 'frame02.gif']);
    await page.getByRole('button', { name: 'Merge', exact: true }).click();
    const result = await downloadResult(page);
    assert.deepEqual(result.gif,
      zoetrix(asThePage(['-q', '-l0', 'frame09.gif', 'frame10.gif', 'frame02.gif']), framesDir).gif);
  } finally {
    await session.close();
  }
});

test('keyboard alone: add, reorder, set options, merge and download, the focus always shown', async () => {
  const session = await openPage(browser, 'file');
  const { page } = session;
  const stops = [];
  // Tabs until the focused element is the one `wanted` picks, noting
  // whether each element the focus passes shows it.
  async function tabTo(description, wanted) {
    for (let presses = 0; presses < 120; ++presses) {
      await page.keyboard.press('Tab');
      const focus = await page.evaluate(() => {
        const element = document.activeElement;
        const name = element.getAttribute('aria-label')
          ?? ([...(element.labels ?? [])].map((label) => label.textContent.trim()).join(' ')
          || element.textContent.trim());
        // The file picker's own box is hidden; its label shows the focus.
        const shown = element.id === 'picker' ? element.labels[0] : element;
        const style = getComputedStyle(shown);
        return {
          id: element.id, name, checked: element.checked ?? null,
          ring: style.outlineStyle !== 'none' && Number.parseFloat(style.outlineWidth) >= 2,
        };
      });
      stops.push(focus);
      if (wanted(focus)) return focus;
    }
    throw new Error(`Tab never reached ${description}`);
  }
  try {
    // Waited for from the start: Playwright takes over the file dialog
    // only some time after it is asked to.
    const choosing = page.waitForEvent('filechooser');
    await tabTo('the file picker', (f) => f.id === 'picker');
    await page.keyboard.press('Space');
    const chooser = await choosing;
    await chooser.setFiles(frames.slice(0, 4).map(framePath));
    await rowCount(page, 4);
    assert.deepEqual(await rowNames(page), frames.slice(0, 4));

    await tabTo('Move frame04.gif up', (f) => f.name === 'Move frame04.gif up');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    const order = ['frame01.gif', 'frame04.gif', 'frame02.gif', 'frame03.gif'];
    assert.deepEqual(await rowNames(page), order);
    await tabTo('the delay of frame02.gif', (f) => f.name.startsWith('Delay of frame02.gif'));
    await page.keyboard.type('30');

    // Loop forever is chosen at first; the arrow key moves to Play once.
    await tabTo('the loop choices', (f) => f.name === 'Loop forever');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.getByLabel('Play once').isChecked(), true);
    await tabTo('the delay for all', (f) => f.id === 'delay');
    await page.keyboard.type('20');
    await tabTo('Merge', (f) => f.id === 'merge');
    await page.keyboard.press('Enter');
    await page.getByRole('link', { name: /^Download/ }).waitFor();

    await tabTo('the file name', (f) => f.id === 'file-name');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('keys');
    await tabTo('the download', (f) => f.name.startsWith('Download'));
    const result = await downloadResult(page, () => page.keyboard.press('Enter'));
    assert.equal(result.name, 'keys.gif');
    const native = zoetrix(asThePage(['-q', ...withDelays(order, { 'frame02.gif': 30 }, 20)]), framesDir);
    assert.deepEqual(result.gif, native.gif);
    assert.deepEqual(stops.filter((stop) => !stop.ring), []);
  } finally {
    await session.close();
  }
});

test('300 large frames: progress shows and no long task blocks the page', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'zoetrix-web-300-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const names = [];
  for (let i = 0; i < 300; ++i) {
    const name = `frame${String(i + 1).padStart(3, '0')}.gif`;
    writeFileSync(join(dir, name), gifFrame(640, 480, i));
    names.push(name);
  }
  // Long tasks (50 ms or more on the page's thread) and the progress texts,
  // from the moment the page starts.
  const init = () => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
    window.progressTexts = [];
    document.addEventListener('DOMContentLoaded', () => {
      const text = document.getElementById('progress-text');
      new MutationObserver(() => window.progressTexts.push(text.textContent))
        .observe(text, { childList: true, characterData: true, subtree: true });
      document.getElementById('merge').addEventListener('click', () => {
        window.mergeStarted = performance.now();
      });
    });
  };
  const session = await openPage(browser, 'http', { init });
  const { page } = session;
  try {
    await page.getByLabel('Add GIF files').setInputFiles(names.map((name) => join(dir, name)));
    await page.waitForFunction(() => document.getElementById('summary').textContent.includes('300 images'));
    // A row out of sight, not laid out, is as tall as one in sight: else
    // the page moves under the pointer as rows come into sight.
    const [first, last] = await page.evaluate(() =>
      [...document.querySelectorAll('#rows .row')].filter((_, i) => i === 0 || i === 299)
        .map((row) => row.getBoundingClientRect().height));
    assert.ok(Math.abs(first - last) < 1, `a row in sight is ${first} px tall, one out of sight ${last} px`);
    // The observer does see a task that holds the page.
    await page.evaluate(() => {
      const end = performance.now() + 120;
      while (performance.now() < end);
    });
    await page.waitForFunction(() => window.longTasks.some((task) => task.duration >= 100));

    await page.getByLabel('Loop forever').check();
    await page.getByLabel('Delay for all', { exact: true }).fill('4');
    await page.getByRole('button', { name: 'Merge', exact: true }).click();
    // Waited for in the page, without the accessibility queries that
    // would weigh on its thread with 300 rows.
    await page.waitForFunction(() => /^Merged /.test(document.getElementById('status').textContent),
      null, { timeout: 120_000 });
    await page.waitForFunction(() => 'frame' in document.getElementById('preview').dataset);
    const { started, ended, longTasks, progressTexts } = await page.evaluate(() => ({
      started: window.mergeStarted,
      ended: performance.now(),
      longTasks: window.longTasks,
      progressTexts: window.progressTexts,
    }));
    const during = longTasks.filter((task) => task.start + task.duration > started && task.start < ended);
    const longest = Math.max(0, ...during.map((task) => task.duration));
    t.diagnostic(`merge to preview: ${Math.round(ended - started)} ms in the page; ` +
      `longest task ${Math.round(longest)} ms; ${await page.locator('#facts').textContent()}`);
    assert.ok(longest < 200, `a task held the page for ${Math.round(longest)} ms`);
    assert.ok(progressTexts.some((text) => /^(Read|Merged) ([1-9]\d?|[12]\d\d) of 300 files$/.test(text)),
      `no progress between the first and the last file: ${progressTexts.join(' | ')}`);

    const native = zoetrix(asThePage(['-q', '-l0', '-4', ...names]), dir);
    assert.deepEqual((await downloadResult(page)).gif, native.gif);
    assert.equal((await decodePreview(page)).frames, 300);
    assert.deepEqual(session.foreignRequests(), []);
  } finally {
    await session.close();
  }
});
