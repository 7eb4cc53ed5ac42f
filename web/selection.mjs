// A row's Frames field: selections in the command line's notation, counted
// from 0 ("3", "0-4", "9-0" backwards, "3-" to the last, "-1" the last,
// "0--2" all but the last), several separated by commas. Each selection
// goes to the merge as it is typed, as one `FILE#SELECTION` of the program;
// here they are only read to show which frames a row picks, and written
// back when frames are picked by clicking them.

const END = /^(-?\d{1,9})$/;

// The frame an end names among `count`, or null beyond them.
function frameOf(text, count) {
  if (!END.test(text) || /^-0+$/.test(text)) return null;
  const end = Number(text);
  const frame = end < 0 ? count + end : end;
  return frame >= 0 && frame < count ? frame : null;
}

/** The selections in `text`, each trimmed; none for an empty field. */
export function selectionsOf(text) {
  const parts = text.split(',').map((part) => part.trim());
  return parts.length === 1 && parts[0] === '' ? [] : parts;
}

/** The frames one selection picks among `count`, in order, or null when it
 * picks none there (no selection, or beyond the frames). */
export function framesOf(selection, count) {
  const parts = /^(-?\d+)(?:(-)(-?\d+)?)?$/.exec(selection);
  if (!parts) return null;
  const first = frameOf(parts[1], count);
  const last = parts[3] !== undefined ? frameOf(parts[3], count) : parts[2] ? count - 1 : first;
  if (first === null || last === null) return null;
  const step = last >= first ? 1 : -1;
  const frames = [];
  for (let frame = first; ; frame += step) {
    frames.push(frame);
    if (frame === last) return frames;
  }
}

/** Whether a selection picks frames as they were drawn: from the first on,
 * forward ("0", "0-4", "0-", "0--2"). Frames picked otherwise may have been
 * drawn over frames they no longer follow. */
export function inDrawingOrder(selection) {
  return /^0(-(-?\d+)?)?$/.test(selection);
}

/** The frames a row's field picks among `count`: those of each selection in
 * turn; null when one of them picks none. */
export function pickedFrames(text, count) {
  const picked = [];
  for (const selection of selectionsOf(text)) {
    const frames = framesOf(selection, count);
    if (frames === null) return null;
    picked.push(...frames);
  }
  return picked;
}

/** Frames written as selections: runs of neighbours, forward or backward,
 * as ranges ("0-3, 5, 9-7"). */
export function selectionText(frames) {
  const runs = [];
  for (let at = 0; at < frames.length;) {
    const step = frames[at + 1] - frames[at];
    let end = at;
    if (step === 1 || step === -1) {
      while (end + 1 < frames.length && frames[end + 1] - frames[end] === step) end += 1;
    }
    runs.push(end === at ? `${frames[at]}` : `${frames[at]}-${frames[end]}`);
    at = end + 1;
  }
  return runs.join(', ');
}

/** The frames with `frame` left out (every time it is picked) when it is
 * picked, else with it added before the first later frame. */
export function toggled(frames, frame) {
  if (frames.includes(frame)) return frames.filter((f) => f !== frame);
  const at = frames.findIndex((f) => f > frame);
  return at < 0 ? [...frames, frame] : [...frames.slice(0, at), frame, ...frames.slice(at)];
}
