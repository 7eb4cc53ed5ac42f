// What the page's tests share: Debian's Chromium driven by playwright-core
// (which never downloads a browser of its own here), a static server on
// 127.0.0.1, the native program to compare with, and readers of the page.

import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = process.env.ZOETRIX_SOURCE_DIR ?? resolve(here, '../..');
export const pagePath = process.env.ZOETRIX_WEB_PAGE ?? join(sourceDir, 'build/wasm/web/index.html');
export const program = process.env.ZOETRIX_BIN ?? join(sourceDir, 'build/release/zoetrix');
export const chromiumPath = process.env.ZOETRIX_CHROMIUM ?? '/usr/bin/chromium';
export const framesDir = join(sourceDir, 'examples/frames');

function need(path, what) {
  if (!existsSync(path)) throw new Error(`${what} is missing (${path}); scripts/test-web.sh installs and builds what the page's tests need`);
}

/** Chromium, headless, with a fresh profile and nothing of its own on the
 * network; `{ page: false }` for tests that need no built page. */
export async function launch({ page = true } = {}) {
  need(chromiumPath, 'Chromium');
  need(join(here, 'node_modules/playwright-core'), 'playwright-core (npm ci in web/test)');
  if (page) need(pagePath, 'The built page');
  need(program, 'The native program (cmake --workflow --preset release)');
  const { chromium } = await import('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-default-apps',
      '--disable-domain-reliability',
    ],
  });
}

/** A static server on 127.0.0.1 for the page's folder, which notes every path asked for. */
export async function serve(root) {
  const paths = [];
  const types = { '.html': 'text/html; charset=utf-8' };
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    paths.push(path);
    const file = join(root, path === '/' ? 'index.html' : path);
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  return { url, paths, close: () => new Promise((done) => server.close(done)) };
}

/**
 * Opens the page in a fresh context, from disk ('file') or from a server
 * ('http'), noting every request the context makes. `check()` then asserts
 * that none went anywhere but to the page itself and to its own blob: URLs.
 */
export async function openPage(browser, origin, { init, viewport, colorScheme = 'light' } = {}) {
  const server = origin === 'http' ? await serve(dirname(pagePath)) : null;
  const url = server ? server.url : pathToFileURL(pagePath).href;
  // Tall enough that a dozen rows fit: dragging one onto another needs both
  // in sight.
  const context = await browser.newContext({
    acceptDownloads: true, viewport: viewport ?? { width: 1280, height: 2000 }, colorScheme,
  });
  const requests = [];
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (init) await page.addInitScript(init);
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('engine').textContent.startsWith('zoetrix '));
  const blobs = `blob:${server ? new URL(url).origin : 'null'}/`;
  return {
    page,
    context,
    url,
    /** The requests that were neither the page nor one of its blob: URLs. */
    foreignRequests() {
      const paths = server ? server.paths.filter((path) => path !== '/index.html') : [];
      return [...requests.filter((r) => r !== url && !r.startsWith(blobs)), ...paths];
    },
    errors,
    async close() {
      await context.close();
      await server?.close();
    },
  };
}

// The program's hints, and how the page gives them: in its controls' terms.
const PAGE_HINTS = [
  [' (-a merges them all)', ' (choose All frames to merge them all)'],
  [' (--screen=fit makes room)', ' (choose Screen: fit every frame to make room)'],
  [/ at --speed=([\d.]+)(,exact)?: /, ' at Speed $1: '],
  [/ \(--speed=[\d.]+,exact writes /, ' (choosing Exact delays writes '],
  [/; write FILE#N .*$/, '; write in its Frames field N (frame N, counted from 0), N-M (N to M, backwards ' +
    'when M is less), N- (N to the last) or -N (counted from the end: -1 is the last)'],
];

/** The program's arguments for a merge the page makes with Optimize on, as
 * it is by default: -O, and -U first where frames are played back or picked
 * out of the order they were drawn in. */
export function asThePage(args) {
  const outOfOrder = args.some((arg) => arg === '--bounce' || /#(?!0(-(-?\d+)?)?$)/.test(arg));
  return ['-O', ...(outOfOrder ? ['-U'] : []), ...args];
}

/** The native program's run: its exit status, output and message lines,
 * their hints as the page words them. */
export function zoetrix(args, cwd) {
  const run = spawnSync(program, args, { cwd, maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  const inPageTerms = (line) => PAGE_HINTS.reduce((text, [hint, page]) => text.replace(hint, page), line);
  return {
    status: run.status,
    gif: new Uint8Array(run.stdout),
    messages: run.stderr.toString().split('\n').filter((line) => line !== '').map(inPageTerms),
  };
}

/** Waits until the page lists `count` rows (it lists many files a slice at a time). */
export const rowCount = (page, count) =>
  page.waitForFunction((n) => document.querySelectorAll('#rows .row').length === n, count);

/** The names of the rows, in order. */
export const rowNames = (page) => page.locator('#rows .name').allTextContents();

/** Every message the page shows: its row's name and place from 1 (null
 * under the Merge button), kind and words. */
export const shownMessages = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.messages li')].map((li) => ({
      row: li.closest('.row')?.querySelector('.name').textContent ?? null,
      place: li.closest('.row') ? [...document.querySelectorAll('#rows .row')].indexOf(li.closest('.row')) + 1 : null,
      kind: li.className,
      text: li.querySelector('.text').textContent,
    })));

/** Waits until every row shows its pixel size and frame count. */
export const rowsScanned = (page) =>
  page.waitForFunction(() =>
    [...document.querySelectorAll('#rows .facts')].every((f) => / px · .* frames?/.test(f.textContent)));

/** Presses the download control and returns the file's name and bytes. */
export async function downloadResult(page, press = () => page.getByRole('link', { name: /^Download/ }).click()) {
  const [download] = await Promise.all([page.waitForEvent('download'), press()]);
  return { name: download.suggestedFilename(), gif: new Uint8Array(readFileSync(await download.path())) };
}

/** The result as Chromium's own decoder reads it: frame count and size. */
export const decodePreview = (page) =>
  page.evaluate(async () => {
    const response = await fetch(document.getElementById('download').href);
    const decoder = new ImageDecoder({ data: response.body, type: 'image/gif' });
    await decoder.completed;
    const frames = decoder.tracks.selectedTrack.frameCount;
    const last = await decoder.decode({ frameIndex: frames - 1 });
    const size = [last.image.displayWidth, last.image.displayHeight];
    last.image.close();
    decoder.close();
    return { frames, size };
  });

/** A folder of small inputs: anim.gif (docs/demo.gif: twelve frames of 96 ×
 * 96 at 0.08 s), frame01.gif to frame03.gif (stills of the same size) and
 * notes.gif (no GIF); `remove()` takes it away. */
export function smallFiles() {
  const dir = mkdtempSync(join(tmpdir(), 'zoetrix-web-small-'));
  copyFileSync(join(sourceDir, 'docs/demo.gif'), join(dir, 'anim.gif'));
  for (const name of ['frame01.gif', 'frame02.gif', 'frame03.gif']) copyFileSync(join(framesDir, name), join(dir, name));
  writeFileSync(join(dir, 'notes.gif'), 'These are notes, not a picture.\n');
  return { dir, path: (name) => join(dir, name), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** Presses Merge and waits until the merge has ended, well or not. */
export async function mergeOnPage(page) {
  await page.getByRole('button', { name: 'Merge', exact: true }).click();
  await page.waitForFunction(() => /^(Merged|The merge stopped)/.test(document.getElementById('status').textContent));
}

/** Waits until every strip of frames is drawn: no picture left empty. */
export const stripsDrawn = (page) =>
  page.waitForFunction(() => [...document.querySelectorAll('.strip canvas')].every((canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return data.some((byte) => byte !== 0);
  }));
