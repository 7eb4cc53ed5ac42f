// Loads the module inside a worker thread and merges what it is given: the
// loader must work where there is no main thread's global scope.
import { parentPort, workerData } from 'node:worker_threads';

const { load } = await import(workerData.loader);
const zoetrix = await load();
const result = zoetrix.merge(workerData.gifs, workerData.options);
parentPort.postMessage({ simd: zoetrix.simd, ...result }, [result.gif.buffer]);
