// The result's preview: the animation drawn frame by frame into a canvas of
// its own size, shown larger without smoothing, with play and pause and a
// step to the frame before or after. The frames are Chromium's own decoding
// (ImageDecoder, in the worker, which draws each frame over what the ones
// before it leave, as a viewer shows it); each shows for its delay as
// browsers play a GIF.

import { $, secondsText } from './ui.mjs';

// Browsers show a frame whose delay is 0 or 1 hundredth for 10 hundredths.
const shownFor = (delay) => (delay <= 1 ? 10 : delay);

// How large the preview is drawn: a whole number of times the animation's
// size, as large as fits in `room` pixels across and 360 down.
function scaleFor(width, height, room) {
  return Math.max(1, Math.min(Math.floor(room / width), Math.floor(360 / height), 8));
}

const reducedMotion = () => matchMedia('(prefers-reduced-motion: reduce)').matches;

export function player() {
  const canvas = $('preview');
  const playButton = $('play');
  const position = $('position');
  let shown = null; // { frameOf, delays, frame, playing, timer, plays, loops, drawing }

  function showPosition() {
    const { delays, frame } = shown;
    const at = delays.slice(0, frame).reduce((sum, d) => sum + d, 0);
    const all = delays.reduce((sum, d) => sum + d, 0);
    position.textContent = `Frame #${frame} of ${delays.length} · at ${secondsText(at)} of ${secondsText(all)}`;
    canvas.setAttribute('aria-label', `The merged animation, frame #${frame} of ${delays.length}`);
  }

  // Draws frame `frame`; a later call wins over one still decoding.
  async function draw(frame) {
    const now = shown;
    now.frame = frame;
    now.drawing = (now.drawing ?? 0) + 1;
    const ticket = now.drawing;
    showPosition();
    try {
      const bitmap = await now.frameOf(frame);
      if (shown === now && now.drawing === ticket) {
        canvas.getContext('2d').drawImage(bitmap, 0, 0);
        canvas.dataset.frame = String(frame);
      }
      bitmap.close();
    } catch {
      // A frame Chromium cannot show stays as the one before it.
    }
  }

  function setPlaying(playing) {
    shown.playing = playing;
    playButton.textContent = playing ? 'Pause' : 'Play';
    clearTimeout(shown.timer);
    if (playing) schedule();
  }

  // The next frame after this one's delay; after the last, the first
  // again while the loop count allows.
  function schedule() {
    const now = shown;
    now.timer = setTimeout(async () => {
      if (shown !== now || !now.playing) return;
      let next = now.frame + 1;
      if (next === now.delays.length) {
        now.plays += 1;
        if (now.plays >= now.loops) {
          setPlaying(false);
          return;
        }
        next = 0;
      }
      await draw(next);
      if (shown === now && now.playing) schedule();
    }, shownFor(now.delays[now.frame]) * 10);
  }

  function step(by) {
    if (!shown) return;
    setPlaying(false);
    const n = shown.delays.length;
    draw((shown.frame + by + n) % n);
  }

  playButton.addEventListener('click', () => {
    if (!shown) return;
    if (!shown.playing && shown.plays >= shown.loops) shown.plays = 0;
    setPlaying(!shown.playing);
  });
  $('previous').addEventListener('click', () => step(-1));
  $('next').addEventListener('click', () => step(+1));

  return {
    /** Shows an animation of `width` × `height` pixels whose frames have
     * `delays`, looping `loop` times (0 for ever, null: plays once), and
     * whose frame n `frameOf(n)` gives as an ImageBitmap; it plays unless
     * the system asks for less motion. */
    async show(frameOf, { width, height, delays, loop }) {
      this.stop();
      canvas.width = width;
      canvas.height = height;
      delete canvas.dataset.frame;
      const scale = scaleFor(width, height, canvas.parentElement.clientWidth || width);
      canvas.style.width = `${width * scale}px`;
      const now = { frameOf, delays, frame: 0, playing: false, plays: 0, loops: loop === null ? 1 : loop === 0 ? Infinity : loop + 1 };
      shown = now;
      await draw(0);
      if (shown === now) setPlaying(!reducedMotion());
    },

    /** Stops playing, keeping the frame in sight. */
    pause() {
      if (shown) setPlaying(false);
    },

    /** Stops and lets the animation go. */
    stop() {
      if (!shown) return;
      clearTimeout(shown.timer);
      shown = null;
    },
  };
}
