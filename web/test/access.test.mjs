// The page's main states, one after the other, in a desktop window (light
// and dark) and on a phone: axe-core (from web/test's lock file) finds no
// violation in any of them, and on the phone nothing scrolls sideways and
// the Inspect dialog reads in columns wide enough for words.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { launch, mergeOnPage, openPage, rowCount, rowsScanned, smallFiles, stripsDrawn } from './browser.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser;
const files = smallFiles();
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
  files.remove();
});

// The violations axe-core finds in the page as it is: each rule's id and
// the elements it found, for a readable failure.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  return found.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
}

// How far the page reaches past the window's right edge, in pixels.
const sideways = (page) => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

// The page's main states, each reached from the one before.
const states = [
  ['empty', async () => {}],
  ['files listed, an animation with its strip, a file that is no GIF', async (page) => {
    await page.getByLabel('Add GIF files').setInputFiles(['anim.gif', 'frame01.gif', 'notes.gif'].map(files.path));
    await rowCount(page, 3);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('#rows .facts')].every((f) => !f.textContent.includes('…')));
    await stripsDrawn(page);
  }],
  ['the merge stopped, its error next to the row', async (page) => {
    await mergeOnPage(page);
    assert.match(await page.locator('#status').textContent(), /^The merge stopped/);
  }],
  ['merged with a warning, the preview playing', async (page) => {
    await page.getByRole('button', { name: 'Remove notes.gif' }).click();
    await rowsScanned(page);
    await mergeOnPage(page);
    // anim.gif begins with frame01.gif's picture: optimised, as the page
    // merges by default, the two are one frame shown twice as long.
    assert.match(await page.locator('#status').textContent(), /^Merged 1 frame .*, with 1 warning\.$/);
    await page.waitForFunction(() => 'frame' in document.getElementById('preview').dataset);
  }],
  ['the result out of date', async (page) => {
    await page.getByRole('button', { name: 'Frame 3', exact: true }).click();
    assert.equal(await page.locator('#stale').isVisible(), true);
  }],
  ['the Inspect dialog open', async (page) => {
    await page.getByRole('button', { name: /^Inspect anim\.gif/ }).click();
    await page.getByRole('dialog').getByRole('table').waitFor();
  }],
];

const windows = [
  { what: 'desktop, light', viewport: { width: 1280, height: 900 }, colorScheme: 'light' },
  { what: 'desktop, dark', viewport: { width: 1280, height: 900 }, colorScheme: 'dark' },
  { what: 'phone (390 × 844)', viewport: { width: 390, height: 844 }, colorScheme: 'light', phone: true },
];

for (const { what, viewport, colorScheme, phone } of windows) {
  test(`${what}: no accessibility violation${phone ? ', no sideways scroll, a readable dialog' : ''}`, async () => {
    const session = await openPage(browser, 'file', { viewport, colorScheme });
    const { page } = session;
    try {
      for (const [state, reach] of states) {
        await reach(page);
        assert.deepEqual(await violations(page), [], state);
        if (phone) assert.equal(await sideways(page), 0, state);
      }
      if (phone) {
        // The dialog fits the window, and only its table of frames scrolls
        // sideways; every term and value of its summary is words wide.
        const dialog = await page.getByRole('dialog').evaluate((d) => {
          const box = d.getBoundingClientRect();
          const widths = [...d.querySelectorAll('.inspection-summary dt, .inspection-summary dd')]
            .map((cell) => Math.round(cell.getBoundingClientRect().width));
          return { left: box.left, right: box.right, overflow: d.scrollWidth - d.clientWidth, widths };
        });
        assert.ok(dialog.left >= 0 && dialog.right <= viewport.width, JSON.stringify(dialog));
        assert.equal(dialog.overflow, 0);
        assert.ok(dialog.widths.length >= 10 && dialog.widths.every((width) => width >= 100), dialog.widths.join(' '));
      }
      assert.deepEqual(session.errors, []);
    } finally {
      await session.close();
    }
  });
}
