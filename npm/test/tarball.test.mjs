// The packed tarball, as a user gets it: installed offline into an empty
// project, imported by its name, merging as the program does, and its
// TypeScript declarations compiled with tsc --strict.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const tarball = process.env.ZOETRIX_PACKAGE;
const source = process.env.ZOETRIX_SOURCE_DIR;
const program = process.env.ZOETRIX_BIN;

test('the tarball installs offline into an empty project and merges there', () => {
  const project = mkdtempSync(join(tmpdir(), 'zoetrix-user-'));
  writeFileSync(join(project, 'package.json'), '{ "name": "user", "private": true, "type": "module" }\n');
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', tarball], {
    cwd: project,
    stdio: 'pipe',
  });
  const framesDir = join(source, 'examples/frames');
  const frames = readdirSync(framesDir).filter((f) => f.endsWith('.gif')).sort().map((f) => join(framesDir, f));
  writeFileSync(
    join(project, 'use.mjs'),
    `import { readFileSync, writeFileSync } from 'node:fs';
     import { merge } from 'zoetrix';
     const frames = JSON.parse(process.argv[2]).map((f) => readFileSync(f));
     const { gif } = await merge(frames, { loop: 0, delay: 10 });
     writeFileSync('anim.gif', gif);\n`,
  );
  execFileSync(process.execPath, ['use.mjs', JSON.stringify(frames)], { cwd: project });
  const made = execFileSync('cat', [join(project, 'anim.gif')]);
  const expected = execFileSync(program, ['-q', '-l0', '-10', ...frames], { maxBuffer: 1 << 26 });
  assert.ok(made.equals(expected), 'the installed package makes other bytes than the program');

  // The declarations, as a TypeScript project that installed the package
  // compiles them.
  const tsc = join(source, 'npm/test/typescript/node_modules/typescript/bin/tsc');
  copyFileSync(join(source, 'npm/test/typescript/example.ts'), join(project, 'example.ts'));
  try {
    execFileSync(process.execPath, [tsc, '--strict', '--noEmit', '--target', 'es2022', '--module',
      'nodenext', '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', 'example.ts'], {
      cwd: project,
      stdio: 'pipe',
    });
  } catch (error) {
    assert.fail(`tsc refuses the declarations:\n${error.stdout}${error.stderr}`);
  }
});
