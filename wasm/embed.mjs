// Writes an ES module whose default export is a WebAssembly module's bytes
// in base64, so that the module travels inside JavaScript and loads without
// a fetch.
//
// Usage: node embed.mjs MODULE.wasm OUT.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';

const [wasmPath, outPath] = process.argv.slice(2);
if (!wasmPath || !outPath) {
  console.error('Usage: node embed.mjs MODULE.wasm OUT.mjs');
  process.exit(2);
}
const base64 = readFileSync(wasmPath).toString('base64');
writeFileSync(
  outPath,
  `// ${basename(wasmPath)}, made by the build (wasm/embed.mjs): do not edit.\n` +
    `export default '${base64}';\n`,
);
