// An animation's frames as a strip of small pictures in its row, each a
// button that picks the frame or leaves it out. The pictures are Chromium's
// own decoding of the file (each frame as a viewer shows it, drawn over the
// frames before it), asked of the worker once the row comes into sight.
// One Tab reaches the strip; the arrow keys, Home and End move along it.

import { element } from './ui.mjs';

const THUMB_WIDTH = 64;
const THUMB_HEIGHT = 48;

const whenInSight = new WeakMap(); // strip -> what to do once it comes into sight
const inSight = new IntersectionObserver((entries) => {
  for (const { target, isIntersecting } of entries) {
    if (isIntersecting && whenInSight.has(target)) {
      inSight.unobserve(target);
      whenInSight.get(target)();
      whenInSight.delete(target);
    }
  }
}, { rootMargin: '200px' });

/**
 * Fills `strip` with a button for each of the `frames` of an animation of
 * `width` × `height` pixels, named `label`; `pick(frame)` is called when one
 * is pressed, and `draw(width, height)` once the strip comes into sight,
 * to ask for pictures of that size.
 */
export function fillStrip(strip, { label, frames, width, height, pick, draw }) {
  const scale = Math.min(THUMB_WIDTH / width, THUMB_HEIGHT / height);
  const size = [Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))];
  strip.setAttribute('aria-label', `Pick frames of ${label}: a frame pressed is picked, pressed again left out`);
  strip.replaceChildren(...Array.from({ length: frames }, (_, frame) => {
    const button = element('button', undefined, {
      type: 'button', class: 'frame', 'aria-pressed': 'false', 'aria-label': `Frame ${frame}`,
      tabindex: frame === 0 ? '0' : '-1',
    });
    const canvas = element('canvas', undefined, { width: String(size[0]), height: String(size[1]) });
    button.append(canvas, element('span', String(frame), { class: 'frame-number', 'aria-hidden': 'true' }));
    button.addEventListener('click', () => pick(frame));
    return button;
  }));
  strip.hidden = false;
  whenInSight.set(strip, () => draw(...size));
  inSight.observe(strip);
}

/** Draws `bitmap` as the picture of frame `frame` in `strip`. */
export function showThumbnail(strip, frame, bitmap) {
  strip.children[frame]?.querySelector('canvas').getContext('2d').drawImage(bitmap, 0, 0);
  bitmap.close();
}

/** Marks the frames in `picked` (a Set) as picked. */
export function showPicked(strip, picked) {
  for (const [frame, button] of [...strip.children].entries()) {
    button.setAttribute('aria-pressed', String(picked.has(frame)));
  }
}

// The arrow keys, Home and End move the focus along a strip, which keeps
// one button reachable by Tab: the last one focused.
export function stripKeys(event) {
  const strip = event.target.closest('.strip');
  if (!strip || !event.target.matches('.frame')) return;
  const buttons = [...strip.children];
  const at = buttons.indexOf(event.target);
  const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: buttons.length - 1 }[event.key];
  if (to === undefined || to < 0 || to >= buttons.length) return;
  event.preventDefault();
  event.target.tabIndex = -1;
  buttons[to].tabIndex = 0;
  buttons[to].focus();
}
