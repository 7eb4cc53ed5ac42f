// Times runs of a program for bench/wasm_bench.mjs, in a process of its own:
// starting a program forks the process that starts it, and every page of
// that process is then copied or faulted in again when next written, which
// would slow the runs timed after it in the benchmark's own process.
//
// Each message { program, args } runs the program once; the answer is
// { ms, status, stderr }.

import { spawnSync } from 'node:child_process';

process.on('message', ({ program, args }) => {
  const start = performance.now();
  const run = spawnSync(program, args);
  process.send({ ms: performance.now() - start, status: run.status, stderr: String(run.stderr) });
});
