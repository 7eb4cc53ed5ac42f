// How many images a GIF holds, and their delays, found by walking its blocks without decoding
// anything. A GIF is a header ("GIF87a" or "GIF89a"), a logical screen
// descriptor that may be followed by a global colour table, then blocks,
// each starting with one byte: 0x2C an image (a 9-byte descriptor, maybe a
// local colour table, the LZW minimum code size and the data in
// sub-blocks), 0x21 an extension (its label, then sub-blocks), 0x3B the
// trailer. Sub-blocks are a length byte and that many bytes, ended by a
// length of zero, so the walk hops from length to length. A graphic control
// extension (label 0xF9, one sub-block of 4 bytes) before an image holds
// its delay, in hundredths of a second, in its second and third bytes; an
// application extension "NETSCAPE2.0" whose sub-block is 1 and two bytes
// holds the loop count (0: for ever).

const IMAGE = 0x2c;
const EXTENSION = 0x21;
const TRAILER = 0x3b;
const GRAPHIC_CONTROL = 0xf9;
const APPLICATION = 0xff;
const LOOP_BLOCK = [0x0b, ...'NETSCAPE2.0'.split('').map((c) => c.charCodeAt(0)), 3, 1];

// The bytes a colour table takes whose size field (the low three bits of a
// descriptor's flags) is `flags`, when the table is there (the top bit).
function colourTableBytes(flags) {
  return flags & 0x80 ? 3 << ((flags & 0x07) + 1) : 0;
}

/**
 * Walks `bytes` (a Uint8Array) and returns `{ gif, images, complete,
 * delays, loop }`: whether it starts as a GIF, how many image descriptors
 * it holds, whether the walk reached the trailer (false when the file is
 * cut short or something other than a block stands where a block should),
 * each image's delay (0 for an image without a control block), and the
 * first loop count (null without one).
 */
export function countImages(bytes) {
  const signature = String.fromCharCode(...bytes.subarray(0, 6));
  if (bytes.length < 13 || (signature !== 'GIF87a' && signature !== 'GIF89a')) {
    return { gif: false, images: 0, complete: false, delays: [], loop: null };
  }
  let images = 0;
  const delays = [];
  let delay = 0;
  let loop = null;
  let at = 13 + colourTableBytes(bytes[10]);
  const skipSubBlocks = () => {
    while (at < bytes.length) {
      const size = bytes[at++];
      if (size === 0) return true;
      at += size;
    }
    return false;
  };
  while (at < bytes.length) {
    const introducer = bytes[at];
    if (introducer === TRAILER) return { gif: true, images, complete: true, delays, loop };
    if (introducer === EXTENSION) {
      if (bytes[at + 1] === GRAPHIC_CONTROL && bytes[at + 2] === 4 && at + 6 < bytes.length) {
        delay = bytes[at + 4] | (bytes[at + 5] << 8);
      }
      const block = at + 2;
      if (loop === null && bytes[at + 1] === APPLICATION && LOOP_BLOCK.every((b, i) => bytes[block + i] === b)) {
        loop = bytes[block + LOOP_BLOCK.length] | (bytes[block + LOOP_BLOCK.length + 1] << 8);
      }
      at += 2;
    } else if (introducer === IMAGE) {
      if (at + 10 > bytes.length) break;
      images += 1;
      delays.push(delay);
      delay = 0;
      at += 10 + colourTableBytes(bytes[at + 9]) + 1;
    } else {
      break;
    }
    if (!skipSubBlocks()) break;
  }
  return { gif: true, images, complete: false, delays, loop };
}
