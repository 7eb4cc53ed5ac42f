// Large GIF frames for the tests, written without a compressor: with an LZW
// minimum code size of 8 every pixel is sent as its own 9-bit literal code,
// and a clear code comes before the table could need 10-bit codes (after
// 254 codes at most: the first code after a clear defines no entry, each
// later one defines one, and codes stay 9 bits wide while the next entry is
// below 512). Every decoder reads such data, and it is about as large as
// the pixels themselves, as a photograph's frames are.

const CLEAR = 256;
const END = 257;
const CODES_BETWEEN_CLEARS = 254;

// The image data: the minimum code size, then the codes in sub-blocks of
// at most 255 bytes, each after its length, then a zero.
function imageData(pixels) {
  const codes = pixels.length + Math.ceil(pixels.length / CODES_BETWEEN_CLEARS) + 1;
  const packed = new Uint8Array(Math.ceil((codes * 9) / 8));
  let at = 0;
  let bits = 0;
  let held = 0;
  const put = (code) => {
    bits |= code << held;
    held += 9;
    while (held >= 8) {
      packed[at++] = bits & 0xff;
      bits >>>= 8;
      held -= 8;
    }
  };
  for (let i = 0; i < pixels.length; ++i) {
    if (i % CODES_BETWEEN_CLEARS === 0) put(CLEAR);
    put(pixels[i]);
  }
  put(END);
  if (held > 0) packed[at++] = bits & 0xff;
  const out = new Uint8Array(1 + at + Math.ceil(at / 255) + 1);
  let to = 0;
  out[to++] = 8;
  for (let from = 0; from < at; from += 255) {
    const block = packed.subarray(from, Math.min(from + 255, at));
    out[to++] = block.length;
    out.set(block, to);
    to += block.length;
  }
  out[to++] = 0;
  return out.subarray(0, to);
}

/** One GIF89a of `width` × `height` pixels with a 256-colour table, its
 * pixels a pattern that differs from one `seed` to the next. */
export function gifFrame(width, height, seed) {
  const le = (n) => [n & 0xff, n >> 8];
  const palette = [];
  for (let i = 0; i < 256; ++i) palette.push(i, (i * 3 + seed) & 0xff, 255 - i);
  const pixels = new Uint8Array(width * height);
  let noise = seed * 2654435761 + 1;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      noise ^= noise << 13;
      noise ^= noise >>> 17;
      noise ^= noise << 5;
      pixels[y * width + x] = (x + y + seed * 4 + (noise & 15)) & 0xff;
    }
  }
  const head = new Uint8Array([
    ...'GIF89a'.split('').map((c) => c.charCodeAt(0)),
    ...le(width), ...le(height), 0xf7, 0, 0, // a global table of 256 colours
    ...palette,
    0x2c, 0, 0, 0, 0, ...le(width), ...le(height), 0, // the image: no local table
  ]);
  const data = imageData(pixels);
  const gif = new Uint8Array(head.length + data.length + 1);
  gif.set(head);
  gif.set(data, head.length);
  gif[gif.length - 1] = 0x3b;
  return gif;
}
