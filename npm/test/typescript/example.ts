// The package as a TypeScript program uses it: compiled with tsc --strict
// against the declarations of the installed package.
import { merge, load, ZoetrixError, type MergeResult, type Warning } from 'zoetrix';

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
