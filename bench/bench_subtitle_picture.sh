#!/usr/bin/env bash
# What a subtitle drawn as a picture costs beside one the subtitle filter draws:
#  - whether yanzhou-cli loads QtGui (it should not: the text painter is a program of its own);
#  - yanzhou-cli clip --dry-run with a text the font covers (no painter) and with one it does not
#    (the painter measures the text), the median of N runs each;
#  - the painter drawing the picture alone, the median of N runs;
#  - a whole clip of a 1280x720 video with each text: the filter against the picture's overlay.
#
# Usage: bench/bench_subtitle_picture.sh [path/to/yanzhou-cli] [runs] [seconds]
#
# On a shared or busy machine the wall times swing with the load; run it on a quiet one for the
# figures that count.
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
runs=${2:-9}
seconds=${3:-10}
source "$(dirname "$0")/bench_setup.sh"
bench_prepare
bench_font
painter=$(dirname "$cli")/yanzhou-draw-text
[[ -x $painter ]] || { echo "yanzhou-draw-text not found beside $cli" >&2; exit 2; }

covered="新品 Hello 2024"
mixed="新品🔥🔥🔥 Hello مرحبا"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:duration=$seconds" -pix_fmt yuv420p -g 50 "$work/clip.mp4"

echo "ffmpeg: $(ffmpeg -version | head -n 1)"
echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "font: $font"
if ldd "$cli" | grep -q 'libQt6Gui'; then echo "yanzhou-cli loads QtGui: yes"; else echo "yanzhou-cli loads QtGui: no"; fi

wall() { for _ in $(seq "$runs"); do measure "$@" | cut -d' ' -f1; done | median; }

echo "== yanzhou-cli clip --dry-run, median wall seconds of $runs runs"
echo "font covers the text (subtitle filter): $(wall "$cli" clip --dry-run --subtitle "$covered" --font "$font" "$work/clip.mp4")"
echo "text with emoji and Arabic (painter measures): $(wall "$cli" clip --dry-run --subtitle "$mixed" --font "$font" "$work/clip.mp4")"
echo "== the painter drawing the picture, median wall seconds of $runs runs"
echo "draw: $(wall "$painter" --font "$font" --size 35 --colour FFFF00 --shadow 0 --out "$work/p.png" -- "$mixed")"

echo "== a clip of $seconds s 1280x720 with the subtitle, wall seconds (chain / one pass)"
for way in chain one-pass; do
    flag=()
    [[ $way == one-pass ]] && flag=(--one-pass)
    a=$(measure "$cli" clip "${flag[@]}" --subtitle "$covered" --font "$font" --into "$work/a-$way" "$work/clip.mp4" | cut -d' ' -f1)
    b=$(measure "$cli" clip "${flag[@]}" --subtitle "$mixed" --font "$font" --into "$work/b-$way" "$work/clip.mp4" | cut -d' ' -f1)
    echo "$way: filter $a, picture $b"
done
