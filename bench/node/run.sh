#!/usr/bin/env bash
# The Node side of the benchmark: installs the peers' exact versions from
# package-lock.json (npm ci) and runs merge-bench.mjs, which times merging the
# photo corpus with each peer and writes RESULTS.md and results.json.
#
#   bench/node/run.sh [--zoetrix MODULE] [--peers ID,ID] [--corpus DIR]
#
# The photo corpus comes from bench/run.sh (bench/work/corpus-full/photo, or
# corpus-quick with ZOETRIX_BENCH_QUICK=1). Settings: see merge-bench.mjs.
# Exit status: merge-bench.mjs's (0 when every output passed its check), or 2
# when Node or npm is missing or too old.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() {
  printf 'bench/node/run.sh: %s\n' "$*" >&2
  exit 2
}

command -v node > /dev/null 2>&1 || die "node is not installed; Node 20 or later is needed"
command -v npm > /dev/null 2>&1 || die "npm is not installed"
major=$(node -p 'process.versions.node.split(".")[0]')
((major >= 20)) || die "node $(node --version) is too old; Node 20 or later is needed"

# The same versions every time, from the lock file; from npm's cache when it
# holds them.
(cd "$HERE" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error) ||
  die "npm ci failed in $HERE"

exec node "$HERE/merge-bench.mjs" "$@"
