// Compiles and instantiates the zoetrix WebAssembly module, in Node 18 and
// later, browsers and workers alike, without fetching anything: the
// module's bytes come embedded in an ES module beside this one (base64), or
// from the caller. It is compiled once; each instance has its own memory.
//
// Two builds of the module exist. A WebAssembly module that uses SIMD
// instructions does not even validate on an engine without them, so the
// choice between the build that takes eight LZW codes at a time (SIMD128)
// and the portable one is made here, by asking the engine whether a tiny
// module with one SIMD instruction is valid.

// (module (func (result v128) i32.const 0 i8x16.splat))
const SIMD_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,
  0x03, 0x02, 0x01, 0x00, 0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b,
]);

/** Whether this engine runs WebAssembly SIMD128 (and so the faster build). */
export function simdSupported() {
  return WebAssembly.validate(SIMD_PROBE);
}

function decodeBase64(text) {
  const bytes = atob(text);
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) out[i] = bytes.charCodeAt(i);
  return out;
}

// The bytes of the build asked for, from the ES module that embeds them.
async function embeddedModule(simd) {
  const embedded = simd
    ? await import('./zoetrix-simd.wasm.mjs')
    : await import('./zoetrix-portable.wasm.mjs');
  return decodeBase64(embedded.default);
}

// The module needs next to nothing from its host: it never opens a file
// and writes only to memory. What its C library would ask of a system
// fails with "not supported" (WASI's ENOSYS).
const ENOSYS = 52;
const unsupported = () => ENOSYS;

function imports() {
  return {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      fd_close: unsupported,
      fd_read: unsupported,
      fd_seek: unsupported,
      fd_write: unsupported,
      proc_exit(code) {
        throw new WebAssembly.RuntimeError(`zoetrix: the module stopped with status ${code}`);
      },
    },
  };
}

/**
 * Compiles the module once: `options.simd` picks the build (default: the
 * SIMD one where the engine has SIMD); `options.wasm` hands over the module
 * itself (its bytes or a compiled WebAssembly.Module), so that nothing
 * embedded is imported.
 */
export async function compile(options = {}) {
  if (options.wasm instanceof WebAssembly.Module) return options.wasm;
  const source = options.wasm ?? (await embeddedModule(options.simd ?? simdSupported()));
  return WebAssembly.compile(source);
}

/** A new instance of the compiled `module`, ready to be called: its exports. */
export async function instantiate(module) {
  const instance = await WebAssembly.instantiate(module, imports());
  instance.exports._initialize();
  return instance.exports;
}
