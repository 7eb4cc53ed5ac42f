// The package as a TypeScript program uses it: compiled with tsc --strict
// against the declarations of the installed package.
import { merge, inspect, load, ZoetrixError, type GifInfo, type MergeResult, type Warning } from 'zoetrix';

export async function joinFrames(frames: Uint8Array[]): Promise<Uint8Array> {
  try {
    const result: MergeResult = await merge(frames, {
      loop: 0,
      delay: 10,
      screen: 'fit',
      sharePalette: true,
      transparent: '#ffffff',
      onProgress: (done: number, total: number) => console.log(`${done}/${total}`),
    });
    const first: Warning | undefined = result.details[0];
    if (first !== undefined) console.warn(first.kind, first.input, first.message);
    return result.gif;
  } catch (error) {
    if (error instanceof ZoetrixError) console.error(error.kind, error.input, error.message);
    throw error;
  }
}

export async function withOptions(blob: Blob): Promise<number> {
  const zoetrix = await load({ simd: false });
  const { gif } = await zoetrix.merge([{ data: blob, name: 'a.gif', delay: 20, disposal: 1 }], {
    allFrames: true,
    screen: { width: 320, height: 200 },
  });
  return gif.length + zoetrix.memoryBytes();
}

export async function editAndInspect(anim: Uint8Array): Promise<string[]> {
  const { gif, details } = await merge(
    [
      { data: anim, frames: '0-4', delay: 10 },
      { data: anim, frames: -1, delay: 200 },
    ],
    { bounce: true, speed: 5, exactSpeed: true, loop: 0 },
  );
  const small = details.filter((d) => d.kind === 'small-delay').length;
  const info: GifInfo = await inspect(gif, { name: 'edited.gif' });
  const delays = info.frames.map((f) => `${f.index}: ${f.delay ?? 'none'} ${f.complete}`);
  const pixels = info.frames.map((f) => `${f.pixels ?? '?'} ${f.cut_short_at ?? f.past_last_pixel_at ?? ''}`);
  const obeyed = info.loop_blocks.find((block) => block.obeyed)?.loop_count;
  return [...delays, ...pixels, `${small} small, loops ${obeyed ?? info.loop_count}`,
    ...info.problems.map((p) => `${p.kind} ${p.frame ?? 'file'}: ${p.message}`)];
}
