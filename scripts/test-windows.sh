#!/usr/bin/env bash
# Installs what the Windows build and its tests need when it is missing
# (mingw-w64 and Wine beside what scripts/test.sh installs), cross-builds
# zoetrix.exe and runs the command-line tests against it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages.sh cmake g++ make libgtest-dev libgmock-dev libgif-dev \
  g++-mingw-w64-x86-64 wine64

cmake --workflow --preset wine
