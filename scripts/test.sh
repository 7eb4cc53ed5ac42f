#!/usr/bin/env bash
# Installs what the tests need when it is missing, then builds zoetrix and
# its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/need-packages.sh cmake g++ make libgtest-dev libgmock-dev libgif-dev groff-base man-db pkgconf

cmake --workflow --preset dev
