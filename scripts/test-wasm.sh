#!/usr/bin/env bash
# Installs Debian's emscripten and GoogleTest's sources when they are
# missing, then builds the WebAssembly module and its loader (preset wasm)
# and runs their tests under Node.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages.sh cmake nodejs emscripten libgtest-dev

cmake --workflow --preset wasm
