#!/usr/bin/env bash
# A trim-only clip of a long 1080p video (H.264, a key frame every 2 s), side by side in one
# run: yanzhou-cli clip --trim-head/--trim-tail, which encodes only from each cut to the next
# key frame and copies the rest, against the full encode the trim always made (the same
# remux, trim and save lines, run by hand). Both outputs are checked: frame count, first
# picture against the source's at the cut (SSIM) and a clean decode.
#
# Usage: bench/bench_fast_trim.sh [path/to/yanzhou-cli] [rounds]
#        BENCH_SECONDS=60 BENCH_SIZE=1920x1080 BENCH_GOP=50 BENCH_HEAD=1.3 BENCH_TAIL=2.7
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-3}
seconds=${BENCH_SECONDS:-60}
size=${BENCH_SIZE:-1920x1080}
gop=${BENCH_GOP:-50}
head=${BENCH_HEAD:-1.3}
tail=${BENCH_TAIL:-2.7}
fps=25
source "$(dirname "$0")/bench_setup.sh"
bench_prepare python3

echo "load: $(uptime)"
echo "generating $seconds s of ${size} at $fps fps, a key frame every $gop frames ..."
src=$work/source.mp4
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=${size}:rate=$fps:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:duration=$seconds" -c:v libx264 -preset veryfast -g "$gop" \
    -keyint_min "$gop" -pix_fmt yuv420p -c:a aac -shortest "$src"

length=$(python3 -c "print(round($seconds - $head - $tail, 3))")
# The full encode, line for line as the chain ran it: remux, the trim encoded whole, the save.
cat >"$work/full.sh" <<FULL
set -e
ffmpeg -i "$src" -vcodec copy -y "$work/1.mkv" </dev/null >/dev/null 2>&1
ffmpeg -ss $head -i "$work/1.mkv" -t $length -sn -y "$work/1a.mkv" </dev/null >/dev/null 2>&1
ffmpeg -i "$work/1a.mkv" -vcodec copy -y "$work/full.mp4" </dev/null >/dev/null 2>&1
FULL

: >"$work/fast.txt"
: >"$work/full.txt"
for round in $(seq 1 "$rounds"); do
    rm -rf "$work/out"
    measure "$cli" clip --into "$work/out" --trim-head "$head" --trim-tail "$tail" "$src" >>"$work/fast.txt"
    measure bash "$work/full.sh" >>"$work/full.txt"
done
fast=$work/out/source.mp4
"$cli" clip --into "$work/out_lines" --trim-head "$head" --trim-tail "$tail" "$src" 2>/dev/null |
    cut -f5 >"$work/how.txt" || true

check() { # output: frames, first-picture SSIM, decode complaints
    local frames ssim complaints
    frames=$(ffmpeg -hide_banner -i "$1" -map 0:v:0 -f null - 2>&1 | tr '\r' '\n' | grep -o 'frame= *[0-9]*' |
        tail -n 1 | tr -dc '0-9')
    ssim=$(ffmpeg -hide_banner -i "$1" -ss "$head" -i "$src" -filter_complex \
        "[0:v]trim=end_frame=1,setpts=PTS-STARTPTS[a];[1:v]trim=end_frame=1,setpts=PTS-STARTPTS[b];[a][b]ssim" \
        -f null - 2>&1 | grep -o 'All:[0-9.]*' | cut -d: -f2)
    complaints=$(ffmpeg -hide_banner -v warning -i "$1" -map 0:v:0 -f null - 2>&1 | wc -l)
    echo "$frames frames, first picture SSIM $ssim, $complaints decoder complaints"
}
expected=$(python3 -c "import math; print(math.ceil(($seconds - $tail) * $fps - 1e-9) - math.ceil($head * $fps - 1e-9))")

fw=$(awk '{print $1}' "$work/fast.txt" | median) fc=$(awk '{print $2 + $3}' "$work/fast.txt" | median)
uw=$(awk '{print $1}' "$work/full.txt" | median) uc=$(awk '{print $2 + $3}' "$work/full.txt" | median)
printf '\ntrim %s s at the head and %s s at the tail of %s s %s, medians of %d rounds\n' \
    "$head" "$tail" "$seconds" "$size" "$rounds"
printf '%-28s %10s %10s\n' "" "wall s" "CPU s"
printf '%-28s %10.2f %10.2f\n' "fast exact trim (clip)" "$fw" "$fc"
printf '%-28s %10.2f %10.2f\n' "full encode (classic lines)" "$uw" "$uc"
printf 'speed-up: %.1fx wall (target >= 5x), %.1fx CPU\n' "$(python3 -c "print($uw / $fw)")" \
    "$(python3 -c "print($uc / max($fc, 0.001))")"
echo "expected: $expected frames"
echo "fast: $(check "$fast") — $(cat "$work/how.txt")"
echo "full: $(check "$work/full.mp4")"
