// Builds the page into one self-contained file:
//
//   node web/build.mjs PACKAGE_DIR OUTPUT_DIR
//
// PACKAGE_DIR is the built npm package (build/wasm/npm); OUTPUT_DIR gets
// index.html. A page opened from disk (file://) has an opaque origin, so
// Chromium refuses its module imports of other files and workers started
// from file URLs. Everything therefore goes inside index.html: the style
// sheet, the page's script, and as a string in it the worker's script with
// the package and its WebAssembly module (base64), which the page starts
// from a Blob URL. The same file works from any web server, offline too.
//
// The modules are joined by a small bundler that knows just what these
// modules use: `import x from '...'`, `import { a, b as c } from '...'`,
// `import('...')` with a literal name, and `export` before a declaration or
// `export default`. Anything else stops the build. Each module becomes a
// function run once, on its first import, so the module of the SIMD build
// or of the portable one is decoded only when the loader asks for it.

import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = dirname(fileURLToPath(import.meta.url));

function fail(message) {
  console.error(`web/build.mjs: ${message}`);
  process.exit(1);
}

if (process.argv.length !== 4) fail('usage: node web/build.mjs PACKAGE_DIR OUTPUT_DIR');
const packageDir = resolve(process.argv[2]);
const outputDir = resolve(process.argv[3]);

const read = (path) => {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    return fail(`cannot read ${path}: ${error.message}`);
  }
};

// A module's name in the bundle: "zoetrix/loader.mjs", "web/page.mjs".
function labelOf(path) {
  if (path.startsWith(packageDir + '/')) return `zoetrix/${relative(packageDir, path)}`;
  return `web/${relative(webDir, path)}`;
}

const IDENTIFIER = '[A-Za-z_$][\\w$]*';
const STATIC_IMPORT = new RegExp(
  `^import\\s+(?:(${IDENTIFIER})|\\{([^}]*)\\})\\s+from\\s+'([^']+)';[ \\t]*$`, 'gm');
const DYNAMIC_IMPORT = /\bimport\(\s*'([^']+)'\s*\)/g;
const EXPORT_DECLARATION = new RegExp(
  `^export\\s+((?:async\\s+)?function\\*?|class|const|let)\\s+(${IDENTIFIER})`, 'gm');
const EXPORT_DEFAULT = /^export\s+default\s+/gm;

/**
 * Joins the module `entry` and what it imports into one classic script.
 * `virtual` maps names that are no file to a module's source text.
 */
function bundle(entry, virtual = {}) {
  const modules = new Map();

  function resolveImport(specifier, from) {
    if (specifier in virtual) return { label: specifier };
    if (specifier === 'zoetrix') return { path: join(packageDir, 'zoetrix.mjs') };
    if (specifier.startsWith('./') || specifier.startsWith('../')) {
      return { path: resolve(dirname(from), specifier) };
    }
    return fail(`${labelOf(from)}: cannot resolve '${specifier}'`);
  }

  function add(target) {
    const label = target.label ?? labelOf(target.path);
    if (modules.has(label)) return label;
    modules.set(label, null);
    const source = target.path ? read(target.path) : virtual[label];
    const dependency = (specifier) => JSON.stringify(add(resolveImport(specifier, target.path)));
    const exported = [];
    let body = source.replace(STATIC_IMPORT, (_, name, names, specifier) => {
      if (name) return `const ${name} = __require(${dependency(specifier)}).default;`;
      const bindings = names.split(',').map((binding) => binding.trim()).filter(Boolean).map((binding) => {
        const parts = new RegExp(`^(${IDENTIFIER})(?:\\s+as\\s+(${IDENTIFIER}))?$`).exec(binding);
        if (!parts) fail(`${label}: cannot bundle the import of '${binding}'`);
        return parts[2] ? `${parts[1]}: ${parts[2]}` : parts[1];
      });
      return `const { ${bindings.join(', ')} } = __require(${dependency(specifier)});`;
    });
    body = body.replace(DYNAMIC_IMPORT, (_, specifier) => `__import(${dependency(specifier)})`);
    body = body.replace(EXPORT_DECLARATION, (_, keyword, name) => {
      exported.push(`${name}: ${name}`);
      return `${keyword} ${name}`;
    });
    body = body.replace(EXPORT_DEFAULT, () => {
      exported.push('default: __default');
      return 'const __default = ';
    });
    const left = /^[ \t]*(import|export)\b.*$/m.exec(body);
    if (left) fail(`${label}: cannot bundle "${left[0].trim()}"`);
    modules.set(label, `__modules.set(${JSON.stringify(label)}, () => {\n${body}\nreturn { ${exported.join(', ')} };\n});\n`);
    return label;
  }

  const main = add({ path: entry });
  return [
    '(() => {',
    "'use strict';",
    'const __modules = new Map();',
    'const __done = new Map();',
    'function __require(name) {',
    '  if (!__done.has(name)) __done.set(name, __modules.get(name)());',
    '  return __done.get(name);',
    '}',
    'const __import = (name) => new Promise((resolve) => resolve(__require(name)));',
    ...modules.values(),
    `__require(${JSON.stringify(main)});`,
    '})();',
    '',
  ].join('\n');
}

const workerScript = `${bundle(join(webDir, 'worker.mjs'))}//# sourceURL=zoetrix-worker.js\n`;
// The worker's script as a string inside the page's script, written so that
// no "</script" can end the page's script early.
const workerString = JSON.stringify(workerScript).replace(/</g, '\\u003c');
const pageScript = bundle(join(webDir, 'page.mjs'), {
  'zoetrix-web:worker-source': `export default ${workerString};\n`,
});
const style = read(join(webDir, 'page.css'));
if (/<\/script/i.test(pageScript)) fail('the page script holds "</script"');
if (/<\/style/i.test(style)) fail('the style sheet holds "</style"');

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const styleText = `\n${style}`;
const scriptText = `\n${pageScript}`;
// Only the page's own style and script run; the worker comes from a Blob
// URL, and compiles WebAssembly; images are the files added (blob:) and the
// empty icon (data:); a connection may only read a blob: URL, never reach
// a server.
const policy = [
  "default-src 'none'",
  `script-src ${hash(scriptText)} 'wasm-unsafe-eval'`,
  'worker-src blob:',
  `style-src ${hash(styleText)}`,
  'img-src blob: data:',
  'connect-src blob:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

let page = read(join(webDir, 'index.html'));
const replaceOnce = (what, by) => {
  const parts = page.split(what);
  if (parts.length !== 2) fail(`web/index.html must hold ${what} once`);
  page = parts[0] + by + parts[1];
};
replaceOnce('@CONTENT_SECURITY_POLICY@', policy);
replaceOnce('<link rel="stylesheet" href="page.css">', `<style>${styleText}</style>`);
replaceOnce('<script type="module" src="page.mjs"></script>', `<script type="module">${scriptText}</script>`);

mkdirSync(outputDir, { recursive: true });
writeFileSync(join(outputDir, 'index.html'), page);
