#!/usr/bin/env bash
# Builds the fuzz preset and fuzzes the in-memory merge on one core.
#
#   fuzz/run.sh [SECONDS]     (default 60)
#
# The corpus grows in build/fuzz/corpus, seeded from fuzz/seeds and
# fuzz/regressions (and examples/frames/*.gif when there are any). Exits
# non-zero on a finding; the input that shows it is left in
# build/fuzz/artifacts/ — copy it into fuzz/regressions/ under a name that
# says what it shows, so that the robustness tests replay it.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
corpus=$build/corpus
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"
"$build/fuzz/zoetrix_fuzz_seeds" "$corpus" >/dev/null
for f in fuzz/seeds/* fuzz/regressions/*; do
  [ -f "$f" ] && cp "$f" "$corpus/"
done
# Example frames become single-input cases: a header of 14 zero bytes (no
# options, one input) in front of the file.
shopt -s nullglob
for f in examples/frames/*.gif; do
  { head -c 14 /dev/zero; cat "$f"; } >"$corpus/example-$(basename "$f" .gif).fz"
done

status=0
"$build/fuzz/zoetrix_fuzz" \
  -max_total_time="$seconds" \
  -max_len=16384 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -dict=fuzz/gif.dict \
  -artifact_prefix="$artifacts/" \
  -print_final_stats=1 \
  "$corpus" || status=$?

if [ "$status" -ne 0 ]; then
  echo "fuzz/run.sh: finding (status $status); inputs in $artifacts:" >&2
  ls -l "$artifacts" >&2
fi
exit "$status"
