#!/usr/bin/env node
// Times merging the benchmark's photo frames into one looping animation
// (every frame 0.1 s) with the GIF packages Node programs use today, beside
// zoetrix's own package when a module of it is given.
//
//   node merge-bench.mjs [--corpus DIR] [--zoetrix MODULE] [--peers ID,ID] [--out DIR]
//
// Every peer runs in a child process of its own (so its peak memory is its
// own, and a package that breaks the process breaks only its row): the child
// reads every frame into memory, loads the package, merges once (that output
// is checked), then times warm-up runs and measured runs in the same process.
// The parent checks each output against the inputs with omggif and writes
// results.json and RESULTS.md. See bench/README.md, "Node peers".
//
// Environment: ZOETRIX_NODE_MODULE (as --zoetrix), ZOETRIX_NODE_OPTIONS (the
// options object given to zoetrix's merge(), JSON, default {"loop":0,"delay":10}),
// ZOETRIX_NODE_CORPUS (as --corpus), ZOETRIX_NODE_PEERS (as --peers),
// ZOETRIX_CLI (the native program for the "zoetrix CLI, spawned" row,
// default build/release/zoetrix), ZOETRIX_NODE_RUNS (measured runs,
// overriding the plan), ZOETRIX_NODE_CAP (seconds a peer may take in all,
// default 900), ZOETRIX_BENCH_QUICK=1 (the
// quick corpus and a report under bench/work), ZOETRIX_BENCH_NOTE (what else
// ran, for the report).
//
// Exit status: 0 when every output that was made passed its check and
// zoetrix's package, when given, was measured; 1 otherwise; 2 for a bad
// command line or a missing corpus.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, totalmem } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { checkAnimation, describeInputs } from './lib/gif-check.mjs';
import { INSIDE, NotGiven, NotRunnable, PACKAGES, allPeers, packageVersion } from './lib/peers.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(HERE, '..', '..');
const DELAY_CS = 10;
const LOOP = 0;

function usageError(message) {
  process.stderr.write(`merge-bench: ${message}\nusage: node merge-bench.mjs [--corpus DIR] [--zoetrix MODULE] [--peers ID,ID] [--out DIR]\n`);
  process.exit(2);
}

let args;
try {
  args = parseArgs({
    options: {
      corpus: { type: 'string' },
      zoetrix: { type: 'string' },
      peers: { type: 'string' },
      out: { type: 'string' },
      child: { type: 'string' },
      result: { type: 'string' },
      output: { type: 'string' },
    },
    strict: true,
  }).values;
} catch (e) {
  usageError(e.message);
}

const quick = !['', '0', undefined].includes(process.env.ZOETRIX_BENCH_QUICK);
const mode = quick ? 'quick' : 'full';
const corpusDir = resolve(args.corpus ?? process.env.ZOETRIX_NODE_CORPUS ?? join(ROOT, 'bench', 'work', `corpus-${mode}`, 'photo'));
const zoetrixModule = args.zoetrix ?? process.env.ZOETRIX_NODE_MODULE ?? '';
let zoetrixOptions;
try {
  zoetrixOptions = JSON.parse(process.env.ZOETRIX_NODE_OPTIONS ?? JSON.stringify({ loop: LOOP, delay: DELAY_CS }));
} catch (e) {
  usageError(`ZOETRIX_NODE_OPTIONS is not JSON: ${e.message}`);
}

/** The corpus's GIF files in byte order of their names, read into memory. */
function loadCorpus(dir) {
  let names;
  try {
    names = readdirSync(dir).filter((n) => n.endsWith('.gif') && !n.startsWith('.'));
  } catch (e) {
    return { error: `cannot read the corpus folder ${dir}: ${e.message}` };
  }
  names.sort((a, b) => (Buffer.from(a) < Buffer.from(b) ? -1 : Buffer.from(a) > Buffer.from(b) ? 1 : 0));
  if (names.length === 0) return { error: `the corpus folder ${dir} holds no .gif files` };
  const files = names.map((name) => {
    const b = readFileSync(join(dir, name));
    return { name, bytes: new Uint8Array(b.buffer, b.byteOffset, b.length) };
  });
  return { files, bytes: files.reduce((n, f) => n + f.bytes.length, 0) };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// Warm-up and measured runs from the first run's duration, as bench/run.sh
// plans hyperfine's.
function planRuns(firstS) {
  const forced = Number(process.env.ZOETRIX_NODE_RUNS);
  const plan = firstS < 0.5 ? [3, 15] : firstS < 3 ? [1, 10] : firstS < 20 ? [1, 5] : [0, 3];
  if (Number.isInteger(forced) && forced > 0) plan[1] = forced;
  return plan;
}

// ---------------------------------------------------------------- child: one peer

async function runChild(peerId) {
  const result = { id: peerId };
  const finish = (extra) => {
    writeFileSync(args.result, JSON.stringify({ ...result, ...extra }, null, 1));
    process.exit(0);
  };
  // A package that rejects a promise nobody awaits (gifsicle-wasm-browser
  // does, from inside `new Promise(async ...)`) would leave its run pending
  // for ever: such a rejection fails the run instead.
  let failRun = () => {};
  process.on('unhandledRejection', (e) => failRun(e));
  const guarded = (promise) =>
    Promise.race([promise, new Promise((_, reject) => (failRun = (e) => reject(Object.assign(new Error(String(e?.message ?? e)), { cause: e, unhandled: true }))))]);
  const errorText = (e) => `${e?.cause?.name ?? e?.name ?? 'Error'}: ${e?.message ?? String(e)}${e?.unhandled ? ' (an unhandled promise rejection inside the package)' : ''}`;

  const peer = allPeers({ zoetrixModule }).find((p) => p.id === peerId);
  if (!peer) finish({ status: 'error', error: `no peer ${peerId}` });
  const corpus = loadCorpus(corpusDir);
  if (corpus.error) finish({ status: 'error', error: corpus.error });
  const { files } = corpus;

  let api;
  try {
    api = await guarded(peer.load({ files, corpusDir, delayCs: DELAY_CS, loop: LOOP, options: zoetrixOptions }));
  } catch (e) {
    if (e instanceof NotGiven) finish({ status: 'not-given', reason: e.message });
    if (e instanceof NotRunnable) finish({ status: 'not-runnable', reason: e.message });
    finish({ status: 'error', stage: 'loading the package', error: errorText(e) });
  }
  result.notes = api.notes ?? [];
  const inputs = api.prepare(files);
  globalThis.gc?.();
  result.baselineRssKiB = process.resourceUsage().maxRSS;

  const mem = { heapUsed: 0, external: 0, arrayBuffers: 0 };
  const sample = () => {
    const m = process.memoryUsage();
    mem.heapUsed = Math.max(mem.heapUsed, m.heapUsed);
    mem.external = Math.max(mem.external, m.external);
    mem.arrayBuffers = Math.max(mem.arrayBuffers, m.arrayBuffers);
  };
  // Wall-clock time, and the CPU time of this process (every thread of it,
  // so a worker thread's too, but not a child process's), which moves less
  // than the wall clock when the machine is shared.
  const once = async () => {
    const c0 = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    const gif = await guarded(api.merge(inputs));
    const s = Number(process.hrtime.bigint() - t0) / 1e9;
    const c = process.cpuUsage(c0);
    sample();
    return { s, cpuS: (c.user + c.system) / 1e6, gif };
  };

  let first;
  try {
    first = await once();
  } catch (e) {
    finish({ status: 'error', stage: 'the first merge', error: errorText(e) });
  }
  writeFileSync(args.output, first.gif);
  result.outputBytes = first.gif.length;
  result.firstRunS = first.s;
  first = null;

  const [warmups, runs] = planRuns(result.firstRunS);
  const times = [];
  const cpuTimes = [];
  try {
    for (let i = 0; i < warmups + runs; i++) {
      globalThis.gc?.();
      const { s, cpuS, gif } = await once();
      if (gif.length !== result.outputBytes) throw new Error(`run ${i + 2} made ${gif.length} bytes, the first ${result.outputBytes}`);
      if (i >= warmups) {
        times.push(s);
        cpuTimes.push(cpuS);
      }
    }
  } catch (e) {
    finish({ status: 'error', stage: `run ${times.length + 2}`, error: errorText(e) });
  }
  finish({
    status: 'measured',
    warmups,
    runs,
    times,
    medianS: median(times),
    minS: Math.min(...times),
    maxS: Math.max(...times),
    cpuTimes,
    medianCpuS: median(cpuTimes),
    peakRssKiB: process.resourceUsage().maxRSS,
    heapUsedMax: mem.heapUsed,
    externalMax: mem.external,
    arrayBuffersMax: mem.arrayBuffers,
    warnings: api.warnings ? [...api.warnings] : undefined,
  });
}

// ---------------------------------------------------------------- parent

function runPeerProcess(peer, outDir, capS) {
  const resultFile = join(outDir, `${peer.id}.result.json`);
  const outputFile = join(outDir, `${peer.id}.gif`);
  for (const f of [resultFile, outputFile]) if (existsSync(f)) writeFileSync(f, '');
  const childArgs = [...(peer.nodeFlags ?? []), '--expose-gc', fileURLToPath(import.meta.url), '--child', peer.id, '--corpus', corpusDir, '--result', resultFile, '--output', outputFile];
  if (zoetrixModule) childArgs.push('--zoetrix', zoetrixModule);
  return new Promise((resolvePromise) => {
    const child = spawn(process.execPath, childArgs, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stdout.on('data', (d) => (stderr += d));
    child.stderr.on('data', (d) => (stderr += d));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      child.kill('SIGKILL');
    }, capS * 1000);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      let result;
      try {
        result = JSON.parse(readFileSync(resultFile, 'utf8'));
      } catch {
        result = {
          id: peer.id,
          status: 'error',
          error: timedOut
            ? `stopped after the ${capS} s cap`
            : `its process ended (${signal ? `signal ${signal}` : `status ${code}`}) without a result`,
        };
      }
      const said = errorLines(stderr);
      if (said.length) result.stderr = said;
      resolvePromise({ result, outputFile });
    });
  });
}

// The lines of a child's standard error that say what went wrong: error
// messages, without stack frames or the minified source lines Node quotes.
function errorLines(text) {
  const seen = new Set();
  for (const line of text.split('\n')) {
    const t = line.trim();
    if (t.length > 0 && t.length <= 400 && /(Error|abort)\b/.test(t) && !t.startsWith('at ')) seen.add(t.replaceAll(`${ROOT}/`, ''));
  }
  return [...seen].slice(0, 4);
}

const fmtS = (s) => (s >= 1 ? `${s.toFixed(2)} s` : `${(s * 1000).toPrecision(3)} ms`);
const fmtMiB = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
const fmtMB = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const mdCell = (s) => String(s).replace(/\|/g, '\\|').replace(/\n/g, ' ');

function writeReport(report, file) {
  const L = [];
  const m = report.machine;
  L.push('# Zoetrix Node benchmark results', '');
  L.push(
    `Made by \`bench/node/run.sh\` (\`bench/node/merge-bench.mjs\`) on ${report.start}; the whole run took ${(report.seconds / 60).toFixed(1)} min. ` +
      'See bench/README.md, "Node peers", for what each peer does and how to read this table.',
    '',
  );
  L.push('## Machine', '');
  L.push(`- ${m.cores} cores, CPU: ${m.cpu}, memory ${m.memGiB} GiB; Node ${report.versions.node} (V8 ${report.versions.v8})`);
  L.push(`- load average (1, 5, 15 min) at the start: ${m.loadStart}; at the end: ${m.loadEnd}`);
  L.push(`- What else ran: ${report.note || 'not recorded (set ZOETRIX_BENCH_NOTE); the machine is shared with other developers, whose work may have run too'}.`);
  L.push('', '## Package versions', '');
  for (const [name, v] of Object.entries(report.versions.packages)) L.push(`- ${name} ${v}${INSIDE[name] ? ` (${INSIDE[name]})` : ''}`);
  L.push(`- zoetrix's package: ${report.zoetrixModule ? `\`${report.zoetrixModule}\`` : 'not given'}`);
  L.push('', `## Photo-like frames: ${report.corpus.files} files, ${fmtMB(report.corpus.bytes)}`, '');
  L.push(
    `Corpus \`${report.corpus.dir}\` (made by bench/run.sh): every file's first image becomes one frame of one animation that loops forever, each frame 0.1 s. ` +
      'The inputs are in memory before timing starts; a run is one whole merge, in memory, to the bytes of the animation. ' +
      '× fastest: the median against the fastest peer whose output passed its check. MB/s: compressed input bytes per second of the median.',
    '',
  );
  L.push('| peer | median | min … max | runs | × fastest | MB/s | CPU | first run | peak RSS | RSS over baseline | JS heap / array buffers | output | check |');
  L.push('| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |');
  for (const r of report.peers) {
    if (r.status !== 'measured') {
      const why = { 'not-given': 'no module given', 'not-runnable': 'cannot do this job' }[r.status] ?? 'fails';
      L.push(`| ${r.label} | not measured | | | | | | | | | | | ${why}: see below |`);
      continue;
    }
    L.push(
      `| ${r.label} | ${fmtS(r.medianS)} | ${fmtS(r.minS)} … ${fmtS(r.maxS)} | ${r.runs} (+${r.warmups}) | ${r.ratio !== undefined ? `${r.ratio < 10 ? r.ratio.toFixed(1) : Math.round(r.ratio)}×` : '—'} | ${r.mbPerS.toFixed(r.mbPerS < 10 ? 2 : 0)} | ${fmtS(r.medianCpuS)}${r.id === 'zoetrix-cli' ? ' (Node only)' : ''} | ${fmtS(r.firstRunS)} | ${fmtMiB(r.peakRssKiB * 1024)} | ${fmtMiB((r.peakRssKiB - r.baselineRssKiB) * 1024)} | ${fmtMiB(r.heapUsedMax)} / ${fmtMiB(r.arrayBuffersMax)} | ${fmtMB(r.outputBytes)} | ${r.check.ok ? 'pass' : '**FAIL**'}: ${mdCell(r.check.ok ? r.check.detail : r.check.problems.join('; '))} |`,
    );
  }
  L.push('');
  L.push(
    '- runs: measured runs (+ warm-up runs before them), all in one process after a first run whose output is the one checked; `gc()` runs between runs, outside the timing.',
    "- CPU: the median CPU time (user + system) of the peer's Node process per merge, worker threads included; it shifts less than the wall clock when the machine is busy. The spawned program's own CPU time is not in it.",
    "- peak RSS: the child process's maximum resident set size over the whole run; baseline: the same just before the first merge (Node, the package loaded, the inputs in memory); RSS over baseline is what merging added at its peak.",
    '- JS heap / array buffers: the largest `heapUsed` and `arrayBuffers` of `process.memoryUsage()` seen right after a merge returned (sampled, so a lower bound of the true peak).',
    '',
  );
  L.push('## Peers', '');
  for (const r of report.peers) {
    L.push(`- **${r.label}**: ${r.how}.`);
    if (r.status === 'not-runnable' || r.status === 'not-given') L.push(`  Not measured: ${r.reason}`);
    if (r.status === 'error') {
      L.push(`  Not measured: ${r.stage ? `${r.stage} failed: ` : ''}\`${mdCell(r.error)}\``);
      if (r.cause) L.push(`  Why: ${r.cause}`);
      if (r.stderr) L.push(`  It said: ${r.stderr.map((l) => `\`${mdCell(l)}\``).join('; ')}`);
    }
    for (const n of r.notes ?? []) L.push(`  ${n}`);
    for (const n of r.problems ?? []) L.push(`  Also found: ${n}`);
    if (r.warnings?.length) L.push(`  Warnings from merge(): ${r.warnings.length}, the first: ${mdCell(r.warnings[0])}`);
  }
  L.push('');
  writeFileSync(file, L.join('\n'));
}

async function runParent() {
  const started = Date.now();
  const corpus = loadCorpus(corpusDir);
  if (corpus.error) {
    process.stderr.write(
      `merge-bench: ${corpus.error}\nMake the photo corpus first: ${quick ? 'ZOETRIX_BENCH_QUICK=1 ' : ''}ZOETRIX_BENCH_CORPORA=photo ZOETRIX_BENCH_TOOLS=zoetrix bench/run.sh (or give --corpus DIR).\n`,
    );
    process.exit(2);
  }
  const outDir = resolve(args.out ?? join(ROOT, 'bench', 'work', `node-${mode}`));
  mkdirSync(outDir, { recursive: true });
  const capS = Number(process.env.ZOETRIX_NODE_CAP) > 0 ? Number(process.env.ZOETRIX_NODE_CAP) : 900;
  let peers = allPeers({ zoetrixModule });
  const only = args.peers ?? process.env.ZOETRIX_NODE_PEERS;
  if (only) {
    const ids = only.split(',').map((s) => s.trim()).filter(Boolean);
    const unknown = ids.filter((id) => !peers.some((p) => p.id === id));
    if (unknown.length) usageError(`unknown peer ${unknown.join(', ')}; the peers are ${peers.map((p) => p.id).join(', ')}`);
    peers = peers.filter((p) => ids.includes(p.id));
  }

  process.stderr.write(`== corpus ${corpusDir}: ${corpus.files.length} files, ${fmtMB(corpus.bytes)}; decoding the inputs for the checks\n`);
  const inputFrames = describeInputs(corpus.files);
  const loadStart = loadavg().map((x) => x.toFixed(2)).join(' ');
  const results = [];
  for (const peer of peers) {
    process.stderr.write(`== ${peer.label}\n`);
    const { result, outputFile } = await runPeerProcess(peer, outDir, capS);
    const r = { ...result, label: peer.label, how: peer.how, lossless: peer.lossless, nodeFlags: peer.nodeFlags ?? [], problems: peer.problems ?? [] };
    if (r.status === 'error' && peer.cause) r.cause = peer.cause;
    if (r.status === 'measured') {
      r.mbPerS = corpus.bytes / 1e6 / r.medianS;
      r.check = checkAnimation(new Uint8Array(readFileSync(outputFile)), corpus.files, inputFrames, { delayCs: DELAY_CS, lossless: peer.lossless });
      process.stderr.write(
        `   median ${fmtS(r.medianS)} (min ${fmtS(r.minS)}, ${r.runs} runs after ${r.warmups} warm-up), first run ${fmtS(r.firstRunS)}, peak RSS ${fmtMiB(r.peakRssKiB * 1024)}; check: ${r.check.ok ? 'pass' : `FAIL: ${r.check.problems.join('; ')}`}\n`,
      );
    } else {
      process.stderr.write(`   not measured: ${r.reason ?? `${r.stage ? `${r.stage} failed: ` : ''}${r.error}`}\n`);
    }
    results.push(r);
  }
  const passing = results.filter((r) => r.status === 'measured' && r.check.ok);
  const fastest = passing.length ? Math.min(...passing.map((r) => r.medianS)) : undefined;
  for (const r of results) if (r.status === 'measured' && fastest !== undefined) r.ratio = r.medianS / fastest;

  const versions = { node: process.versions.node, v8: process.versions.v8, packages: {} };
  for (const p of PACKAGES) versions.packages[p] = packageVersion(p);
  const report = {
    start: new Date(started).toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC'),
    seconds: (Date.now() - started) / 1000,
    mode,
    note: process.env.ZOETRIX_BENCH_NOTE ?? '',
    machine: {
      cores: cpus().length,
      cpu: cpus()[0]?.model ?? 'unknown',
      memGiB: (totalmem() / 2 ** 30).toFixed(1),
      loadStart,
      loadEnd: loadavg().map((x) => x.toFixed(2)).join(' '),
    },
    versions,
    zoetrixModule: zoetrixModule || null,
    zoetrixOptions,
    corpus: { dir: relative(ROOT, corpusDir) || corpusDir, files: corpus.files.length, bytes: corpus.bytes },
    delayCs: DELAY_CS,
    loop: LOOP,
    peers: results,
  };
  const reportDir = quick || args.out ? outDir : HERE;
  writeFileSync(join(reportDir, 'results.json'), `${JSON.stringify(report, null, 1)}\n`);
  writeReport(report, join(reportDir, 'RESULTS.md'));
  process.stderr.write(`== wrote ${join(reportDir, 'RESULTS.md')} and results.json\n`);

  const failedChecks = results.filter((r) => r.status === 'measured' && !r.check.ok);
  const zoetrixFailed = zoetrixModule && results.some((r) => r.id === 'zoetrix' && r.status !== 'measured');
  if (failedChecks.length || zoetrixFailed) {
    process.stderr.write(
      `merge-bench: FAILED: ${[...failedChecks.map((r) => `${r.label}'s output failed its check`), ...(zoetrixFailed ? ["zoetrix's package was not measured"] : [])].join('; ')}\n`,
    );
    process.exit(1);
  }
}

if (args.child) {
  if (!args.result || !args.output) usageError('--child needs --result and --output');
  await runChild(args.child);
} else {
  await runParent();
}
