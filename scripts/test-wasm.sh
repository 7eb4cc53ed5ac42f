#!/usr/bin/env bash
# Installs Debian's emscripten, Node.js (with its npm) and GoogleTest's sources when
# they are missing, builds the native program the package is compared with
# (preset release), installs the TypeScript compiler the declarations are
# checked with (npm/test/typescript, from its lock file), then builds the
# WebAssembly module, the npm package and its tarball (preset wasm) and runs
# their tests under Node.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages.sh cmake g++ make nodejs emscripten libgtest-dev

cmake --workflow --preset release
npm ci --prefix npm/test/typescript --no-audit --no-fund
cmake --workflow --preset wasm
