// The page: a list of GIF files (a file may stand in several rows, each
// with the frames picked from it), the merge's options, the merge itself,
// and what a file holds, frame by frame. The merge and the inspection run in
// a Web Worker with the zoetrix package so that the page stays responsive
// however many files there are. Nothing here reads pixels: the thumbnails
// and their sizes are the browser's own decoding, the frame counts a walk
// over the blocks (in the worker), and the animation and the inspection are
// the package's.
//
// The build bundles this module into the page and the worker (with the
// package and its WebAssembly module) into the text imported below, which
// becomes a Blob URL: a page opened from disk may load neither modules nor
// workers from files.

import workerSource from 'zoetrix-web:worker-source';

const $ = (id) => document.getElementById(id);
const rowsList = $('rows');
const picker = $('picker');
const mergeButton = $('merge');
const progress = $('progress');
const progressText = $('progress-text');
const status = $('status');
const messages = $('messages');
const output = $('output');
const preview = $('preview');
const facts = $('facts');
const fileName = $('file-name');
const download = $('download');

const collator = new Intl.Collator(undefined, { numeric: true });
const count = new Intl.NumberFormat();

/** The rows in merge order: { id, file, label, copy, row, thumbUrl, width, height, scan }.
 * Rows made by Duplicate share their File, and `copy` tells them apart
 * (1 for the first row of a file): `label` is the file's name, followed by
 * the copy's number in brackets from the second on. */
let items = [];
let nextId = 1;
let merging = null; // { id, order: the items as they were sent, files: how many Files }
let mergeCount = 0;
let resultUrl = null;

function announce(text) {
  const announcer = $('announcer');
  announcer.textContent = '';
  // A new text node, so that a repeated message is read again.
  requestAnimationFrame(() => {
    announcer.textContent = text;
  });
}

function bytesText(bytes) {
  if (bytes < 1000) return `${count.format(bytes)} bytes`;
  const units = ['kB', 'MB', 'GB'];
  let value = bytes / 1000;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(value < 10 ? 2 : 1)} ${units[unit]}`;
}

const plural = (n, one, many) => `${count.format(n)} ${n === 1 ? one : many}`;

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

const handlers = {
  ready({ version, simd }) {
    $('engine').textContent =
      `zoetrix ${version}, WebAssembly${simd ? ' with SIMD' : ''}, running in this page. ` +
      'Nothing is sent anywhere.';
  },
  unavailable({ message }) {
    unavailable(message);
  },
  inspected({ id, gif, images, complete }) {
    const item = byId(id);
    if (!item) return;
    // Rows of the same File made before its count came get it too.
    for (const same of items.filter((other) => other.file === item.file && !other.scan)) {
      same.scan = { gif, images, complete };
      showFacts(same);
    }
    item.scan = { gif, images, complete };
    showFacts(item);
    showSummary();
  },
  unreadable({ id, message }) {
    const item = byId(id);
    if (!item) return;
    item.scan = { unreadable: message };
    showFacts(item);
  },
  described: (message) => showInspection(message),
  undescribed: (message) => showInspection(message),
  progress: (message) => showProgress(message),
  merged: (message) => finishMerge(message),
  failed: (message) => failMerge(message),
};

// ---- Rows ----

function showFacts(item) {
  const parts = [];
  if (item.width) parts.push(`${item.width} × ${item.height} px`);
  else if (item.width === 0) parts.push('the browser cannot show it');
  parts.push(bytesText(item.file.size));
  const scan = item.scan;
  if (!scan) parts.push('counting frames…');
  else if (scan.unreadable) parts.push(`cannot be read: ${scan.unreadable}`);
  else if (!scan.gif) parts.push('not a GIF file');
  else parts.push(plural(scan.images, 'frame', 'frames') + (scan.complete ? '' : ', then cut short or damaged'));
  item.row.querySelector('.facts').textContent = parts.join(' · ');
  // Frames are picked from an animation only; a field that holds a
  // selection stays in sight whatever the count says.
  const frames = item.row.querySelector('.frames');
  item.row.querySelector('.row-frames').hidden = !(scan?.images > 1) && frames.value === '';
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

function defaultDelayText() {
  const all = $('delay').value.trim();
  if (all !== '') return all;
  return $('all-frames').checked ? 'own' : '50';
}

const defaultFramesText = () => ($('all-frames').checked ? 'all' : 'first');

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
  delay.placeholder = defaultDelayText();
  const frames = row.querySelector('.frames');
  frames.setAttribute('aria-label', `Frames of ${name} (empty: as the options say)`);
  frames.placeholder = defaultFramesText();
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
  row.querySelector('.inspect').addEventListener('click', () => inspect(item));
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
  announce(`${name} moved to place ${to + 1} of ${items.length}.`);
}

function remove(item) {
  const at = items.indexOf(item);
  const focused = item.row.contains(document.activeElement);
  items.splice(at, 1);
  item.row.remove();
  URL.revokeObjectURL(item.thumbUrl);
  showSummary();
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
  showFacts(twin);
  item.row.after(twin.row);
  items.splice(items.indexOf(item) + 1, 0, twin);
  if (!twin.scan) worker?.postMessage({ type: 'inspect', files: [{ id: twin.id, file: twin.file }] });
  showSummary();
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
      item.row.querySelector('.delay').placeholder = defaultDelayText();
      item.row.querySelector('.frames').placeholder = defaultFramesText();
    }
  });
}

class PageError extends Error {}

// A number field's value; empty gives `undefined`. The range is the
// package's to check, so that it is worded as everywhere else.
function numberIn(input, what) {
  if (input.validity.badInput) throw new PageError(`${what} is not a number`);
  const text = input.value.trim();
  return text === '' ? undefined : Number(text);
}

/** The merge's options, as the package takes them. */
function mergeOptions() {
  const options = {};
  const loop = checked('loop');
  if (loop === 'forever') options.loop = 0;
  if (loop === 'count') {
    options.loop = numberIn($('loop-count'), 'The loop count');
    if (options.loop === undefined) throw new PageError('The loop count is empty');
  }
  const delay = numberIn($('delay'), 'The delay for all');
  if (delay !== undefined) options.delay = delay;
  if ($('disposal').value !== '') options.disposal = Number($('disposal').value);
  if (checked('transparency') === 'colour') options.transparent = $('colour').value;
  options.allFrames = $('all-frames').checked;
  const screen = checked('screen');
  if (screen === 'size') {
    const width = numberIn($('screen-width'), 'The screen width');
    const height = numberIn($('screen-height'), 'The screen height');
    options.screen = { width, height };
  } else {
    options.screen = screen;
  }
  options.sharePalette = $('share-palette').checked;
  options.bounce = $('bounce').checked;
  const speed = numberIn($('speed'), 'The speed');
  if (speed !== undefined) options.speed = speed;
  return options;
}

// ---- The merge ----

function messageItem(kind, text) {
  const li = document.createElement('li');
  li.className = kind;
  const label = document.createElement('span');
  label.className = 'label';
  label.textContent = kind === 'error' ? 'Error:' : 'Warning:';
  const words = document.createElement('span');
  words.className = 'text';
  words.textContent = text;
  li.append(label, words);
  return li;
}

// A message goes next to the row it is about, or under the Merge button.
function showMessage(kind, text, input) {
  const item = input >= 0 ? merging?.order[input] : undefined;
  const list = item && items.includes(item) ? item.row.querySelector('.messages') : messages;
  list.append(messageItem(kind, text));
  list.hidden = false;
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
    picker.focus();
    return;
  }
  let options;
  const order = items.slice();
  // Each File goes to the worker once; its rows name it by its place.
  const files = [...new Set(order.map((item) => item.file))];
  let inputs;
  try {
    options = mergeOptions();
    inputs = order.map((item) => ({
      file: files.indexOf(item.file),
      name: item.file.name,
      frames: item.row.querySelector('.frames').value.trim() || undefined,
      delay: numberIn(item.row.querySelector('.delay'), `The delay of ${item.label}`),
    }));
  } catch (error) {
    if (!(error instanceof PageError)) throw error;
    status.textContent = `${error.message}.`;
    return;
  }
  merging = { id: ++mergeCount, order, files: files.length };
  output.hidden = true;
  progress.max = files.length + order.length;
  progress.value = 0;
  setBusy(true);
  status.textContent = `Merging ${plural(order.length, 'file', 'files')}…`;
  worker.postMessage({ type: 'merge', id: merging.id, files, inputs, options });
}

// Progress comes once per file read and once per file merged; the page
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

function finishMerge({ id, blob, width, height, details, milliseconds, readMilliseconds, images }) {
  if (id !== merging?.id) return;
  for (const detail of details) showMessage('warning', detail.message, detail.input);
  if (resultUrl) URL.revokeObjectURL(resultUrl);
  resultUrl = URL.createObjectURL(blob);
  const time = millisecondsText(milliseconds);
  facts.textContent =
    `${plural(images, 'frame', 'frames')} · ${width} × ${height} px · ` +
    `${bytesText(blob.size)} (${count.format(blob.size)} bytes) · ` +
    `merged in ${time}, after reading the files in ${millisecondsText(readMilliseconds)}`;
  preview.src = resultUrl;
  download.href = resultUrl;
  output.hidden = false;
  merging = null;
  setBusy(false);
  const warned = details.length ? `, with ${plural(details.length, 'warning', 'warnings')}` : '';
  status.textContent = `Merged ${plural(images, 'frame', 'frames')} in ${time}${warned}.`;
}

function failMerge({ id, message, input }) {
  if (id !== merging?.id) return;
  showMessage('error', message, input);
  merging = null;
  setBusy(false);
  status.textContent = `The merge stopped: ${message}`;
}

mergeButton.addEventListener('click', startMerge);

// ---- What a file holds: the package's inspect(), in the worker ----

const inspection = $('inspection');
let inspecting = null; // { id, item: the row whose Inspect was pressed }
let inspectCount = 0;

const DISPOSALS = ['unspecified', 'leave', 'background', 'previous'];

function element(tag, text, attributes = {}) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  return made;
}

const hundredths = (n) => `${Math.floor(n / 100)}.${String(n % 100).padStart(2, '0')} s`;
const colours = (n) => plural(n, 'colour', 'colours');

// How a frame's image data ends, in the words of `zoetrix --info`.
function dataText(frame) {
  const ends = {
    'end-code': frame.complete ? 'complete' : 'damaged',
    terminator: `ends before its end code, at byte ${frame.data_end_at - 1}`,
    'end-of-input': `cut short at byte ${frame.data_end_at}, the end of the file`,
    corrupt: 'corrupt',
    'not-read': 'not read',
  };
  let text = ends[frame.data_end] ?? frame.data_end;
  if (frame.bytes_after_end_code > 0) {
    text += `, ${frame.bytes_after_end_code} bytes after its end code from byte ${frame.bytes_after_end_code_at}`;
  }
  return text;
}

// The columns after the frame's number: how its data ends first, since
// that is what one looks for in a damaged file.
const FRAME_COLUMNS = [
  ['Image data', dataText],
  ['Position', (f) => `${f.left}, ${f.top}`],
  ['Size', (f) => `${f.width} × ${f.height}`],
  ['Delay', (f) => (f.has_control ? hundredths(f.delay) : 'no control block')],
  ['Disposal', (f) => (f.has_control ? `${f.disposal} (${DISPOSALS[f.disposal] ?? 'reserved'})` : '—')],
  ['Transparency', (f) => {
    if (f.transparent_index === null) return 'none';
    return `index ${f.transparent_index}${f.transparent_colour ? ` (${f.transparent_colour})` : ''}`;
  }],
  ['Colour table', (f) => (f.local_table > 0 ? `local, ${colours(f.local_table)}` : 'global')],
  ['Interlaced', (f) => (f.interlaced ? 'yes' : 'no')],
  ['Code size', (f) => (f.code_size === null ? '—' : String(f.code_size))],
  ['Compressed bytes', (f) => String(f.compressed_bytes)],
  ['At byte', (f) => String(f.offset)],
];

function summaryOf(info) {
  const facts = [['File', info.name], ['Size', `${count.format(info.size)} bytes`]];
  if (info.version !== null) facts.push(['Version', `GIF${info.version}`]);
  if (info.screen) {
    const { width, height, global_table: global, background, aspect } = info.screen;
    facts.push(['Screen', `${width} × ${height} px`]);
    facts.push(['Global colour table', global > 0 ? colours(global) : 'none']);
    facts.push(['Background colour', `index ${background}`]);
    if (aspect !== 0) facts.push(['Aspect ratio byte', String(aspect)]);
  }
  if (info.screen) {
    const loop = info.loop_count;
    facts.push(['Loop count', loop === null ? 'none: plays once' : loop === 0 ? '0: loops for ever' : String(loop)]);
  }
  facts.push(['Frames', count.format(info.frames.length)]);
  if (info.screen) {
    const after = info.bytes_after_trailer;
    facts.push(['Trailer', info.trailer ? `yes${after ? `, then ${plural(after, 'byte', 'bytes')}` : ''}` : 'none']);
  }
  facts.push(['Damaged', info.damaged ? 'yes' : 'no']);
  for (const comment of info.comments) {
    facts.push([`Comment at byte ${comment.offset}`, comment.text]);
  }
  for (const extension of info.extensions) {
    const kind = { application: 'Application', 'plain-text': 'Plain text' }[extension.kind] ??
      `Unknown (label 0x${extension.label.toString(16).toUpperCase().padStart(2, '0')})`;
    facts.push([`${kind} extension at byte ${extension.offset}`,
      `${extension.identifier ? `"${extension.identifier}", ` : ''}${plural(extension.bytes, 'byte', 'bytes')}, before frame ${extension.before_frame}`]);
  }
  const list = element('dl', undefined, { class: 'inspection-summary' });
  for (const [term, value] of facts) list.append(element('dt', term), element('dd', value));
  return list;
}

function framesTable(info) {
  const table = element('table', undefined, { class: 'frames-table' });
  table.append(element('caption', `The ${plural(info.frames.length, 'frame', 'frames')} of ${info.name}`));
  const head = element('tr');
  head.append(element('th', 'Frame', { scope: 'col' }));
  for (const [title] of FRAME_COLUMNS) head.append(element('th', title, { scope: 'col' }));
  const body = element('tbody');
  for (const frame of info.frames) {
    const row = element('tr', undefined, frame.complete ? {} : { class: 'incomplete' });
    row.append(element('th', `#${frame.index}`, { scope: 'row' }));
    for (const [, cell] of FRAME_COLUMNS) row.append(element('td', cell(frame)));
    body.append(row);
  }
  table.append(element('thead'), body);
  table.tHead.append(head);
  // A wide table scrolls on its own, by keyboard too.
  const scroller = element('div', undefined, { class: 'table-scroll', tabindex: '0', role: 'region' });
  scroller.setAttribute('aria-label', `Frames of ${info.name}, scrolls sideways`);
  scroller.append(table);
  return scroller;
}

function problemsList(info) {
  const heading = element('h3', info.problems.length ? 'Problems' : 'No problems found');
  if (!info.problems.length) return [heading];
  const list = element('ul', undefined, { class: 'problems', 'aria-label': `Problems in ${info.name}` });
  for (const problem of info.problems) {
    const item = messageItem(problem.damage ? 'error' : 'warning', problem.message);
    item.querySelector('.label').textContent = problem.damage ? 'Damage:' : 'Note:';
    list.append(item);
  }
  return [heading, list];
}

function inspect(item) {
  const id = ++inspectCount;
  inspecting = { id, item };
  $('inspection-heading').textContent = `What ${item.label} holds`;
  $('inspection-note').textContent =
    `What zoetrix --info ${item.file.name} says, read in this page without decoding a pixel.`;
  // The page behind a modal dialog is inert, its announcer too: the
  // dialog says itself how the reading goes.
  $('inspection-status').textContent = `Reading ${item.file.name}…`;
  $('inspection-body').replaceChildren();
  if (!inspection.open) inspection.showModal();
  $('inspection-close').focus();
  if (!worker) {
    $('inspection-status').textContent = $('engine').textContent;
    return;
  }
  worker.postMessage({ type: 'describe', id, file: item.file, name: item.file.name });
}

function showInspection({ id, info, message }) {
  if (id !== inspecting?.id || !inspection.open) return;
  if (!info) {
    $('inspection-status').textContent = `It could not be read: ${message}`;
    return;
  }
  $('inspection-body').replaceChildren(summaryOf(info), ...problemsList(info),
    ...(info.frames.length ? [framesTable(info)] : []));
  $('inspection-status').textContent = `${plural(info.frames.length, 'frame', 'frames')}, ` +
    (info.damaged ? `damaged: ${plural(info.problems.filter((p) => p.damage).length, 'problem', 'problems')}.` : 'not damaged.');
}

inspection.addEventListener('close', () => {
  const item = inspecting?.item;
  inspecting = null;
  // The focus goes back where it came from, or to the list if that row is gone.
  if (item && items.includes(item)) item.row.querySelector('.inspect').focus();
  else picker.focus();
});
$('inspection-close').addEventListener('click', () => inspection.close());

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
