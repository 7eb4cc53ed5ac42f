#!/usr/bin/env bash
# Installs Debian's emscripten, Node.js (with its npm), GoogleTest's sources
# and chromium when they are missing, builds the native program the package
# is compared with (preset release), installs the TypeScript compiler the
# declarations are checked with (npm/test/typescript) and playwright-core,
# which drives Chromium in the page's tests (web/test; it downloads no
# browser), each from its lock file, then builds the WebAssembly module, the
# npm package, its tarball and the merge page (preset wasm) and runs their
# tests under Node and in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages.sh cmake g++ make nodejs emscripten libgtest-dev chromium

cmake --workflow --preset release
npm ci --prefix npm/test/typescript --no-audit --no-fund
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix web/test --no-audit --no-fund
cmake --workflow --preset wasm
