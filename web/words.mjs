// The page's own words for what the package says. The worker loads the
// package with the page's wording, so its hints already name the page's
// controls ("choose All frames", "choose Screen: fit every frame", "at Speed
// 0.3"); what only the page knows is the row a message is about, so a frame
// selection is named here as the row's Frames field holds it. Every message
// the page shows from the package comes through pageWords(), keyed by its
// kind; a kind not listed reads as the package words it.

// The row's Frames field, and its selections, as a message names them.
const framesOf = ({ label, selection }) => `Frames "${selection}" of ${label}`;

const NOTATION = 'write N (frame N, counted from 0), N-M (N to M, backwards when M is less), ' +
  'N- (N to the last) or -N (counted from the end: -1 is the last), several separated by commas, ' +
  'or click the frames to pick them';

// Each kind's words: a function of the package's message and of the row it
// is about ({ label, selection }).
const WORDS = {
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
  return words && row ? words(message, row) : message;
}
