// What a file holds: a dialog with what the package's inspect() (the
// program's --info=json) says of it, read in the worker: a summary, the
// problems, and a table with a row per frame.

import { $, count, element, messageItem, plural, secondsText } from './ui.mjs';
import { pageWords } from './words.mjs';

const DISPOSALS = ['unspecified', 'leave', 'background', 'previous'];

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
  ['Delay', (f) => (f.has_control ? secondsText(f.delay) : 'no control block')],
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
    list.append(messageItem(problem.damage ? 'error' : 'warning', pageWords(problem), problem.damage ? 'Damage:' : 'Note:'));
  }
  return [heading, list];
}

/**
 * The dialog. `describe(id, file)` asks the worker what a file holds (false
 * when there is no worker); `back()` is where the focus goes when the row
 * whose Inspect was pressed is gone.
 */
export function inspectionDialog({ describe, unavailable, back }) {
  const dialog = $('inspection');
  let inspecting = null; // { id, row: the row whose Inspect was pressed }
  let inspectCount = 0;

  dialog.addEventListener('close', () => {
    const row = inspecting?.row;
    inspecting = null;
    // The focus goes back where it came from, or to the list if that row is gone.
    if (row?.isConnected) row.querySelector('.inspect').focus();
    else back();
  });
  $('inspection-close').addEventListener('click', () => dialog.close());

  return {
    /** Opens the dialog for `file`, shown as `label`, from `row`. */
    open(file, label, row) {
      const id = ++inspectCount;
      inspecting = { id, row };
      $('inspection-heading').textContent = `What ${label} holds`;
      $('inspection-note').textContent =
        `What zoetrix --info ${file.name} says, read in this page without decoding a pixel.`;
      // The page behind a modal dialog is inert, its announcer too: the
      // dialog says itself how the reading goes.
      $('inspection-status').textContent = `Reading ${file.name}…`;
      $('inspection-body').replaceChildren();
      if (!dialog.open) dialog.showModal();
      $('inspection-close').focus();
      if (!describe(id, file)) $('inspection-status').textContent = unavailable();
    },

    /** What the worker said: `info`, or the `message` of why it could not. */
    show({ id, info, message }) {
      if (id !== inspecting?.id || !dialog.open) return;
      if (!info) {
        $('inspection-status').textContent = `It could not be read: ${message}`;
        return;
      }
      $('inspection-body').replaceChildren(summaryOf(info), ...problemsList(info),
        ...(info.frames.length ? [framesTable(info)] : []));
      $('inspection-status').textContent = `${plural(info.frames.length, 'frame', 'frames')}, ` +
        (info.damaged ? `damaged: ${plural(info.problems.filter((p) => p.damage).length, 'problem', 'problems')}.` : 'not damaged.');
    },
  };
}
