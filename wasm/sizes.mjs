// Measures what a page, a worker or Node loads of the package: its modules
// (zoetrix.mjs and loader.mjs) with one embedded build, in bytes and gzipped
// at level 9. Writes them as JSON, which the package's tests hold the
// figure in wasm/README.md to, and prints them.
//
// Usage: node wasm/sizes.mjs PACKAGE_DIR OUT.json
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const [packageDir, outPath] = process.argv.slice(2);
if (!packageDir || !outPath) {
  console.error('Usage: node sizes.mjs PACKAGE_DIR OUT.json');
  process.exit(2);
}
const size = (files) => {
  const sizes = files.map((file) => readFileSync(join(packageDir, file)));
  return {
    bytes: sizes.reduce((sum, bytes) => sum + bytes.length, 0),
    gzip: sizes.reduce((sum, bytes) => sum + gzipSync(bytes, { level: 9 }).length, 0),
  };
};
const modules = ['zoetrix.mjs', 'loader.mjs'];
const sizes = {
  simd: size([...modules, 'zoetrix-simd.wasm.mjs']),
  portable: size([...modules, 'zoetrix-portable.wasm.mjs']),
};
writeFileSync(outPath, `${JSON.stringify(sizes, null, 2)}\n`);
for (const [build, { bytes, gzip }] of Object.entries(sizes)) {
  console.log(`zoetrix package with the ${build} module: ${bytes} bytes, ${gzip} gzipped`);
}
