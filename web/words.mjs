// The page's own words for what the package says. The package words its
// warnings and errors as the program prints them, with hints that name the
// program's options; here the hints name the page's controls instead, and a
// frame selection is called what the row's Frames field calls it. Every
// message the page shows from the package comes through pageWords(), keyed
// by its kind; a kind not listed reads as the package words it.

// The row's Frames field, and its selections, as a message names them.
const framesOf = ({ label, selection }) => `Frames "${selection}" of ${label}`;

const NOTATION = 'write N (frame N, counted from 0), N-M (N to M, backwards when M is less), ' +
  'N- (N to the last) or -N (counted from the end: -1 is the last), several separated by commas, ' +
  'or click the frames to pick them';

// Each kind's words: a function of the package's message and of the row it
// is about ({ label, selection }), or [what to find, what to put instead].
const WORDS = {
  'more-than-one-image': [' (-a merges them all)', ' (choose All frames to merge them all)'],
  'frame-outside-screen': ['(--screen=fit makes room)', '(choose Screen: fit every frame to make room)'],
  'delay-rounded': [/ at --speed=([^:]*):/, ' at Speed $1:'],
  'delay-too-long': [/ at --speed=([^:]*):/, ' at Speed $1:'],
  'bad-selection': (message, row) => `${framesOf(row)} select no frames; ${NOTATION}`,
  'selection-out-of-range': (message, row) => {
    const found = / it has (\d+) frames?,/.exec(message);
    if (!found) return message;
    const frames = Number(found[1]);
    const has = frames === 1 ? 'it has 1 frame, 0 (or -1)' : `it has ${frames} frames, 0 to ${frames - 1} (-1 is the last)`;
    return `${framesOf(row)} pick frames that ${row.file} does not have: ${has}`;
  },
};

/** What the page shows for the package's `{ kind, message }` about `row`
 * (`{ label, file, selection }`: the row's name, its file's name and the
 * selection the message is about), or about no row. */
export function pageWords({ kind, message }, row) {
  const words = WORDS[kind];
  if (typeof words === 'function') return row ? words(message, row) : message;
  if (words) return message.replace(words[0], words[1]);
  return message;
}
