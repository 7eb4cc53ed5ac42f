// Just enough of the browser's Web Worker API, on node:worker_threads, for a
// package that starts a worker from a Blob URL of its own source text and
// talks to it with postMessage/onmessage: what gifsicle-wasm-browser does.
//
// Installed only in the process that times that package (each peer runs in a
// process of its own), never where another peer runs.

import { resolveObjectURL } from 'node:buffer';
import { Worker as ThreadWorker } from 'node:worker_threads';

// Runs before the worker's own source: the worker-side globals a Web Worker
// has (postMessage, and onmessage called with { data }).
const PRELUDE = `
const { parentPort } = require('node:worker_threads');
globalThis.postMessage = (message) => parentPort.postMessage(message);
parentPort.on('message', (data) => globalThis.onmessage({ data }));
`;

class WebWorker {
  #thread = null;
  #queue = [];
  #terminated = false;

  constructor(url) {
    this.onmessage = null;
    this.onerror = null;
    const blob = resolveObjectURL(String(url));
    if (!blob) throw new Error(`Web Worker shim: ${url} is not a Blob URL made in this process`);
    blob.text().then(
      (source) => {
        if (this.#terminated) return;
        const thread = new ThreadWorker(PRELUDE + source, { eval: true });
        thread.on('message', (data) => this.onmessage?.({ data }));
        thread.on('error', (error) => this.onerror?.(error));
        thread.on('exit', (code) => {
          if (!this.#terminated && code !== 0) this.onerror?.(new Error(`the worker thread exited with status ${code}`));
        });
        this.#thread = thread;
        for (const message of this.#queue) thread.postMessage(message);
        this.#queue = [];
      },
      (error) => this.onerror?.(error),
    );
  }

  postMessage(message) {
    if (this.#thread) this.#thread.postMessage(message);
    else this.#queue.push(message);
  }

  terminate() {
    this.#terminated = true;
    this.#thread?.terminate();
  }
}

export function installWebWorkerShim() {
  globalThis.Worker ??= WebWorker;
  // Only ever the right side of `x instanceof Element`, which is then false.
  globalThis.Element ??= class Element {};
}
