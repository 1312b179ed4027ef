#!/usr/bin/env bash
# Runs the same work through yanzhou-cli with --jobs 1 and with --jobs N (default 2) and reports
# the wall times and their ratio: 100 tiny conversions (1 s, 160x120, a remux each), then
# clips with five edits (sharpen, flip, fade-in, halo, subtitle) as the chain of edits and in
# one pass. Rounds alternate between the two settings so that caches and clock changes hit
# both; the medians are reported.
#
# Usage: bench/bench_jobs.sh [path/to/yanzhou-cli] [rounds]
# BENCH_JOBS=N (default 2), BENCH_CONVERSIONS (default 100), BENCH_CLIPS (default 4 clips of
# 5 s at BENCH_SIZE, default 1280x720).
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-3}
jobs=${BENCH_JOBS:-2}
conversions=${BENCH_CONVERSIONS:-100}
clips=${BENCH_CLIPS:-4}
size=${BENCH_SIZE:-1280x720}
source "$(dirname "$0")/bench_setup.sh"
bench_prepare bc
bench_font
mkdir -p "$work/tiny" "$work/clips"

echo "generating $conversions tiny clips and $clips clips of 5 s ($size) ..."
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=1 \
    -f lavfi -i sine=frequency=440:duration=1 -pix_fmt yuv420p "$work/one.mp4"
for i in $(seq -w 1 "$conversions"); do cp "$work/one.mp4" "$work/tiny/clip$i.mp4"; done
for i in $(seq -w 1 "$clips"); do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=25:duration=5" \
        -f lavfi -i "sine=frequency=440:duration=5" -pix_fmt yuv420p -g 50 "$work/clips/clip$i.mp4"
done
edits=(--sharpen --hflip --fade-in --halo --subtitle "砚舟 benchmark" --font "$font")

# Wall seconds of one run; the outputs go, so that every run writes anew.
wall() {
    local t0 t1
    rm -rf "$work/out"
    t0=$(date +%s.%N)
    "$cli" "$@" --into "$work/out" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc
}

compare() {
    local name=$1
    shift
    local one=() many=()
    for r in $(seq 1 "$rounds"); do
        one+=("$(wall "$@" --jobs 1)")
        many+=("$(wall "$@" --jobs "$jobs")")
        printf '  round %d: --jobs 1 %6.2f s | --jobs %d %6.2f s\n' "$r" "${one[-1]}" "$jobs" "${many[-1]}"
    done
    local m1 mn
    m1=$(printf '%s\n' "${one[@]}" | median)
    mn=$(printf '%s\n' "${many[@]}" | median)
    printf '%s: --jobs 1 %.2f s, --jobs %d %.2f s, speed-up %.2f (medians of %d rounds)\n' \
        "$name" "$m1" "$jobs" "$mn" "$(echo "$m1 / $mn" | bc -l)" "$rounds"
}

echo "processors: $(nproc)"
compare "$conversions tiny conversions" convert --format mkv "$work/tiny"
compare "$clips clips, five edits, chain" clip "${edits[@]}" "$work/clips"
compare "$clips clips, five edits, one pass" clip --one-pass "${edits[@]}" "$work/clips"
