#!/usr/bin/env bash
# The LZW encoder beside gifsicle -O3: for each corpus of single-image GIFs,
# gifsicle -O3 rewrites every file (which re-encodes its image data, and may
# renumber and shrink its colour table); zoetrix_lzw_bench then encodes the
# indices of gifsicle's output, greedy and smallest, with gifsicle's minimum
# code size, so that both encode the same indices, and compares the bytes of
# the image data. Speed: MB/s of pixels (10^6 a second) of each encoder alone
# on data in memory, beside gifsicle -O3's whole run per file (CPU time:
# start, decode, optimise, encode, write). Then every stream of one corpus
# per kind is decoded by ImageMagick, Pillow, ffmpeg and Chromium
# (bench/lzw/decoders.py), which must all give the pixels back.
#
#   bench/lzw/run.sh            writes bench/lzw/RESULTS.md (about 5 min on 2 cores)
#
# It needs what bench/run.sh installs (ffmpeg, ImageMagick, gifsicle,
# libgif-dev, libbenchmark-dev) and Debian's python3-pil and chromium.
# Corpora are made once into bench/work/lzw/corpus (deterministic recipes).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$ROOT/bench/work/lzw
CORPUS=$WORK/corpus
PEER=$WORK/gifsicle-O3
REPORT=$ROOT/bench/lzw/RESULTS.md
IM=
for c in /usr/bin/convert-im6.q16 /usr/bin/convert /usr/bin/magick; do
  [[ -x $c && -z $IM ]] && IM=$c
done
CORPORA=(photo pattern screen sprites flat tiny examples)
say() { printf '\n== %s\n' "$*" >&2; }

say "building zoetrix_lzw_bench (build/bench)"
cmake -S "$ROOT" -B "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DZOETRIX_BENCH=ON > /dev/null
cmake --build "$ROOT/build/bench" -j2 --target zoetrix_lzw_bench > /dev/null
BENCH=$ROOT/build/bench/bench/zoetrix_lzw_bench

# PNG frames in $1/png → one GIF each by ImageMagick (its own 256 colours).
im_gifs() {
  local f
  for f in "$1"/png/*.png; do "$IM" "$f" "${@:2}" "$1/$(basename "${f%.png}").gif"; done
  rm -rf "$1/png"
}

make_photo() {  # 16 frames of bench/run.sh's photo corpus recipe, 640x480
  mkdir -p "$1/png"
  ffmpeg -nostdin -v error \
    -f lavfi -i "mandelbrot=s=640x480:r=25:maxiter=64:start_scale=2:end_scale=0.3:inner=period,format=gbrp" \
    -f lavfi -i "gradients=s=640x480:r=25:n=6:c0=0x2040a0:c1=0xe0a040:c2=0x40c080:c3=0xc03060:c4=0x80e0ff:c5=0x603010:x0=0:y0=0:x1=640:y1=480:speed=0.02:seed=7,format=gbrp" \
    -filter_complex "[0][1]blend=all_mode=softlight,noise=alls=5:allf=t:all_seed=12345,format=rgb24" \
    -frames:v 16 "$1/png/p%02d.png"
  for f in "$1"/png/p0[1-8].png; do
    ffmpeg -nostdin -v error -i "$f" -filter_complex \
      "split[a][b];[a]palettegen=max_colors=256:stats_mode=single[p];[b][p]paletteuse=new=1" \
      "$1/ff$(basename "${f%.png}").gif"
    rm "$f"
  done
  im_gifs "$1" -dither Riemersma -colors 256
}

make_pattern() {  # ffmpeg's test patterns, saved by ImageMagick
  mkdir -p "$1/png"
  ffmpeg -nostdin -v error -f lavfi -i "testsrc=s=320x240:r=25" -vf "select='not(mod(n\,13))'" \
    -vsync 0 -frames:v 16 "$1/png/a%02d.png"
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=480x360:r=25" -vf "select='not(mod(n\,17))'" \
    -vsync 0 -frames:v 8 "$1/png/b%02d.png"
  im_gifs "$1"
}

make_screen() {  # a terminal and a page of text (the GPL), antialiased, by ImageMagick
  mkdir -p "$1"
  local i text
  for i in $(seq 1 8); do
    text=$(sed -n "$((i * 40)),$((i * 40 + 36))p" /usr/share/common-licenses/GPL-3)
    "$IM" -size 800x560 xc:'#1e1e1e' -font DejaVu-Sans-Mono -pointsize $((11 + i % 4)) \
      -fill "#$(printf '%02x%02x%02x' $((100 + i * 9)) 220 $((120 + i * 5)))" -annotate +6+14 "$text" \
      "$1/term$i.gif"
    "$IM" -size 800x600 xc:'#fafafa' -font DejaVu-Sans -pointsize $((12 + i % 3)) -fill '#222222' \
      -annotate +12+$((40 - i * 3)) "$text" -fill '#3060c0' -draw "rectangle 0,0 799,$((24 + i))" \
      -fill '#e8e8f0' -draw "rectangle 600,$((40 + i * 4)) 780,$((200 + i * 4))" "$1/page$i.gif"
  done
}

make_sprites() {  # pixel art on a still background, scaled up without smoothing
  mkdir -p "$1"
  local i
  for i in $(seq 1 12); do
    "$IM" -size 96x72 pattern:checkerboard -fill '#40a040' -draw "rectangle 0,$((44 + i % 5)) 95,71" \
      -fill '#8b5a2b' -draw "rectangle $((i * 5 % 90)),30 $((i * 5 % 90 + 6)),43" \
      -fill '#e0c020' -draw "circle $((10 + i * 5)),20 $((14 + i * 5)),20" \
      -fill '#c03030' -draw "rectangle $((70 - i * 3)),$((30 + i % 7)) $((76 - i * 3)),$((39 + i % 7))" \
      -fill '#3050e0' -draw "rectangle $((5 + i)),46 $((12 + i)),54" \
      +dither -colors $((8 + i % 3 * 8)) -scale $((300 + i % 2 * 100))% "$1/s$i.gif"
  done
}

make_flat() {  # one and two colours by ImageMagick, one colour dithered by ffmpeg
  mkdir -p "$1"
  "$IM" -size 3000x3000 xc:'#3366cc' +dither -colors 4 "$1/one.gif"
  "$IM" -size 3000x3000 xc:'#3366cc' -fill '#cc3333' -draw "rectangle 0,1000 2999,1999" \
    +dither -colors 4 "$1/two.gif"
  ffmpeg -nostdin -v error -f lavfi -i "color=c=0x33aa55:s=1500x1500" -frames:v 1 -pix_fmt rgb8 \
    "$1/dithered.gif"
}

make_tiny() {  # 200 images of 16x16 by ffmpeg (its 3-3-2 palette)
  mkdir -p "$1/png"
  ffmpeg -nostdin -v error -f lavfi \
    -i "testsrc2=s=16x16:r=25,noise=alls=20:allf=t:all_seed=777,format=rgb24" \
    -frames:v 200 "$1/png/t%03d.png"
  local f
  for f in "$1"/png/*.png; do ffmpeg -nostdin -v error -i "$f" -pix_fmt rgb8 "$1/$(basename "${f%.png}").gif"; done
  rm -rf "$1/png"
}

make_examples() {  # the repository's own GIFs
  mkdir -p "$1"
  cp "$ROOT"/examples/frames/*.gif "$ROOT/docs/demo.gif" "$1/"
}

stamp=$( (declare -f im_gifs "${CORPORA[@]/#/make_}"; cat /usr/share/common-licenses/GPL-3) | sha256sum | cut -c1-16)
if [[ ! -f $CORPUS/.stamp || $(cat "$CORPUS/.stamp") != "$stamp" ]]; then
  say "making the corpora in $CORPUS"
  rm -rf "$CORPUS" "$PEER"
  for c in "${CORPORA[@]}"; do "make_$c" "$CORPUS/$c"; done
  echo "$stamp" > "$CORPUS/.stamp"
fi

rows=()
for c in "${CORPORA[@]}"; do
  say "$c: gifsicle -O3, then the encoder"
  mkdir -p "$PEER/$c"
  TIMEFORMAT=%U+%S
  cpu=$( { time (for f in "$CORPUS/$c"/*.gif; do gifsicle -O3 "$f" -o "$PEER/$c/$(basename "$f")"; done) ; } 2>&1)
  cpu=$(awk -v t="$cpu" 'BEGIN { split(t, a, "+"); print a[1] + a[2] }')
  "$BENCH" "$PEER/$c"/*.gif > "$WORK/$c.peer.tsv"
  "$BENCH" "$CORPUS/$c"/*.gif > "$WORK/$c.own.tsv"
  rows+=("$c $cpu")
done

say "the streams of every corpus through the other decoders"
rm -rf "$WORK/streams"
mkdir -p "$WORK/streams"
"$BENCH" --write "$WORK/streams" $(ls "$PEER"/*/*.gif | grep -v /tiny/) "$PEER"/tiny/t00*.gif > /dev/null
decoders=$(/usr/bin/python3 "$ROOT/bench/lzw/decoders.py" "$WORK/streams") && decoded=1 || decoded=0

pct() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f%%", (a - b) * 100 / b }'; }
{
  echo "# The LZW encoder beside gifsicle -O3"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load $(cut -d' ' -f1-3 /proc/loadavg); $(gifsicle --version | head -1)."
  echo "Written by bench/lzw/run.sh. Bytes: the image data (code size byte, sub-blocks, terminator) of each"
  echo "file's image; greedy and smallest encode the indices of gifsicle -O3's output with its minimum"
  echo "code size. MB/s: 10^6 pixels a second, the encoder alone in memory (the fastest of several runs"
  echo "per image), beside gifsicle -O3's whole run per file in CPU time."
  echo
  echo "| corpus | images | pixels | gifsicle -O3 | greedy | smallest | smallest vs gifsicle | greedy MB/s | smallest MB/s | gifsicle -O3 MB/s |"
  echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
  for r in "${rows[@]}"; do
    read -r c cpu <<< "$r"
    read -r _ px peer greedy smallest _ gs ss < <(tail -1 "$WORK/$c.peer.tsv")
    n=$(($(wc -l < "$WORK/$c.peer.tsv") - 2))
    gm=$(awk -v p="$px" -v s="$cpu" 'BEGIN { printf "%.1f", p / s / 1e6 }')
    echo "| $c | $n | $px | $peer | $greedy ($(pct "$greedy" "$peer")) | $smallest | $(pct "$smallest" "$peer") | $gs | $ss | $gm |"
  done
  echo
  echo "Beside the files' own encoders (ImageMagick, ffmpeg), on their own indices and code sizes:"
  echo
  echo "| corpus | their bytes | greedy | smallest |"
  echo "| --- | ---: | ---: | ---: |"
  for c in "${CORPORA[@]}"; do
    read -r _ _ own greedy smallest _ < <(tail -1 "$WORK/$c.own.tsv")
    echo "| $c | $own | $greedy ($(pct "$greedy" "$own")) | $smallest ($(pct "$smallest" "$own")) |"
  done
  echo
  echo "Other decoders on every greedy and smallest stream above (of the tiny corpus, the first 9):"
  echo
  echo "$decoders" | sed 's/^/    /'
} > "$REPORT"
say "results in $REPORT"
((decoded))
