#!/usr/bin/env bash
# The frame engine's benchmark: zoetrix -O beside gifsicle -O3 (on the frame
# files, and on zoetrix's merge) and ImageMagick's -layers Optimize, on five
# corpora, in one run; -U beside a decode of every frame by giflib. Every
# output is checked against the plain merge (bench/displaycheck.cpp: the
# tests' composer over giflib). Writes its section of bench/RESULTS.md.
#
#   bench/optimize.sh                      full corpora
#   ZOETRIX_BENCH_QUICK=1 bench/optimize.sh  small ones, report in bench/work
#
# Settings (environment): ZOETRIX_BENCH_CORPORA (default "screen testsrc
# photo sprites peers"), ZOETRIX_BENCH_NO_INSTALL=1, ZOETRIX_BENCH_NOTE.
# Exit status 1 when a zoetrix output does not show what the plain merge
# shows, or zoetrix fails; goals that are missed are reported, not fatal.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$ROOT/bench
WORK=$BENCH/work
QUICK=${ZOETRIX_BENCH_QUICK:-0}
[[ $QUICK == 0 || -z $QUICK ]] && QUICK=0 || QUICK=1
MODE=$([[ $QUICK == 1 ]] && echo quick || echo full)
CORPORA=${ZOETRIX_BENCH_CORPORA:-screen testsrc photo sprites peers}
CORPUS_ROOT=$WORK/optimize-corpus-$MODE
OUT=$WORK/optimize-out-$MODE
if [[ $QUICK == 1 ]]; then
  FRAMES=30 PHOTO_FRAMES=30 REPORT=$OUT/RESULTS.md
else
  FRAMES=100 PHOTO_FRAMES=300 REPORT=$BENCH/RESULTS.md
fi
say() { printf '\n== %s\n' "$*" >&2; }
die() {
  printf 'bench/optimize.sh: %s\n' "$*" >&2
  exit 1
}
mkdir -p "$WORK" "$OUT"
exec 9> "$WORK/.optimize-lock"
flock -n 9 || die "another bench/optimize.sh is running"

# ---------------------------------------------------------------- tools
need=()
command -v ffmpeg > /dev/null || need+=(ffmpeg)
command -v gifsicle > /dev/null || need+=(gifsicle)
[[ -x /usr/bin/convert-im6.q16 ]] || need+=(imagemagick)
[[ -x /usr/bin/time ]] || need+=(time)
[[ -f /usr/include/gif_lib.h ]] || need+=(libgif-dev)
[[ -f /usr/include/benchmark/benchmark.h ]] || need+=(libbenchmark-dev)
[[ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ]] || need+=(fonts-dejavu-core)
if ((${#need[@]})); then
  [[ ${ZOETRIX_BENCH_NO_INSTALL:-0} == 1 ]] && die "missing: ${need[*]}"
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"
fi
IM=/usr/bin/convert-im6.q16
IM_POLICY=$WORK/im-policy
mkdir -p "$IM_POLICY"
cat > "$IM_POLICY/policy.xml" << 'EOF'
<policymap>
  <policy domain="resource" name="memory" value="6GiB"/>
  <policy domain="resource" name="map" value="12GiB"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
EOF
im() { MAGICK_CONFIGURE_PATH=$IM_POLICY "$IM" "$@"; }
export MAGICK_CONFIGURE_PATH=$IM_POLICY

say "building zoetrix and the checking programs"
(cd "$ROOT" && cmake --workflow --preset release) > "$OUT/build.log" 2>&1 ||
  { tail -20 "$OUT/build.log" >&2; die "the release build failed"; }
{
  cmake -S "$ROOT" -B "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DZOETRIX_BENCH=ON &&
    cmake --build "$ROOT/build/bench" -j2 --target zoetrix_displaycheck zoetrix_decode
} >> "$OUT/build.log" 2>&1 || { tail -20 "$OUT/build.log" >&2; die "the bench build failed"; }
ZOE=$ROOT/build/release/zoetrix
CHECK=$ROOT/build/bench/bench/zoetrix_displaycheck
DECODE=$ROOT/build/bench/bench/zoetrix_decode

# ---------------------------------------------------------------- corpora
# Each is made in DIR.tmp, moved to DIR when complete, and made again when
# its recipe (the function's text and the sizes) changes.

# screen: a terminal whose lines are typed one frame at a time, 640x360,
# every frame in the same 64 colours.
make_screen() {
  local d=$1 k text=""
  mkdir -p "$d/png"
  for ((k = 1; k <= FRAMES; k++)); do
    if ((k % 4 == 1)); then text+=$'\n'"user@host:~/zoetrix\$ "; fi
    text+="make -j2 step $k; "
    local shown
    shown=$(printf '%s' "$text" | tail -n 20)
    im -size 640x360 xc:'#101418' -font DejaVu-Sans-Mono -pointsize 13 -fill '#c8f0c8' \
      -annotate +6+4 "$shown" "$d/png/p$(printf %04d "$k").png"
  done
  im "$d/png/p$(printf %04d "$FRAMES").png" -colors 64 -unique-colors "$d/palette.gif"
  for ((k = 1; k <= FRAMES; k++)); do
    im "$d/png/p$(printf %04d "$k").png" +dither -remap "$d/palette.gif" "$d/f$(printf %04d "$k").gif"
  done
  rm -rf "$d/png" "$d/palette.gif"
}

# testsrc: ffmpeg's test pattern, 320x240, each frame saved by ImageMagick.
make_testsrc() {
  local d=$1
  mkdir -p "$d/png"
  ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=25 -frames:v "$FRAMES" \
    "$d/png/p%04d.png"
  (cd "$d/png" && for p in p*.png; do im "$p" "../f${p:1:4}.gif"; done)
  rm -rf "$d/png"
}

# photo: the merge benchmark's photo-like frames (bench/run.sh), 640x480, a
# palette of their own each.
make_photo() {
  local d=$1
  mkdir -p "$d/png"
  ffmpeg -nostdin -v error \
    -f lavfi -i "mandelbrot=s=640x480:r=25:maxiter=64:start_scale=2:end_scale=0.3:inner=period,format=gbrp" \
    -f lavfi -i "gradients=s=640x480:r=25:n=6:c0=0x2040a0:c1=0xe0a040:c2=0x40c080:c3=0xc03060:c4=0x80e0ff:c5=0x603010:x0=0:y0=0:x1=640:y1=480:speed=0.02:seed=7,format=gbrp" \
    -filter_complex "[0][1]blend=all_mode=softlight,noise=alls=5:allf=t:all_seed=12345,format=rgb24" \
    -frames:v "$PHOTO_FRAMES" "$d/png/p%04d.png"
  (cd "$d/png" && for p in p*.png; do im "$p" -dither Riemersma -colors 256 "../f${p:1:4}.gif"; done)
  rm -rf "$d/png"
}

# sprites: three pixel-art sprites moving over a still background, 320x240,
# every frame in the same 32 colours.
make_sprites() {
  local d=$1 k
  mkdir -p "$d/png"
  im -seed 7 -size 320x240 plasma:green-blue -blur 0x2 -colors 24 +dither "$d/bg.png"
  im -size 16x16 xc:none -fill '#e03020' -draw 'rectangle 4,2 11,13' -fill '#ffd090' \
    -draw 'rectangle 5,3 10,7' -fill black -draw 'point 6,5 point 9,5' "$d/s1.png"
  im -size 16x16 xc:none -fill '#f0e040' -draw 'circle 8,8 8,2' -fill black \
    -draw 'rectangle 6,6 7,7 rectangle 10,6 11,7' "$d/s2.png"
  im -size 16x16 xc:none -fill '#8040c0' -draw 'polygon 8,1 15,14 1,14' "$d/s3.png"
  for ((k = 0; k < FRAMES; k++)); do
    im "$d/bg.png" "$d/s1.png" -geometry "+$((20 + 2 * k % 280))+$((40 + k % 7))" -composite \
      "$d/s2.png" -geometry "+$((150 + (k * 3) % 150))+$((180 - k % 50))" -composite \
      "$d/s3.png" -geometry "+$((300 - (k * 2) % 280))+120" -composite "$d/png/p$(printf %04d "$k").png"
  done
  im "$d/png/p0000.png" "$d/s1.png" "$d/s2.png" "$d/s3.png" -append -colors 32 -unique-colors \
    "$d/palette.gif"
  (cd "$d/png" && for p in p*.png; do im "$p" +dither -remap ../palette.gif "../f${p:1:4}.gif"; done)
  rm -rf "$d/png" "$d"/bg.png "$d"/s?.png "$d/palette.gif"
}

# peers: animations as gifsicle, ImageMagick and ffmpeg make them (each
# optimised its own way), and the tests' peer animations.
make_peers() {
  local d=$1
  mkdir -p "$d/tmp"
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=20 -frames:v "$FRAMES" \
    "$d/a-ffmpeg.gif"
  ffmpeg -nostdin -v error -f lavfi -i testsrc=size=240x180:rate=25 -frames:v "$FRAMES" \
    "$d/tmp/p%04d.png"
  (cd "$d/tmp" && for p in p*.png; do im "$p" "${p%.png}.gif"; done)
  gifsicle -O3 --loop --delay 4 "$d"/tmp/p*.gif > "$d/b-gifsicle.gif"
  im -delay 8 -loop 0 "$d"/tmp/p00[0-4]?.gif -layers Optimize "$d/c-imagemagick.gif"
  cp "$ROOT"/tests/fixtures/peers/*.gif "$d/"
  rm -rf "$d/tmp"
}

ensure_corpus() {
  local name=$1 dir=$CORPUS_ROOT/$1 stamp
  stamp=$({
    declare -f "make_$name"
    echo "$FRAMES $PHOTO_FRAMES"
  } | sha1sum | cut -c1-16)
  if [[ -f $dir/.stamp && $(cat "$dir/.stamp") == "$stamp" ]]; then return; fi
  say "corpus $name: making it"
  rm -rf "$dir" "$dir.tmp"
  mkdir -p "$dir.tmp"
  "make_$name" "$dir.tmp"
  echo "$stamp" > "$dir.tmp/.stamp"
  mv "$dir.tmp" "$dir"
}

# ---------------------------------------------------------------- measuring
# timed TAG CMD...: runs CMD in the corpus directory, three times when it
# takes under 5 s, and records the median processor time (user and system:
# the machine is shared, and every tool here runs on one core) and the
# largest peak memory ("SECONDS KIB" in $OUT/TAG.time). Standard output goes
# to $OUT/TAG.out.
timed() {
  local tag=$1
  shift
  local runs=() rss=0 n=1 i
  for ((i = 0; i < n; i++)); do
    (cd "$CDIR" && /usr/bin/time -f '%U %S %M' -o "$OUT/$tag.one" "$@" > "$OUT/$tag.out" 2> "$OUT/$tag.err") ||
      { echo "failed" > "$OUT/$tag.time"; return 1; }
    local u s m t
    read -r u s m < "$OUT/$tag.one"
    t=$(awk "BEGIN{print $u + $s}")
    runs+=("$t")
    ((m > rss)) && rss=$m
    if ((i == 0)) && awk "BEGIN{exit !($t < 5)}"; then n=3; fi
  done
  printf '%s %s\n' "$(printf '%s\n' "${runs[@]}" | sort -g | sed -n "$(((${#runs[@]} + 1) / 2))p")" \
    "$rss" > "$OUT/$tag.time"
}

failed=0
run_corpus() {
  local corpus=$1
  CDIR=$CORPUS_ROOT/$corpus
  local files merge=(-10 -l0) gifsicle_merge=(--merge -d10 -l) im_before=(-delay 10 -loop 0)
  local im_after=()
  mapfile -t files < <(cd "$CDIR" && ls -v -- *.gif)
  if [[ $corpus == peers ]]; then
    # Animations: each frame keeps its own delay; ImageMagick composes the
    # frames before it optimises them again.
    merge=(-a -l0 --screen=fit) gifsicle_merge=(--merge) im_before=() im_after=(-coalesce)
  fi
  local o=$OUT/$corpus
  say "$corpus: ${#files[@]} files"
  timed "$corpus.plain" "$ZOE" -q "${merge[@]}" "${files[@]}" -o "$o.plain.gif" || failed=1
  timed "$corpus.O" "$ZOE" -q -O "${merge[@]}" "${files[@]}" -o "$o.O.gif" || failed=1
  timed "$corpus.U" "$ZOE" -q -a -U "$o.plain.gif" -o "$o.U.gif" || failed=1
  timed "$corpus.decode" "$DECODE" "$o.plain.gif" || true
  timed "$corpus.gifsicle" gifsicle -O3 "${gifsicle_merge[@]}" "${files[@]}" -o "$o.gifsicle.gif" || true
  timed "$corpus.gifsicle-merged" gifsicle -O3 "$o.plain.gif" -o "$o.gifsicle-merged.gif" || true
  timed "$corpus.imagemagick" "$IM" "${im_before[@]}" "${files[@]}" "${im_after[@]}" -layers Optimize \
    "$o.imagemagick.gif" || true
  "$CHECK" "$o.plain.gif" "$o.O.gif" "$o.U.gif" > "$OUT/$corpus.check" || failed=1
  "$CHECK" "$o.plain.gif" "$o.gifsicle.gif" "$o.gifsicle-merged.gif" "$o.imagemagick.gif" \
    > "$OUT/$corpus.check-peers" || true
}

for c in $CORPORA; do ensure_corpus "$c"; done
for c in $CORPORA; do run_corpus "$c"; done

# ---------------------------------------------------------------- report
python3 "$BENCH/optimize_report.py" "$OUT" "$REPORT" "$MODE" "${ZOETRIX_BENCH_NOTE:-}" $CORPORA
say "report: $REPORT"
exit "$failed"
