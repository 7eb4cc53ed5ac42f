// The packed tarball, as a user gets it: installed offline into empty
// projects, an ES module one and a CommonJS one, imported or required by its
// name and merging as the program does; its TypeScript declarations
// compiled with tsc --strict for both.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const tarball = process.env.ZOETRIX_PACKAGE;
const source = process.env.ZOETRIX_SOURCE_DIR;
const program = process.env.ZOETRIX_BIN;
const tsc = join(source, 'npm/test/typescript/node_modules/typescript/bin/tsc');

const framesDir = join(source, 'examples/frames');
const frames = readdirSync(framesDir).filter((f) => f.endsWith('.gif')).sort().map((f) => join(framesDir, f));
const expected = execFileSync(program, ['-q', '-l0', '-10', ...frames], { maxBuffer: 1 << 26 });

// An empty project of `type` ("module" or "commonjs") with the tarball
// installed offline.
function project(type) {
  const dir = mkdtempSync(join(tmpdir(), `zoetrix-user-${type}-`));
  writeFileSync(join(dir, 'package.json'), JSON.stringify({ name: 'user', private: true, type }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', tarball], { cwd: dir, stdio: 'pipe' });
  return dir;
}

function compile(dir, args) {
  try {
    execFileSync(process.execPath, [tsc, '--strict', '--target', 'es2022', '--lib', 'es2022,dom', ...args],
      { cwd: dir, stdio: 'pipe' });
  } catch (error) {
    assert.fail(`tsc refuses the declarations:\n${error.stdout}${error.stderr}`);
  }
}

// Runs `script` in `dir`, which writes anim.gif; the program's bytes?
function runs(dir, script) {
  execFileSync(process.execPath, [script, JSON.stringify(frames)], { cwd: dir });
  assert.ok(readFileSync(join(dir, 'anim.gif')).equals(expected), `${script} made other bytes than the program`);
}

test('an ES module project imports it and merges', () => {
  const dir = project('module');
  writeFileSync(
    join(dir, 'use.mjs'),
    `import { readFileSync, writeFileSync } from 'node:fs';
     import { merge } from 'zoetrix';
     const frames = JSON.parse(process.argv[2]).map((f) => readFileSync(f));
     const { gif } = await merge(frames, { loop: 0, delay: 10 });
     writeFileSync('anim.gif', gif);\n`,
  );
  runs(dir, 'use.mjs');
  // The declarations, as a TypeScript project that installed the package
  // compiles them.
  copyFileSync(join(source, 'npm/test/typescript/example.ts'), join(dir, 'example.ts'));
  compile(dir, ['--noEmit', '--module', 'nodenext', '--moduleResolution', 'nodenext', 'example.ts']);
});

// Node 20 requires it without any flag: the CommonJS entry imports the ES
// module on the first call. Its ZoetrixError is the one errors pass.
test('a CommonJS project requires it and merges', () => {
  const dir = project('commonjs');
  writeFileSync(
    join(dir, 'use.js'),
    `const { readFileSync, writeFileSync } = require('node:fs');
     const { merge, inspect, version, ZoetrixError } = require('zoetrix');
     const frames = JSON.parse(process.argv[2]).map((f) => readFileSync(f));
     (async () => {
       const { gif } = await merge(frames, { loop: 0, delay: 10 });
       writeFileSync('anim.gif', gif);
       const info = await inspect(gif);
       if (info.frames.length !== frames.length) throw new Error('inspect: ' + info.frames.length);
       const refused = await merge([frames[0].subarray(0, 3)]).catch((e) => e);
       if (!(refused instanceof ZoetrixError) || refused.kind !== 'unexpected-end') throw refused;
       if (typeof version !== 'string') throw new Error('no version');
     })().catch((e) => { console.error(e); process.exit(1); });\n`,
  );
  runs(dir, 'use.js');
});

test('a TypeScript CommonJS project compiles against it, requires it and merges', () => {
  const dir = project('commonjs');
  writeFileSync(
    join(dir, 'use.ts'),
    `import { readFileSync, writeFileSync } from 'node:fs';
     import { merge, ZoetrixError, type MergeResult } from 'zoetrix';
     async function main(): Promise<void> {
       const frames: Uint8Array[] = JSON.parse(process.argv[2]).map((f: string) => readFileSync(f));
       try {
         const result: MergeResult = await merge(frames, { loop: 0, delay: 10 });
         writeFileSync('anim.gif', result.gif);
       } catch (error) {
         if (error instanceof ZoetrixError) console.error(error.kind, error.message);
         throw error;
       }
     }
     main();\n`,
  );
  writeFileSync(join(dir, 'node.d.ts'),
    `declare module 'node:fs' {
       export function readFileSync(path: string): Uint8Array;
       export function writeFileSync(path: string, data: Uint8Array): void;
     }
     declare const process: { argv: string[] };\n`);
  compile(dir, ['--module', 'node16', '--moduleResolution', 'node16', 'use.ts', 'node.d.ts']);
  assert.match(readFileSync(join(dir, 'use.js'), 'utf8'), /require\("zoetrix"\)/);
  runs(dir, 'use.js');
});
