#!/usr/bin/env bash
# The merge page's tests in Chromium. Installs what they need when it is
# missing: Debian's chromium (the tests drive it; nothing downloads a browser
# of its own), emscripten, Node.js and GoogleTest's sources for the wasm
# build, and playwright-core from web/test's lock file. Then builds the
# native program the page is compared with (preset release) and the page
# (preset wasm, into build/wasm/web/index.html), and runs the page's tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages.sh cmake g++ make nodejs emscripten libgtest-dev chromium

cmake --workflow --preset release
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix web/test --no-audit --no-fund
cmake --preset wasm
cmake --build --preset wasm
ctest --preset wasm --label-regex web
