// The page: a list of GIF files (a file may stand in several rows, each
// with the frames picked from it, an animation's shown as a strip to click),
// the merge's options, the merge itself with a preview that plays, and what
// a file holds, frame by frame. The merge and the inspection run in a Web
// Worker with the zoetrix package so that the page stays responsive however
// many files there are. Nothing here reads pixels: the thumbnails, frames
// and preview are the browser's own decoding, the frame counts a walk over
// the blocks (in the worker), and the animation and the inspection are the
// package's.
//
// The build bundles this module into the page and the worker (with the
// package and its WebAssembly module) into the text imported below, which
// becomes a Blob URL: a page opened from disk may load neither modules nor
// workers from files.

import workerSource from 'zoetrix-web:worker-source';
import { inspectionDialog } from './inspection.mjs';
import { player } from './player.mjs';
import { inDrawingOrder, pickedFrames, selectionText, selectionsOf, toggled } from './selection.mjs';
import { fillStrip, showPicked, showThumbnail, stripKeys } from './strip.mjs';
import { $, announce, bytesText, count, messageItem, plural, secondsText } from './ui.mjs';
import { pageWords } from './words.mjs';

const rowsList = $('rows');
const picker = $('picker');
const mergeButton = $('merge');
const progress = $('progress');
const progressText = $('progress-text');
const status = $('status');
const messages = $('messages');
const result = $('result');
const output = $('output');
const facts = $('facts');
const fileName = $('file-name');
const download = $('download');
const preview = player();

const collator = new Intl.Collator(undefined, { numeric: true });

/** The rows in merge order: { id, file, label, copy, row, thumbUrl, width, height, scan }.
 * Rows made by Duplicate share their File, and `copy` tells them apart
 * (1 for the first row of a file): `label` is the file's name, followed by
 * the copy's number in brackets from the second on. */
let items = [];
let nextId = 1;
// { id, edits, rows: the row of each input sent, selections: each input's
// selection, files: how many Files }
let merging = null;
let mergeCount = 0;
// How many changes the list and the options have had, and what the result
// shown was made from: { edits, url }.
let edits = 0;
let made = null;

// ---- The worker ----

let worker = null;
try {
  const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  worker = new Worker(url, { name: 'zoetrix merge' });
  worker.addEventListener('message', ({ data }) => handlers[data.type]?.(data));
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    unavailable(event.message || 'the merge could not start');
  });
} catch (error) {
  queueMicrotask(() => unavailable(error.message));
}

function unavailable(why) {
  $('engine').textContent = `This browser cannot run the merge here: ${why}`;
  worker = null;
}

const byId = (id) => items.find((item) => item.id === id);

const inspection = inspectionDialog({
  describe(id, file) {
    worker?.postMessage({ type: 'describe', id, file, name: file.name });
    return worker !== null;
  },
  unavailable: () => $('engine').textContent,
  back: () => picker.focus(),
});

const handlers = {
  ready({ version, simd }) {
    $('engine').textContent =
      `zoetrix ${version}, WebAssembly${simd ? ' with SIMD' : ''}, running in this page. ` +
      'Nothing is sent anywhere.';
  },
  unavailable({ message }) {
    unavailable(message);
  },
  inspected({ id, gif, images, complete, delays }) {
    const item = byId(id);
    if (!item) return;
    // Rows of the same File made before its count came get it too.
    for (const same of items.filter((other) => other.file === item.file && (!other.scan || other === item))) {
      same.scan = { gif, images, complete, delays };
      showFacts(same);
    }
    showSummary();
  },
  unreadable({ id, message }) {
    const item = byId(id);
    if (!item) return;
    item.scan = { unreadable: message };
    showFacts(item);
  },
  described: (message) => inspection.show(message),
  undescribed: (message) => inspection.show(message),
  progress: (message) => showProgress(message),
  merged: (message) => finishMerge(message),
  failed: (message) => failMerge(message),
  thumbnail({ id, frame, bitmap }) {
    const item = byId(id);
    if (item) showThumbnail(item.row.querySelector('.strip'), frame, bitmap);
    else bitmap.close();
  },
  'result-frame'({ request, bitmap, error }) {
    const { resolve, reject } = frameRequests.get(request);
    frameRequests.delete(request);
    if (bitmap) resolve(bitmap);
    else reject(new Error(error));
  },
};

// Frames of the result the preview asks the worker for, by request number.
const frameRequests = new Map();
let frameRequestCount = 0;

function resultFrame(id, frame) {
  return new Promise((resolve, reject) => {
    const request = ++frameRequestCount;
    frameRequests.set(request, { resolve, reject });
    worker.postMessage({ type: 'result-frame', request, id, frame });
  });
}

// ---- Keeping the result in step ----

// Every change to the list or the options comes here: a result made before
// it no longer matches what the page shows, and can no longer be downloaded.
function changed() {
  edits += 1;
  if (made && made.edits !== edits) markOutOfDate();
}

function markOutOfDate() {
  output.classList.add('is-stale');
  $('stale').hidden = false;
  $('download-line').hidden = true;
  download.removeAttribute('href');
  preview.pause();
  if (!merging) status.textContent = 'The result is out of date: Merge again.';
}

$('options').addEventListener('input', changed);
rowsList.addEventListener('input', changed);

// ---- Rows ----

const isAnimation = (item) => item.scan?.images > 1;

function showFacts(item) {
  const parts = [];
  if (item.width) parts.push(`${item.width} × ${item.height} px`);
  else if (item.width === 0) parts.push('the browser cannot show it');
  parts.push(bytesText(item.file.size));
  const scan = item.scan;
  if (!scan) parts.push('counting frames…');
  else if (scan.unreadable) parts.push(`cannot be read: ${scan.unreadable}`);
  else if (!scan.gif) parts.push('not a GIF file');
  else {
    const duration = scan.images > 1 ? `, ${secondsText(scan.delays.reduce((sum, d) => sum + d, 0))}` : '';
    parts.push(plural(scan.images, 'frame', 'frames') + duration + (scan.complete ? '' : ', then cut short or damaged'));
  }
  item.row.querySelector('.facts').textContent = parts.join(' · ');
  // Frames are picked from an animation only; a field that holds a
  // selection stays in sight whatever the count says.
  const frames = item.row.querySelector('.frames');
  item.row.querySelector('.row-frames').hidden = !isAnimation(item) && frames.value === '';
  showStrip(item);
}

// An animation's strip, once both its frame count and its size are known.
function showStrip(item) {
  const strip = item.row.querySelector('.strip');
  if (!isAnimation(item) || !item.width || strip.childElementCount > 0) return;
  item.row.classList.add('animated');
  const frames = item.scan.images;
  fillStrip(strip, {
    label: item.label, frames, width: item.width, height: item.height,
    pick: (frame) => pickFrame(item, frame),
    draw: (width, height) => worker?.postMessage({ type: 'thumbnails', id: item.id, file: item.file, frames, width, height }),
  });
  showPicks(item);
}

const allFrames = () => $('all-frames').checked;

// The frames a row gives: those its field picks, or with an empty field
// the first, or all of them with All frames; null when the field picks
// none of the file's frames.
function rowFrames(item) {
  const text = item.row.querySelector('.frames').value;
  const images = item.scan?.images ?? 0;
  if (text.trim() === '') return allFrames() ? Array.from({ length: images }, (_, i) => i) : [0];
  return pickedFrames(text, images);
}

function showPicks(item) {
  const strip = item.row.querySelector('.strip');
  if (strip.childElementCount > 0) showPicked(strip, new Set(rowFrames(item) ?? []));
}

// A frame clicked in the strip: picked when it was not, left out when it
// was, and the Frames field says which are picked.
function pickFrame(item, frame) {
  const picked = toggled(rowFrames(item) ?? [], frame);
  if (picked.length === 0) {
    announce(`Frame ${frame} is the only one ${item.label} gives; Remove leaves the file out.`);
    return;
  }
  const field = item.row.querySelector('.frames');
  field.value = selectionText(picked);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  announce(`${item.label}: frames ${field.value}.`);
}

function showSummary() {
  if (items.length === 0) {
    $('summary').textContent = 'No files yet.';
    $('clear').hidden = true;
    return;
  }
  // A file in several rows counts once.
  const files = [...new Map(items.map((item) => [item.file, item])).values()];
  const bytes = files.reduce((sum, item) => sum + item.file.size, 0);
  const scanned = files.filter((item) => item.scan?.gif);
  const images = scanned.reduce((sum, item) => sum + item.scan.images, 0);
  $('summary').textContent =
    plural(files.length, 'file', 'files') +
    (files.length < items.length ? ` in ${plural(items.length, 'row', 'rows')}` : '') +
    `, ${bytesText(bytes)}` +
    (scanned.length === files.length ? `, ${plural(images, 'image', 'images')} in all` : '');
  $('clear').hidden = false;
}

// What an empty field of a row stands for: the delay for all, else 50, or
// each frame's own where frames keep theirs (all frames, frames picked).
function showPlaceholders(item) {
  const frames = item.row.querySelector('.frames');
  const all = $('delay').value.trim();
  const own = allFrames() || frames.value.trim() !== '';
  item.row.querySelector('.delay').placeholder = all !== '' ? all : own ? 'own' : '50';
  frames.placeholder = allFrames() ? 'all' : 'first';
}

// A row of `file`; `copy` numbers the rows of one File, from 1.
function makeItem(file, copy = 1) {
  const id = nextId++;
  const row = $('row-template').content.firstElementChild.cloneNode(true);
  const name = (file.name || `input ${id}`) + (copy > 1 ? ` (${copy})` : '');
  const item = { id, file, label: name, copy, row, thumbUrl: URL.createObjectURL(file), width: null, height: null, scan: null };
  row.dataset.id = String(id);
  row.querySelector('.name').textContent = file.name || `input ${id}`;
  if (copy > 1) row.querySelector('.copy').textContent = `(${copy})`;
  const thumb = row.querySelector('.thumb');
  thumb.addEventListener('load', () => {
    item.width = thumb.naturalWidth;
    item.height = thumb.naturalHeight;
    showFacts(item);
  });
  thumb.addEventListener('error', () => {
    item.width = 0;
    showFacts(item);
  });
  thumb.src = item.thumbUrl;
  const delay = row.querySelector('.delay');
  delay.setAttribute('aria-label', `Delay of ${name}, hundredths of a second (empty: the delay for all)`);
  const frames = row.querySelector('.frames');
  frames.setAttribute('aria-label', `Frames of ${name} (empty: as the options say)`);
  frames.addEventListener('input', () => {
    showPlaceholders(item);
    showPicks(item);
  });
  showPlaceholders(item);
  const hint = row.querySelector('.frames-hint');
  hint.id = `frames-hint-${id}`;
  frames.setAttribute('aria-describedby', hint.id);
  row.querySelector('.up').setAttribute('aria-label', `Move ${name} up`);
  row.querySelector('.down').setAttribute('aria-label', `Move ${name} down`);
  row.querySelector('.duplicate').setAttribute('aria-label', `Duplicate ${name}: add the same file again below`);
  row.querySelector('.inspect').setAttribute('aria-label', `Inspect ${name}: its frames and any damage`);
  row.querySelector('.remove').setAttribute('aria-label', `Remove ${name}`);
  row.querySelector('.up').addEventListener('click', () => move(item, -1));
  row.querySelector('.down').addEventListener('click', () => move(item, +1));
  row.querySelector('.duplicate').addEventListener('click', () => duplicate(item));
  row.querySelector('.inspect').addEventListener('click', () => inspection.open(item.file, item.label, item.row));
  row.querySelector('.remove').addEventListener('click', () => remove(item));
  row.querySelector('.messages').setAttribute('aria-label', `Messages about ${name}`);
  dragSource(item);
  showFacts(item);
  return item;
}

// Rows are made a slice at a time, each slice short enough that the page
// never stops answering: hundreds of files take a second or two to list
// (every thumbnail needs a blob: URL and a load), and the page stays live
// meanwhile. The worker counts each slice's frames while the next is made.
const SLICE_MILLISECONDS = 25;
const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));
let adding = Promise.resolve();

async function addInSlices(files) {
  // A request to add files first is answered.
  if (status.dataset.needs === 'files') {
    status.textContent = '';
    delete status.dataset.needs;
  }
  let at = 0;
  while (at < files.length) {
    const started = performance.now();
    const added = [];
    while (at < files.length && (added.length === 0 || performance.now() - started < SLICE_MILLISECONDS)) {
      added.push(makeItem(files[at++]));
    }
    rowsList.append(...added.map((item) => item.row));
    items = items.concat(added);
    worker?.postMessage({ type: 'inspect', files: added.map(({ id, file }) => ({ id, file })) });
    showSummary();
    changed();
    if (at < files.length) await yieldToPage();
  }
  announce(`${plural(files.length, 'file', 'files')} added; ${plural(items.length, 'file', 'files')} in the list.`);
}

function addFiles(list) {
  const files = [...list].sort((a, b) => collator.compare(a.name, b.name));
  if (files.length === 0) return;
  adding = adding.then(() => addInSlices(files));
}

// Moves `item` by one place. The neighbour is what moves in the document,
// so the button pressed keeps the focus.
function move(item, step) {
  const at = items.indexOf(item);
  const to = at + step;
  const name = item.label;
  if (to < 0 || to >= items.length) {
    announce(`${name} is already ${step < 0 ? 'first' : 'last'}.`);
    return;
  }
  const neighbour = items[to];
  if (step < 0) item.row.after(neighbour.row);
  else item.row.before(neighbour.row);
  items[at] = neighbour;
  items[to] = item;
  changed();
  announce(`${name} moved to place ${to + 1} of ${items.length}.`);
}

function remove(item) {
  const at = items.indexOf(item);
  const focused = item.row.contains(document.activeElement);
  items.splice(at, 1);
  item.row.remove();
  URL.revokeObjectURL(item.thumbUrl);
  showSummary();
  changed();
  announce(`${item.label} removed; ${plural(items.length, 'file', 'files')} left.`);
  if (focused) {
    const next = items[at] ?? items[at - 1];
    (next ? next.row.querySelector('.remove') : picker).focus();
  }
}

// Adds the same file again, just below, with the same frames and delay:
// `-10 anim.gif#0-4 -50 anim.gif#5` is one file in two rows. The new row's
// Frames field (or its Delay, for a still image) takes the focus.
function duplicate(item) {
  const copy = 1 + Math.max(...items.filter((other) => other.file === item.file).map((other) => other.copy));
  const twin = makeItem(item.file, copy);
  for (const field of ['.frames', '.delay']) twin.row.querySelector(field).value = item.row.querySelector(field).value;
  twin.scan = item.scan;
  twin.width = item.width;
  twin.height = item.height;
  showPlaceholders(twin);
  showFacts(twin);
  item.row.after(twin.row);
  items.splice(items.indexOf(item) + 1, 0, twin);
  if (!twin.scan) worker?.postMessage({ type: 'inspect', files: [{ id: twin.id, file: twin.file }] });
  showSummary();
  changed();
  const frames = twin.row.querySelector('.frames');
  (frames.closest('[hidden]') ? twin.row.querySelector('.delay') : frames).focus();
  announce(`${item.file.name} added again as ${twin.label}, place ${items.indexOf(twin) + 1} of ${items.length}.`);
}

$('clear').addEventListener('click', () => {
  for (const item of items) {
    item.row.remove();
    URL.revokeObjectURL(item.thumbUrl);
  }
  items = [];
  showSummary();
  changed();
  announce('Every file removed.');
  picker.focus();
});

picker.addEventListener('change', () => {
  addFiles(picker.files);
  // The same files may be added again later.
  picker.value = '';
});

document.addEventListener('paste', (event) => {
  const files = [...(event.clipboardData?.files ?? [])];
  if (files.length === 0) return;
  event.preventDefault();
  addFiles(files);
});

rowsList.addEventListener('keydown', stripKeys);

// ---- Dragging: rows to reorder them, files from elsewhere to add them ----

let dragged = null;

function dropSide(row, event) {
  const box = row.getBoundingClientRect();
  return event.clientY < box.top + box.height / 2 ? 'before' : 'after';
}

function clearDropMarks() {
  for (const row of rowsList.querySelectorAll('.drop-before, .drop-after')) {
    row.classList.remove('drop-before', 'drop-after');
  }
}

function dragSource(item) {
  const { row } = item;
  row.addEventListener('dragstart', (event) => {
    dragged = item;
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', item.label);
    row.classList.add('dragging');
  });
  row.addEventListener('dragend', () => {
    dragged = null;
    row.classList.remove('dragging');
    clearDropMarks();
  });
  row.addEventListener('dragover', (event) => {
    if (!dragged) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    clearDropMarks();
    if (dragged !== item) row.classList.add(`drop-${dropSide(row, event)}`);
  });
  row.addEventListener('drop', (event) => {
    if (!dragged) return;
    event.preventDefault();
    event.stopPropagation();
    const moving = dragged;
    const side = dropSide(row, event);
    clearDropMarks();
    if (moving === item) return;
    row[side](moving.row);
    items.splice(items.indexOf(moving), 1);
    items.splice(items.indexOf(item) + (side === 'before' ? 0 : 1), 0, moving);
    changed();
    announce(`${moving.label} moved to place ${items.indexOf(moving) + 1} of ${items.length}.`);
  });
}

const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');

document.addEventListener('dragover', (event) => {
  if (dragged || !carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dropping');
});
document.addEventListener('drop', (event) => {
  document.body.classList.remove('dropping');
  if (dragged || !carriesFiles(event)) return;
  event.preventDefault();
  addFiles(event.dataTransfer.files);
});

// ---- Options ----

const checked = (name) => document.querySelector(`input[name="${name}"]:checked`).value;

// Typing into a choice's own field picks that choice.
for (const [field, name, value] of [
  ['loop-count', 'loop', 'count'],
  ['colour', 'transparency', 'colour'],
  ['screen-width', 'screen', 'size'],
  ['screen-height', 'screen', 'size'],
]) {
  $(field).addEventListener('input', () => {
    document.querySelector(`input[name="${name}"][value="${value}"]`).checked = true;
  });
}

for (const id of ['delay', 'all-frames']) {
  $(id).addEventListener('input', () => {
    for (const item of items) {
      showPlaceholders(item);
      showPicks(item);
    }
  });
}

/** What the page found wrong in its own fields before a merge: each problem
 * with the row it is about (or none), all of them at once. */
class Problems {
  list = [];

  // A number field's value, checked against its own range; empty gives
  // `undefined`, or a problem when the field is `needed`.
  number(input, what, item, needed = false) {
    const text = input.value.trim();
    const { badInput, rangeUnderflow, rangeOverflow, stepMismatch } = input.validity;
    if (badInput || rangeUnderflow || rangeOverflow || stepMismatch) {
      const whole = input.step === '' ? 'a whole number' : 'a number';
      this.list.push({ text: `${what} must be ${whole} from ${input.min} to ${input.max}.`, item });
      return undefined;
    }
    if (text === '' && needed) this.list.push({ text: `${what} is empty.`, item });
    return text === '' ? undefined : Number(text);
  }
}

/** The merge's options, as the package takes them. */
function mergeOptions(problems) {
  const options = {};
  const loop = checked('loop');
  if (loop === 'forever') options.loop = 0;
  if (loop === 'count') {
    options.loop = problems.number($('loop-count'), 'The loop count', undefined, true);
  }
  const delay = problems.number($('delay'), 'The delay for all');
  if (delay !== undefined) options.delay = delay;
  if ($('disposal').value !== '') options.disposal = Number($('disposal').value);
  if (checked('transparency') === 'colour') options.transparent = $('colour').value;
  options.allFrames = allFrames();
  const screen = checked('screen');
  if (screen === 'size') {
    const width = problems.number($('screen-width'), 'The screen width', undefined, true);
    const height = problems.number($('screen-height'), 'The screen height', undefined, true);
    options.screen = { width, height };
  } else {
    options.screen = screen;
  }
  options.sharePalette = $('share-palette').checked;
  options.bounce = $('bounce').checked;
  const speed = problems.number($('speed'), 'The speed');
  if (speed !== undefined) options.speed = speed;
  options.exactSpeed = $('exact-speed').checked;
  options.optimize = $('optimize').checked;
  return options;
}

/** The package's inputs, each row's selections in turn (a row with none is
 * one input), with the row each comes from. */
function mergeInputs(order, files, problems) {
  const inputs = [];
  const rows = [];
  const selections = [];
  for (const item of order) {
    const delay = problems.number(item.row.querySelector('.delay'), `The delay of ${item.label}`, item);
    const picked = selectionsOf(item.row.querySelector('.frames').value);
    for (const frames of picked.length ? picked : [undefined]) {
      inputs.push({ file: files.indexOf(item.file), name: item.file.name, frames, delay });
      rows.push(item);
      selections.push(frames);
    }
  }
  return { inputs, rows, selections };
}

// ---- The merge ----

// A message goes next to the row it is about, or under the result's heading.
function showMessage(kind, text, item) {
  const list = item && items.includes(item) ? item.row.querySelector('.messages') : messages;
  list.append(messageItem(kind, text));
  list.hidden = false;
  if (list === messages) result.hidden = false;
}

// The package's message about an input of the merge, in the page's words,
// next to the row the input comes from; returns the words.
function showPackageMessage(kind, detail) {
  const item = merging.rows[detail.input];
  const row = item && { label: item.label, file: item.file.name, selection: merging.selections[detail.input] };
  const text = pageWords(detail, row);
  showMessage(kind, text, item);
  return text;
}

function clearMessages() {
  for (const list of document.querySelectorAll('.messages')) {
    list.replaceChildren();
    list.hidden = true;
  }
}

function setBusy(busy) {
  if (busy) mergeButton.setAttribute('aria-disabled', 'true');
  else mergeButton.removeAttribute('aria-disabled');
  progress.hidden = !busy;
  if (!busy) progressText.textContent = '';
}

async function startMerge() {
  if (merging) {
    announce('A merge is running; wait for it to end.');
    return;
  }
  // Files still being listed are merged too.
  await adding;
  if (merging) return;
  clearMessages();
  if (!worker) {
    status.textContent = $('engine').textContent;
    return;
  }
  if (items.length === 0) {
    status.textContent = 'Add at least one GIF file first.';
    status.dataset.needs = 'files';
    picker.focus();
    return;
  }
  const order = items.slice();
  // Each File goes to the worker once; its rows name it by its place.
  const files = [...new Set(order.map((item) => item.file))];
  const problems = new Problems();
  const options = mergeOptions(problems);
  const { inputs, rows, selections } = mergeInputs(order, files, problems);
  // Frames played back, or picked out of the order they were drawn in, are
  // made whole first, so that each shows what it showed in its own file.
  options.unoptimize = options.bounce ||
    selections.some((selection) => selection !== undefined && !inDrawingOrder(selection));
  if (problems.list.length > 0) {
    for (const { text, item } of problems.list) showMessage('error', text, item);
    status.textContent = problems.list.length === 1 ? problems.list[0].text
      : `${plural(problems.list.length, 'field needs', 'fields need')} another value, each said next to it.`;
    return;
  }
  merging = { id: ++mergeCount, edits, rows, selections, files: files.length };
  preview.stop();
  output.hidden = true;
  result.hidden = true;
  $('to-result').hidden = true;
  progress.max = files.length + inputs.length;
  progress.value = 0;
  setBusy(true);
  status.textContent = `Merging ${plural(order.length, 'file', 'files')}…`;
  worker.postMessage({ type: 'merge', id: merging.id, files, inputs, options });
}

// Progress comes once per file read and once per input merged; the page
// shows the latest once per frame drawn.
let pendingProgress = null;
function showProgress(message) {
  if (message.id !== merging?.id) return;
  if (pendingProgress === null) {
    requestAnimationFrame(() => {
      const { phase, done, total } = pendingProgress;
      pendingProgress = null;
      if (!merging) return;
      progress.value = phase === 'read' ? done : merging.files + done;
      progressText.textContent = `${phase === 'read' ? 'Read' : 'Merged'} ${count.format(done)} of ${plural(total, 'file', 'files')}`;
    });
  }
  pendingProgress = message;
}

const millisecondsText = (ms) => `${ms < 10 ? ms.toFixed(1) : Math.round(ms)} ms`;

const loopText = (loop) => (loop === null ? 'plays once' : loop === 0 ? 'loops forever' : `loop count ${loop}`);

// What optimising saved, after the result's size.
const savedText = (saved, size) =>
  saved > 0 ? ` · ${count.format(saved)} bytes saved (${((100 * saved) / (size + saved)).toFixed(1)}%)` : '';

function finishMerge({ id, blob, width, height, details, milliseconds, readMilliseconds, images, delays, loop, bytesSaved }) {
  if (id !== merging?.id) return;
  for (const detail of details) showPackageMessage('warning', detail);
  if (made) URL.revokeObjectURL(made.url);
  made = { edits: merging.edits, url: URL.createObjectURL(blob) };
  const time = millisecondsText(milliseconds);
  const duration = secondsText(delays.reduce((sum, d) => sum + d, 0));
  facts.textContent =
    `${plural(images, 'frame', 'frames')} · ${width} × ${height} px · ${duration}, ${loopText(loop)} · ` +
    `${bytesText(blob.size)} (${count.format(blob.size)} bytes)${savedText(bytesSaved, blob.size)} · ` +
    `merged in ${time}, after reading the files in ${millisecondsText(readMilliseconds)}`;
  download.href = made.url;
  output.classList.remove('is-stale');
  $('stale').hidden = true;
  $('download-line').hidden = false;
  output.hidden = false;
  result.hidden = false;
  $('to-result').hidden = false;
  merging = null;
  setBusy(false);
  const warned = details.length ? `, with ${plural(details.length, 'warning', 'warnings')}` : '';
  status.textContent = `Merged ${plural(images, 'frame', 'frames')} in ${time}${warned}.`;
  preview.show((frame) => resultFrame(id, frame), { width, height, delays, loop });
  // A change made while it merged leaves it out of date from the start.
  if (made.edits !== edits) markOutOfDate();
}

function failMerge({ id, errors }) {
  if (id !== merging?.id) return;
  const texts = errors.map((error) => showPackageMessage('error', error));
  merging = null;
  setBusy(false);
  status.textContent = errors.length === 1 ? `The merge stopped: ${texts[0]}`
    : `The merge stopped: ${plural(errors.length, 'file', 'files')} cannot be merged as they are, each said next to it.`;
}

mergeButton.addEventListener('click', startMerge);

// The first stop of the keyboard leads straight to Merge.
$('skip').addEventListener('click', (event) => {
  event.preventDefault();
  mergeButton.focus();
});

// ---- The download's name ----

function downloadName(text) {
  // Characters no file system takes in a name become "_".
  let name = text.trim().replace(/[\\/:*?"<>|\u0000-\u001f]/g, '_');
  if (name === '') name = 'anim.gif';
  if (!/\.gif$/i.test(name)) name += '.gif';
  return name;
}

fileName.addEventListener('input', () => {
  const name = downloadName(fileName.value);
  download.download = name;
  download.textContent = `Download ${name}`;
});

showSummary();
