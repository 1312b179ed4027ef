#!/usr/bin/env bash
# The encoder's speed presets (--speed) on the clip chain and on merge: for each, the wall
# time, the output's size and its SSIM against a lossless reference of the same edits, so
# that speed, size and quality can be weighed against each other.
#
# Usage: bench/bench_presets.sh [path/to/yanzhou-cli] [rounds]
#        BENCH_PRESETS="ultrafast veryfast medium slow" BENCH_SECONDS=10 BENCH_SIZE=1280x720
#        BENCH_QUALITY=N adds --quality N to every run.
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-1}
presets=${BENCH_PRESETS:-default ultrafast veryfast medium slow}
seconds=${BENCH_SECONDS:-10}
size=${BENCH_SIZE:-1280x720}
quality=${BENCH_QUALITY:-}
source "$(dirname "$0")/bench_setup.sh"
bench_prepare python3

echo "load: $(uptime)"
mkdir -p "$work/in"
make_part() { # name, hue
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=${size}:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:duration=$seconds" -vf "hue=h=$2" -c:v libx264 -crf 12 \
        -pix_fmt yuv420p -c:a aac -shortest "$work/in/$1.mp4"
}
make_part clip 0
make_part intro 90

# Lossless references of what the two jobs make.
ffmpeg -hide_banner -loglevel error -y -i "$work/in/clip.mp4" -vf "hflip,lutyuv=u=128:v=128" -an \
    -c:v ffv1 "$work/clip_ref.mkv"
ffmpeg -hide_banner -loglevel error -y -i "$work/in/intro.mp4" -i "$work/in/clip.mp4" \
    -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0" -c:v ffv1 "$work/merge_ref.mkv"

ssim() { # output, reference
    ffmpeg -hide_banner -i "$1" -i "$2" -filter_complex \
        "[0:v]setpts=N/25/TB[a];[1:v]setpts=N/25/TB[b];[a][b]ssim" -f null - 2>&1 |
        grep -o 'All:[0-9.]*' | cut -d: -f2
}

printf '%-10s | %-30s | %-30s\n' "" "clip chain (hflip, grey)" "merge (intro + clip)"
printf '%-10s | %8s %10s %9s | %8s %10s %9s\n' "speed" "wall s" "bytes" "SSIM" "wall s" "bytes" "SSIM"
for preset in $presets; do
    options=()
    [[ $preset != default ]] && options+=(--speed "$preset")
    [[ -n $quality ]] && options+=(--quality "$quality")
    : >"$work/c.txt"
    : >"$work/m.txt"
    for round in $(seq 1 "$rounds"); do
        rm -rf "$work/out_c" "$work/out_m"
        measure "$cli" clip --into "$work/out_c" --hflip --grey "${options[@]}" "$work/in/clip.mp4" >>"$work/c.txt"
        measure "$cli" merge --into "$work/out_m" "${options[@]}" --first "$work/in/intro.mp4" \
            --second "$work/in/clip.mp4" >>"$work/m.txt"
    done
    c=$work/out_c/clip.mp4
    m=$work/out_m/1_1_clip.mp4
    printf '%-10s | %8.2f %10d %9s | %8.2f %10d %9s\n' "$preset" \
        "$(awk '{print $1}' "$work/c.txt" | median)" "$(stat -c %s "$c")" "$(ssim "$c" "$work/clip_ref.mkv")" \
        "$(awk '{print $1}' "$work/m.txt" | median)" "$(stat -c %s "$m")" "$(ssim "$m" "$work/merge_ref.mkv")"
done
