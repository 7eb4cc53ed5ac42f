// The README's picture of the page: every other example frame added,
// looped, merged. Run after the page is built:
//
//   node web/test/screenshot.mjs [docs/page.png]

import { join } from 'node:path';
import { framesDir, launch, openPage, rowCount, rowsScanned, sourceDir } from './browser.mjs';

const target = process.argv[2] ?? join(sourceDir, 'docs/page.png');
const browser = await launch();
try {
  const session = await openPage(browser, 'file');
  const { page } = session;
  await page.setViewportSize({ width: 1000, height: 800 });
  const names = ['frame01.gif', 'frame03.gif', 'frame05.gif', 'frame07.gif', 'frame09.gif', 'frame11.gif'];
  await page.getByLabel('Add GIF files').setInputFiles(names.map((name) => join(framesDir, name)));
  await rowCount(page, names.length);
  await rowsScanned(page);
  await page.getByLabel('Loop forever').check();
  await page.getByLabel('Delay for all', { exact: true }).fill('16');
  await page.getByRole('button', { name: 'Merge', exact: true }).click();
  await page.getByRole('link', { name: /^Download/ }).waitFor();
  await page.evaluate(() => document.getElementById('preview').decode());
  await page.screenshot({ path: target, fullPage: true, animations: 'disabled' });
  await session.close();
  console.log(`wrote ${target}`);
} finally {
  await browser.close();
}
