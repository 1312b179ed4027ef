#!/usr/bin/env bash
# Benchmark of the clip page's preview and of the lists' thumbnails:
#  - the time from a changed option to the new picture on a 1080p and on a 4K clip: the
#    ffmpeg run and the decode of its PNG (the picture fitted to the page's preview area,
#    and at full size);
#  - a folder of clips added to the clip list with thumbnails and without: when the rows
#    show, when they are read (durations and facts), when the thumbnails are in; then the
#    same folder again, whose facts and pictures come from the cache.
#
#   bench/bench_preview.sh [build folder] [rounds] [clips] [seconds per 1080p/4K clip]
#
# On a shared or busy machine the wall times swing with the load; run it on a quiet one for
# the figures that count.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
clips=${3:-200}
seconds=${4:-10}
cli=$build/yanzhou-cli
source bench/bench_setup.sh

bench_build "$build" bench_preview yanzhou-cli
bench_prepare
bench_font
driver=$build/bench/bench_preview
# The thumbnail cache of this run only: the first listing finds it empty.
export XDG_CACHE_HOME=$work/cache
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

echo "ffmpeg: $(ffmpeg -version | head -n 1)"
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"

for size in 1920x1080 3840x2160; do
  clip=$work/clip-$size.mp4
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:duration=$seconds" -c:v libx264 -preset veryfast -g 60 \
    -pix_fmt yuv420p -c:a aac "$clip"
  echo "== $size, $seconds s, a key frame every 2 s: picture fitted to 640x360"
  "$driver" preview "$clip" "$rounds" 640x360 "$font"
  echo "== $size: picture at full size"
  "$driver" preview "$clip" "$rounds" 0x0 "$font"
done

echo "== a folder of $clips clips (2 s, 320x240, with sound) into the clip list"
mkdir -p "$work/clips"
seq 1 "$clips" | xargs -P 2 -I{} ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
  -pix_fmt yuv420p "$work/clips/clip{}.mp4"
echo "-- without thumbnails (facts read, cache empty)"
"$driver" folder "$work/clips" off
rm -rf "$XDG_CACHE_HOME"
echo "-- with thumbnails (cache empty)"
"$driver" folder "$work/clips" on
echo "-- with thumbnails, the same folder again (facts and pictures from the cache)"
"$driver" folder "$work/clips" on
