// How many images a GIF holds, found by walking its blocks without decoding
// anything. A GIF is a header ("GIF87a" or "GIF89a"), a logical screen
// descriptor that may be followed by a global colour table, then blocks,
// each starting with one byte: 0x2C an image (a 9-byte descriptor, maybe a
// local colour table, the LZW minimum code size and the data in
// sub-blocks), 0x21 an extension (its label, then sub-blocks), 0x3B the
// trailer. Sub-blocks are a length byte and that many bytes, ended by a
// length of zero, so the walk hops from length to length.

const IMAGE = 0x2c;
const EXTENSION = 0x21;
const TRAILER = 0x3b;

// The bytes a colour table takes whose size field (the low three bits of a
// descriptor's flags) is `flags`, when the table is there (the top bit).
function colourTableBytes(flags) {
  return flags & 0x80 ? 3 << ((flags & 0x07) + 1) : 0;
}

/**
 * Walks `bytes` (a Uint8Array) and returns `{ gif, images, complete }`:
 * whether it starts as a GIF, how many image descriptors it holds, and
 * whether the walk reached the trailer (false when the file is cut short or
 * something other than a block stands where a block should).
 */
export function countImages(bytes) {
  const signature = String.fromCharCode(...bytes.subarray(0, 6));
  if (bytes.length < 13 || (signature !== 'GIF87a' && signature !== 'GIF89a')) {
    return { gif: false, images: 0, complete: false };
  }
  let images = 0;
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
    if (introducer === TRAILER) return { gif: true, images, complete: true };
    if (introducer === EXTENSION) {
      at += 2;
    } else if (introducer === IMAGE) {
      if (at + 10 > bytes.length) break;
      images += 1;
      at += 10 + colourTableBytes(bytes[at + 9]) + 1;
    } else {
      break;
    }
    if (!skipSubBlocks()) break;
  }
  return { gif: true, images, complete: false };
}
