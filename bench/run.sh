#!/usr/bin/env bash
# The zoetrix benchmark: builds the program, makes the corpora (once), times
# zoetrix beside a plain copy, cat, gifsicle and ImageMagick on the same
# work, records each tool's peak memory, checks that zoetrix's output holds the
# same frames as its inputs and as gifsicle's output, and writes the results.
#
#   bench/run.sh                      full run, writes bench/RESULTS.md
#   ZOETRIX_BENCH_QUICK=1 bench/run.sh  small corpora, writes
#                                     bench/work/results-quick/RESULTS.md
#
# More settings (environment):
#   ZOETRIX_BENCH_CORPORA  corpora to run, default "photo flat tiny huge"
#   ZOETRIX_BENCH_TOOLS    tools to time, default "copy cat zoetrix copy-null
#                          zoetrix-null gifsicle imagemagick zoetrix-info
#                          gifsicle-info zoetrix-batch gifsicle-batch" (the
#                          -null ones write to /dev/null; the -info and
#                          -batch ones run on the photo corpus only)
#   ZOETRIX_BENCH_CAP      seconds one command may take before it is stopped
#                          and reported as too slow (default 300)
#   ZOETRIX_BENCH_NO_INSTALL=1  do not apt-get install missing tools
#   ZOETRIX_BENCH_NOTE     what else ran on the machine, for the report
#
# Exit status: 0 when every frame check passed (speed goals that are missed
# are reported, not fatal), 1 when a frame check failed or zoetrix failed.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$ROOT/bench
WORK=$BENCH/work
QUICK=${ZOETRIX_BENCH_QUICK:-0}
[[ $QUICK == 0 || -z $QUICK ]] && QUICK=0 || QUICK=1
MODE=$([[ $QUICK == 1 ]] && echo quick || echo full)
CORPORA=${ZOETRIX_BENCH_CORPORA:-photo flat tiny huge}
TOOLS=${ZOETRIX_BENCH_TOOLS:-copy cat zoetrix copy-null zoetrix-null gifsicle imagemagick zoetrix-info gifsicle-info zoetrix-batch gifsicle-batch}
CAP=${ZOETRIX_BENCH_CAP:-300}
CORPUS_ROOT=$WORK/corpus-$MODE
OUT=$WORK/out-$MODE
RES=$WORK/results-$MODE
if [[ $QUICK == 1 ]]; then
  REPORT=$RES/RESULTS.md
else
  REPORT=$BENCH/RESULTS.md
fi

# Corpus sizes.
if [[ $QUICK == 1 ]]; then
  PHOTO_FRAMES=30 FLAT_COUNT=3 FLAT_SIDE=4000 TINY_COUNT=500 HUGE_W=4000 HUGE_H=3000
  FLAT_IM_SUBSET=1
else
  PHOTO_FRAMES=300 FLAT_COUNT=20 FLAT_SIDE=8000 TINY_COUNT=5000 HUGE_W=16000 HUGE_H=14000
  FLAT_IM_SUBSET=2
fi

START=$(date +%s)
say() { printf '\n== %s\n' "$*" >&2; }
die() {
  printf 'bench/run.sh: %s\n' "$*" >&2
  exit 1
}

case $ROOT in *[[:space:]]*) die "the checkout path must not contain spaces: $ROOT" ;; esac
mkdir -p "$WORK"
exec 9>"$WORK/.lock"
flock -n 9 || die "another bench/run.sh is running"

# ---------------------------------------------------------------- tools
need_install=()
have() { command -v "$1" > /dev/null 2>&1; }
have ffmpeg || need_install+=(ffmpeg)
[[ -x /usr/bin/convert-im6.q16 || -x /usr/bin/magick ]] || need_install+=(imagemagick)
have gifsicle || need_install+=(gifsicle)
have hyperfine || need_install+=(hyperfine)
[[ -x /usr/bin/time ]] || need_install+=(time)
[[ -f /usr/include/gif_lib.h ]] || need_install+=(libgif-dev)
[[ -f /usr/include/benchmark/benchmark.h ]] || need_install+=(libbenchmark-dev)
have openssl || need_install+=(openssl)
have python3 || need_install+=(python3)
have cmake || need_install+=(cmake)
have flock || need_install+=(util-linux)
if ((${#need_install[@]})); then
  [[ ${ZOETRIX_BENCH_NO_INSTALL:-0} == 1 ]] && die "missing: ${need_install[*]}"
  say "installing ${need_install[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need_install[@]}"
fi

# ImageMagick's own convert (not any other program of that name on PATH).
IM=
for c in /usr/bin/convert-im6.q16 /usr/bin/convert /usr/bin/magick; do
  if [[ -x $c ]] && "$c" -version 2> /dev/null | grep -q '^Version: ImageMagick'; then
    IM=$c
    break
  fi
done
[[ -n $IM ]] || die "ImageMagick's convert not found"

# Debian's ImageMagick policy caps the pixel cache (256 MiB of memory, then
# 512 MiB mapped, then 1 GiB of disk) far below what an 8000x8000 image or 300
# photo frames need: it fails or spills to disk. ImageMagick therefore always
# runs here with a policy of larger caps, read through MAGICK_CONFIGURE_PATH.
IM_POLICY=$WORK/im-policy
mkdir -p "$IM_POLICY"
cat > "$IM_POLICY/policy.xml" << 'EOF'
<policymap>
  <policy domain="resource" name="memory" value="6GiB"/>
  <policy domain="resource" name="map" value="12GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
EOF
im_big() { MAGICK_CONFIGURE_PATH=$IM_POLICY "$IM" "$@"; }

# ---------------------------------------------------------------- build
mkdir -p "$OUT" "$RES"
rm -f "$RES"/*.json "$RES"/*.time "$RES"/*.err "$RES"/*.rc "$RES"/*.probe "$RES"/*.lst \
  "$RES"/*.note "$RES"/*.log "$RES"/checks.txt "$RES"/meta.env "$RES"/versions.txt
say "building zoetrix (cmake --workflow --preset release)"
(cd "$ROOT" && cmake --workflow --preset release) > "$RES/build.log" 2>&1 ||
  { tail -30 "$RES/build.log" >&2; die "the release build failed"; }
ZOE=$ROOT/build/release/zoetrix
[[ -x $ZOE ]] || die "no $ZOE after the build"

say "building the benchmark programs (build/bench, ZOETRIX_BENCH=ON)"
{
  cmake -S "$ROOT" -B "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DZOETRIX_BENCH=ON &&
    cmake --build "$ROOT/build/bench" -j2 --target zoetrix_copy zoetrix_framecheck zoetrix_tracker_bench
} > "$RES/build-bench.log" 2>&1 || { tail -30 "$RES/build-bench.log" >&2; die "the bench build failed"; }
COPY=$ROOT/build/bench/bench/zoetrix_copy
FRAMECHECK=$ROOT/build/bench/bench/zoetrix_framecheck
TRACKER=$ROOT/build/bench/bench/zoetrix_tracker_bench

# ---------------------------------------------------------------- corpora
# Each corpus is made in DIR.tmp and moved to DIR when complete. DIR/.stamp
# holds a hash of the recipe (the function's text, the splitter and the
# sizes); a different stamp makes it again.

# Runs the given commands two at a time; fails if any fails.
pids=()
pool_run() {
  "$@" &
  pids+=($!)
  if ((${#pids[@]} >= 2)); then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
}
pool_wait() {
  local p
  for p in "${pids[@]}"; do wait "$p"; done
  pids=()
}

# PNG frames 1..n → GIFs: the first half by ffmpeg in one animation, split
# into files byte for byte (ffmpeg_palette "own": a palette of its own per
# frame; "rgb8": ffmpeg's fixed 3-3-2 palette), the second half by
# ImageMagick (each frame quantised to 256 colours on its own, with the
# remaining options).
png_to_gifs() {
  local d=$1 n=$2 ffmpeg_palette=$3
  shift 3
  local half=$((n / 2))
  local ffopts=(-pix_fmt rgb8)
  if [[ $ffmpeg_palette == own ]]; then
    ffopts=(-filter_complex
      "split[a][b];[a]palettegen=max_colors=256:stats_mode=single[p];[b][p]paletteuse=new=1")
  fi
  ffmpeg -nostdin -v error -framerate 25 -i "$d/png/p%04d.png" -frames:v "$half" "${ffopts[@]}" \
    -gifflags -offsetting-transdiff "$d/ffmpeg.gif" &
  local ff=$!
  (cd "$d/png" && MAGICK_CONFIGURE_PATH=$IM_POLICY "$IM" $(seq -f 'p%04g.png' $((half + 1)) "$n") \
    "$@" -colors 256 +adjoin -scene $((half + 1)) ../f%04d.gif)
  wait $ff
  python3 "$BENCH/gifsplit.py" "$d/ffmpeg.gif" "$d" f 1 > /dev/null
  rm -rf "$d/png" "$d/ffmpeg.gif"
}

# (a) photo-like: a zooming fractal blended with moving gradients, with
# film grain, 640x480, 256 colours per frame. Every source has fixed colours
# and seeds (gradients' colours are random unless given), so each run makes
# the same bytes.
make_photo() {
  local d=$1
  mkdir -p "$d/png"
  ffmpeg -nostdin -v error \
    -f lavfi -i "mandelbrot=s=640x480:r=25:maxiter=64:start_scale=2:end_scale=0.3:inner=period,format=gbrp" \
    -f lavfi -i "gradients=s=640x480:r=25:n=6:c0=0x2040a0:c1=0xe0a040:c2=0x40c080:c3=0xc03060:c4=0x80e0ff:c5=0x603010:x0=0:y0=0:x1=640:y1=480:speed=0.02:seed=7,format=gbrp" \
    -filter_complex "[0][1]blend=all_mode=softlight,noise=alls=5:allf=t:all_seed=12345,format=rgb24" \
    -frames:v "$PHOTO_FRAMES" "$d/png/p%04d.png"
  png_to_gifs "$d" "$PHOTO_FRAMES" own -dither Riemersma
}

# (b) single-colour and two-colour images of FLAT_SIDE x FLAT_SIDE: most by
# ImageMagick, every seventh (3, 10, 17) by ffmpeg.
make_flat() {
  local d=$1 s=$FLAT_SIDE i
  local colours=(3366cc cc3333 33aa55 f0c020 8040c0 20a0a0 ffffff 000000 808080 ff8000
    004080 c0ffc0 602010 ff00ff 00ffff 406040 a0a0ff ffe0e0 102030 e0e0a0)
  mkdir -p "$d"
  for ((i = 1; i <= FLAT_COUNT; i++)); do
    local c=${colours[(i - 1) % 20]} c2=${colours[(i + 6) % 20]}
    local f
    f=$d/$(printf 'f%04d.gif' "$i")
    if ((i % 7 == 3)); then
      pool_run ffmpeg -nostdin -v error -f lavfi -i "color=c=0x$c:s=${s}x$s" -frames:v 1 \
        -pix_fmt rgb8 "$f"
    elif ((i % 4 == 0)); then
      pool_run im_big -size "${s}x$s" "xc:#$c" -fill "#$c2" \
        -draw "rectangle 0,$((s / 3)) $((s - 1)),$((2 * s / 3))" +dither -colors 4 "$f"
    else
      pool_run im_big -size "${s}x$s" "xc:#$c" +dither -colors 4 "$f"
    fi
  done
  pool_wait
}

# (c) tiny 16x16 files: a test pattern with grain.
make_tiny() {
  local d=$1
  mkdir -p "$d/png"
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=16x16:r=25,noise=alls=20:allf=t:all_seed=777,format=rgb24" \
    -frames:v "$TINY_COUNT" "$d/png/p%04d.png"
  # Cheap settings: ffmpeg's per-frame palettes and ImageMagick's dithering
  # cost 50 ms and 250 ms per image, and a 16x16 image has at most 256
  # colours anyway.
  png_to_gifs "$d" "$TINY_COUNT" rgb8 +dither
}

# (d) one large image of grey noise in 256 shades (AES-CTR keystream with a
# fixed key, so every run makes the same bytes), encoded by ffmpeg.
make_huge() {
  local d=$1
  mkdir -p "$d"
  head -c $((HUGE_W * HUGE_H)) /dev/zero |
    openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f \
      -iv 00000000000000000000000000000000 |
    ffmpeg -nostdin -v error -f rawvideo -pix_fmt gray -s "${HUGE_W}x$HUGE_H" -i - \
      -frames:v 1 -pix_fmt gray "$d/huge.gif"
}

corpus_stamp() {
  {
    declare -f "make_$1" png_to_gifs
    cat "$BENCH/gifsplit.py"
    echo "$PHOTO_FRAMES $FLAT_COUNT $FLAT_SIDE $TINY_COUNT $HUGE_W $HUGE_H"
  } | sha1sum | cut -c1-16
}

ensure_corpus() {
  local name=$1 dir=$CORPUS_ROOT/$1 stamp
  stamp=$(corpus_stamp "$name")
  if [[ -f $dir/.stamp && $(cat "$dir/.stamp") == "$stamp" ]]; then
    say "corpus $name: reusing $dir"
    return
  fi
  say "corpus $name: making it in $dir"
  local t0=$SECONDS
  rm -rf "$dir" "$dir.tmp"
  mkdir -p "$dir.tmp"
  "make_$name" "$dir.tmp"
  echo "$stamp" > "$dir.tmp/.stamp"
  mv "$dir.tmp" "$dir"
  say "corpus $name: made in $((SECONDS - t0)) s"
}

# ---------------------------------------------------------------- measuring
# Every measurement runs in the corpus directory with the files named by
# their base names, which keeps the 5000-file command short enough for
# hyperfine (one argument of at most 128 KiB).

checks_failed=0
zoetrix_failed=0
check() { # corpus what status detail
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >> "$RES/checks.txt"
  if [[ $3 == FAIL ]]; then
    printf '\n!!!!!!!! FRAME CHECK FAILED: %s %s: %s\n\n' "$1" "$2" "$4" >&2
    checks_failed=1
  fi
}

# hyperfine settings from the duration of the first (probe) run.
plan_runs() {
  local t=$1
  if awk "BEGIN{exit !($t < 0.5)}"; then
    echo "3 15"
  elif awk "BEGIN{exit !($t < 3)}"; then
    echo "1 10"
  elif awk "BEGIN{exit !($t < 20)}"; then
    echo "0 3"
  elif awk "BEGIN{exit !($t < 45)}"; then
    echo "0 1"
  else
    echo "0 0" # the probe run is the measurement
  fi
}

# measure CORPUS TOOL STDOUT_FILE ENV CMD...  (run in $CDIR)
measure() {
  local corpus=$1 tool=$2 out=$3 envset=$4
  shift 4
  local tag=$corpus.$tool
  say "$corpus: $tool"
  local t0 t1 rc
  t0=$(date +%s.%N)
  set +e
  (cd "$CDIR" && exec env ${envset:+"$envset"} timeout -k 10 "$CAP" /usr/bin/time -v -o "$RES/$tag.time" \
    "$@" > "$out" 2> "$RES/$tag.err")
  rc=$?
  set -e
  t1=$(date +%s.%N)
  local wall
  wall=$(awk "BEGIN{printf \"%.3f\", $t1 - $t0}")
  echo "$rc" > "$RES/$tag.rc"
  echo "$wall" > "$RES/$tag.probe"
  if ((rc != 0)); then
    if ((rc == 124 || rc == 137)); then
      echo "stopped after the ${CAP} s cap" > "$RES/$tag.note"
      printf '   %s stopped after %s s\n' "$tool" "$CAP" >&2
    else
      printf '   %s exited with status %d: %s\n' "$tool" "$rc" "$(grep -v '^Merging' "$RES/$tag.err" | tail -3)" >&2
    fi
    [[ $tool == zoetrix* ]] && zoetrix_failed=1
    return 0
  fi
  local w r
  read -r w r < <(plan_runs "$wall")
  printf '   first run %s s; hyperfine warm-up %s, runs %s\n' "$wall" "$w" "$r" >&2
  ((r == 0)) && return 0
  local cmd="$*"
  (cd "$CDIR" && env ${envset:+"$envset"} hyperfine -N --style basic --warmup "$w" --runs "$r" \
    --output "$out" --export-json "$RES/$tag.json" --command-name "$tool" "$cmd") \
    > "$RES/$tag.hf.log" 2>&1 || {
    # A later run failed where the first did not: keep the first run's time
    # and say so in the report.
    tail -5 "$RES/$tag.hf.log" >&2
    rm -f "$RES/$tag.json"
    echo "hyperfine failed ($(grep -v '^ *$' "$RES/$tag.hf.log" | tail -1)); the time is the first run's" \
      > "$RES/$tag.note"
    [[ $tool == zoetrix* ]] && zoetrix_failed=1
    return 0
  }
  grep -E 'Time \(|±' "$RES/$tag.hf.log" | head -1 >&2 || true
}

# Inspecting and rewriting in place, on the photo corpus only: each -batch
# tool rewrites a copy of the corpus of its own (rewriting again in every
# timed run, since setting the loop count again is the same work).
edit_tool() { # corpus tool files...
  local corpus=$1 tool=$2
  shift 2
  local o=$OUT/$corpus
  case $tool in
    zoetrix-info) measure "$corpus" "$tool" "$o.zoetrix-info.txt" "" "$ZOE" --info "$@" ;;
    gifsicle-info) measure "$corpus" "$tool" "$o.gifsicle-info.txt" "" gifsicle --info "$@" ;;
    zoetrix-batch | gifsicle-batch)
      local copy=$WORK/$tool-$MODE
      rm -rf "$copy"
      cp -r "$CDIR" "$copy"
      local cdir=$CDIR
      CDIR=$copy
      if [[ $tool == zoetrix-batch ]]; then
        measure "$corpus" "$tool" "$o.$tool.out" "" "$ZOE" -q -b -l0 "$@"
      else
        measure "$corpus" "$tool" "$o.$tool.out" "" gifsicle -b --loopcount "$@"
      fi
      CDIR=$cdir
      ;;
  esac
}

# run_tools CORPUS FILES... : times each selected tool on the files.
run_tools() {
  local corpus=$1
  shift
  local files=("$@")
  local o=$OUT/$corpus
  local t
  for t in $TOOLS; do
    case $t in
      copy) measure "$corpus" copy "$o.copy.out" "" "$COPY" "${files[@]}" ;;
      cat) measure "$corpus" cat "$o.cat.out" "" cat "${files[@]}" ;;
      zoetrix) measure "$corpus" zoetrix "$o.zoetrix.gif" "" "$ZOE" -10 -l0 "${files[@]}" ;;
      copy-null) measure "$corpus" copy-null /dev/null "" "$COPY" "${files[@]}" ;;
      zoetrix-null) measure "$corpus" zoetrix-null /dev/null "" "$ZOE" -10 -l0 "${files[@]}" ;;
      gifsicle)
        rm -f "$o.gifsicle.gif"
        measure "$corpus" gifsicle "$o.gifsicle.stdout" "" gifsicle --merge -d10 -l "${files[@]}" \
          -o "$o.gifsicle.gif"
        ;;
      imagemagick)
        local sub=("${files[@]}") envset="MAGICK_CONFIGURE_PATH=$IM_POLICY"
        if [[ $corpus == flat ]]; then
          sub=("${files[@]:0:FLAT_IM_SUBSET}")
          echo "${#sub[@]} of ${#files[@]}" > "$RES/$corpus.imagemagick.subset"
        fi
        rm -f "$o.imagemagick.gif"
        measure "$corpus" imagemagick "$o.imagemagick.stdout" "$envset" "$IM" -delay 10 -loop 0 \
          "${sub[@]}" "$o.imagemagick.gif"
        ;;
      zoetrix-info | gifsicle-info | zoetrix-batch | gifsicle-batch)
        if [[ $corpus == photo ]]; then edit_tool "$corpus" "$t" "${files[@]}"; fi
        ;;
      *) die "unknown tool $t" ;;
    esac
  done
}

# check_frames CORPUS FILES...
check_frames() {
  local corpus=$1
  shift
  local files=("$@")
  local o=$OUT/$corpus
  say "$corpus: checking frames"
  if ! (cd "$CDIR" && "$FRAMECHECK" --first "${files[@]}") > "$RES/$corpus.inputs.lst" 2> "$RES/$corpus.inputs.lst.err"; then
    check "$corpus" inputs FAIL "giflib cannot decode an input: $(cat "$RES/$corpus.inputs.lst.err")"
    return 0
  fi
  local t
  for t in zoetrix gifsicle imagemagick; do
    [[ -f $RES/$corpus.$t.rc && $(cat "$RES/$corpus.$t.rc") == 0 ]] || continue
    if ! "$FRAMECHECK" "$o.$t.gif" > "$RES/$corpus.$t.lst" 2> "$RES/$corpus.$t.lst.err"; then
      if [[ $t == imagemagick ]]; then
        check "$corpus" "$t vs inputs" differs "giflib cannot decode its output: $(cat "$RES/$corpus.$t.lst.err")"
      else
        check "$corpus" "$t vs inputs" FAIL "giflib cannot decode its output: $(cat "$RES/$corpus.$t.lst.err")"
      fi
      continue
    fi
    local want=$RES/$corpus.inputs.lst
    if [[ $t == imagemagick && -f $RES/$corpus.imagemagick.subset ]]; then
      head -n "$FLAT_IM_SUBSET" "$want" > "$RES/$corpus.inputs-subset.lst"
      want=$RES/$corpus.inputs-subset.lst
    fi
    local n
    n=$(wc -l < "$RES/$corpus.$t.lst")
    if cmp -s "$want" "$RES/$corpus.$t.lst"; then
      check "$corpus" "$t vs inputs" same "$n frames"
    else
      local first
      first=$(diff "$want" "$RES/$corpus.$t.lst" | head -3 | tr '\n' ' ')
      if [[ $t == imagemagick ]]; then
        check "$corpus" "$t vs inputs" differs "$n frames; first difference: $first"
      else
        check "$corpus" "$t vs inputs" FAIL "$n frames; first difference: $first"
      fi
    fi
  done
  if [[ -f $RES/$corpus.zoetrix.lst && -f $RES/$corpus.gifsicle.lst ]]; then
    if cmp -s "$RES/$corpus.zoetrix.lst" "$RES/$corpus.gifsicle.lst"; then
      check "$corpus" "zoetrix vs gifsicle" same "$(wc -l < "$RES/$corpus.zoetrix.lst") frames"
    else
      check "$corpus" "zoetrix vs gifsicle" FAIL \
        "$(diff "$RES/$corpus.zoetrix.lst" "$RES/$corpus.gifsicle.lst" | head -3 | tr '\n' ' ')"
    fi
  fi
  # The files rewritten in place hold the frames they held, and every loops.
  for t in zoetrix-batch gifsicle-batch; do
    [[ -f $RES/$corpus.$t.rc && $(cat "$RES/$corpus.$t.rc") == 0 ]] || continue
    if ! (cd "$WORK/$t-$MODE" && "$FRAMECHECK" --first "${files[@]}") > "$RES/$corpus.$t.lst" 2>&1; then
      check "$corpus" "$t vs inputs" FAIL "giflib cannot decode a rewritten file"
    elif cmp -s "$RES/$corpus.inputs.lst" "$RES/$corpus.$t.lst"; then
      check "$corpus" "$t vs inputs" same "$(wc -l < "$RES/$corpus.$t.lst") files, frame for frame"
    else
      check "$corpus" "$t vs inputs" FAIL "$(diff "$RES/$corpus.inputs.lst" "$RES/$corpus.$t.lst" | head -3 | tr '\n' ' ')"
    fi
  done
  if [[ -f $RES/$corpus.zoetrix-info.rc && $(cat "$RES/$corpus.zoetrix-info.rc") == 0 ]]; then
    local listed
    listed=$(grep -c '^  #0 at byte ' "$OUT/$corpus.zoetrix-info.txt" || true)
    if [[ $listed == "${#files[@]}" ]]; then
      check "$corpus" "zoetrix --info" same "$listed files described"
    else
      check "$corpus" "zoetrix --info" FAIL "$listed of ${#files[@]} files described"
    fi
  fi
  if [[ -f $RES/$corpus.copy.rc && -f $RES/$corpus.cat.rc && $(cat "$RES/$corpus.copy.rc") == 0 &&
    $(cat "$RES/$corpus.cat.rc") == 0 ]]; then
    if cmp -s "$o.copy.out" "$o.cat.out"; then
      check "$corpus" "copy vs cat" same "byte for byte"
    else
      check "$corpus" "copy vs cat" FAIL "the copy program's output differs from cat's"
    fi
  fi
}

# ---------------------------------------------------------------- run
{
  echo "mode=$MODE"
  echo "start=$(date -u '+%Y-%m-%d %H:%M:%S UTC')"
  echo "nproc=$(nproc)"
  echo "cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
  echo "mem=$(awk '/MemTotal/{printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
  echo "kernel=$(uname -r)"
  echo "load_start=$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "cap=$CAP"
  echo "flat_im_subset=$FLAT_IM_SUBSET"
  echo "note=${ZOETRIX_BENCH_NOTE:-}"
} > "$RES/meta.env"
{
  echo "zoetrix=$("$ZOE" --version 2>&1 | head -1)"
  echo "gifsicle=$(gifsicle --version | head -1)"
  echo "imagemagick=$("$IM" -version | head -1 | sed 's/^Version: //')"
  echo "ffmpeg=$(ffmpeg -version | head -1)"
  echo "hyperfine=$(hyperfine --version)"
  echo "cat=$(cat --version | head -1)"
  echo "giflib=$(dpkg-query -W -f '${Version}' libgif-dev 2> /dev/null || echo unknown)"
  echo "benchmark=$(dpkg-query -W -f '${Version}' libbenchmark-dev 2> /dev/null || echo unknown)"
  echo "compiler=$(c++ --version | head -1)"
} > "$RES/versions.txt"

for corpus in $CORPORA; do
  case $corpus in photo | flat | tiny | huge) ;; *) die "unknown corpus $corpus" ;; esac
  ensure_corpus "$corpus"
done

for corpus in $CORPORA; do
  CDIR=$CORPUS_ROOT/$corpus
  mapfile -t files < <(cd "$CDIR" && printf '%s\n' *.gif | LC_ALL=C sort)
  bytes=$(cd "$CDIR" && stat -c %s -- "${files[@]}" | awk '{n += $1} END {print n}')
  echo "corpus_$corpus=${#files[@]} $bytes" >> "$RES/meta.env"
  run_tools "$corpus" "${files[@]}"
  check_frames "$corpus" "${files[@]}"
done

# Peak memory of zoetrix on one tiny input, beside its run on the huge input.
if [[ " $CORPORA " == *" tiny "* ]]; then
  say "zoetrix on one tiny input (peak memory)"
  CDIR=$CORPUS_ROOT/tiny
  one=$(cd "$CDIR" && printf '%s\n' *.gif | LC_ALL=C sort | sed -n 1p)
  (cd "$CDIR" && /usr/bin/time -v -o "$RES/one-tiny.zoetrix.time" "$ZOE" -10 -l0 "$one" \
    > "$OUT/one-tiny.zoetrix.gif" 2> /dev/null) || zoetrix_failed=1
fi

# The copier alone, in memory.
say "in-memory copier (zoetrix_tracker_bench)"
"$TRACKER" --benchmark_min_time=0.5 --benchmark_out="$RES/tracker.fixture.json" \
  --benchmark_out_format=json > "$RES/tracker.fixture.log" 2>&1 ||
  { tail "$RES/tracker.fixture.log" >&2; die "zoetrix_tracker_bench failed"; }
tracker_files=()
[[ -d $CORPUS_ROOT/photo ]] && tracker_files+=("$CORPUS_ROOT/photo/f0001.gif"
  "$CORPUS_ROOT/photo/$(printf 'f%04d.gif' $((PHOTO_FRAMES / 2 + 1)))")
[[ -d $CORPUS_ROOT/flat ]] && tracker_files+=("$CORPUS_ROOT/flat/f0001.gif" "$CORPUS_ROOT/flat/f0003.gif")
if ((${#tracker_files[@]})); then
  "$TRACKER" --benchmark_min_time=0.5 --benchmark_out="$RES/tracker.corpus.json" \
    --benchmark_out_format=json "${tracker_files[@]}" > "$RES/tracker.corpus.log" 2>&1 ||
    { tail "$RES/tracker.corpus.log" >&2; die "zoetrix_tracker_bench failed on corpus files"; }
fi

{
  echo "load_end=$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "seconds=$(($(date +%s) - START))"
} >> "$RES/meta.env"

say "writing $REPORT"
python3 "$BENCH/report.py" "$RES" "$REPORT"
# The Node side (bench/node/run.sh: the npm package beside the JavaScript
# world's peers) runs on its own; its last table goes with this report.
if [[ -z ${ZOETRIX_BENCH_QUICK:-} && -f $BENCH/node/RESULTS.md ]]; then
  {
    echo
    echo "## Node: the npm package beside the JavaScript peers"
    echo
    echo "From bench/node/RESULTS.md, the last run of bench/node/run.sh (its own date and machine are there)."
    echo
    sed -n '/^| peer |/,/^$/p' "$BENCH/node/RESULTS.md"
  } >> "$REPORT"
fi
# The npm package's own costs, when the wasm preset has built it: its whole
# merge() beside the merge inside the module on the photo frames, and
# inspect() on a million frames.
if [[ -z ${ZOETRIX_BENCH_QUICK:-} && -f $ROOT/build/wasm/npm/zoetrix.mjs && -d $CORPUS_ROOT/photo ]]; then
  say "the npm package (bench/wasm_bench.mjs, bench/wasm_inspect_bench.mjs)"
  {
    echo
    echo "## The npm package: merge() beside the merge inside the module, and inspect()"
    echo
    echo "bench/wasm_bench.mjs on the photo frames, then bench/wasm_inspect_bench.mjs:"
    echo
    echo '```'
    node --expose-gc "$BENCH/wasm_bench.mjs" "$CORPUS_ROOT/photo" 10
    echo
    node "$BENCH/wasm_inspect_bench.mjs" 1000000
    echo '```'
  } >> "$REPORT" || zoetrix_failed=1
fi
# The LZW encoder (bench/lzw/run.sh) runs on its own too.
if [[ -z ${ZOETRIX_BENCH_QUICK:-} && -f $BENCH/lzw/RESULTS.md ]]; then
  {
    echo
    echo "## The LZW encoder beside gifsicle -O3"
    echo
    echo "From bench/lzw/RESULTS.md, the last run of bench/lzw/run.sh (its own date and machine are there)."
    echo
    sed -n '/^| corpus | images/,/^$/p' "$BENCH/lzw/RESULTS.md"
  } >> "$REPORT"
fi
say "bench took $(($(date +%s) - START)) s; results in $REPORT"
if ((checks_failed || zoetrix_failed)); then
  echo "bench/run.sh: FAILED: see the frame checks and tool failures in $REPORT" >&2
  exit 1
fi
