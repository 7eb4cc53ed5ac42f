// The README's pictures of the page, at desktop and at phone width: the
// example animation with some of its frames picked in its strip, two
// example frames after it, merged, the preview on its fifth frame. Run after
// the page is built:
//
//   node web/test/screenshot.mjs [DESKTOP.png PHONE.png]
//
// (default: docs/page.png and docs/page-phone.png).

import { join } from 'node:path';
import { framesDir, launch, mergeOnPage, openPage, rowCount, rowsScanned, sourceDir, stripsDrawn } from './browser.mjs';

const [desktop, phone] = process.argv.length >= 4 ? process.argv.slice(2, 4)
  : [join(sourceDir, 'docs/page.png'), join(sourceDir, 'docs/page-phone.png')];

// The page set up and merged, paused on a frame.
async function setUp(page) {
  const inputs = [join(sourceDir, 'docs/demo.gif'), join(framesDir, 'frame01.gif'), join(framesDir, 'frame07.gif')];
  await page.getByLabel('Add GIF files').setInputFiles(inputs);
  await rowCount(page, inputs.length);
  await rowsScanned(page);
  await stripsDrawn(page);
  for (const frame of [2, 4, 6, 8]) await page.getByRole('button', { name: `Frame ${frame}`, exact: true }).click();
  await page.getByLabel(/^Delay of frame01\.gif/).fill('40');
  await mergeOnPage(page);
  await page.waitForFunction(() => 'frame' in document.getElementById('preview').dataset);
  await page.locator('#play').click();
  const shown = () => page.locator('#preview').getAttribute('data-frame');
  for (let was = await shown(); was !== '4'; was = await shown()) {
    await page.getByRole('button', { name: 'Next frame' }).click();
    await page.waitForFunction((before) => document.getElementById('preview').dataset.frame !== before, was);
  }
}

const browser = await launch();
try {
  // The whole page at desktop width, the window as tall as the page so
  // that the Merge bar stands in its own place.
  const wide = await openPage(browser, 'file', { viewport: { width: 1000, height: 800 } });
  await setUp(wide.page);
  const height = await wide.page.evaluate(() => document.documentElement.scrollHeight);
  await wide.page.setViewportSize({ width: 1000, height });
  await wide.page.screenshot({ path: desktop, animations: 'disabled' });
  await wide.close();
  console.log(`wrote ${desktop}`);

  // A phone's window on the list, the Merge bar in sight below it.
  const narrow = await openPage(browser, 'file', { viewport: { width: 390, height: 844 } });
  await setUp(narrow.page);
  await narrow.page.evaluate(() => document.getElementById('rows').scrollIntoView());
  await narrow.page.screenshot({ path: phone, animations: 'disabled' });
  await narrow.close();
  console.log(`wrote ${phone}`);
} finally {
  await browser.close();
}
