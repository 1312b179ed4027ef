#!/usr/bin/env bash
# Joins an intro with each of N clips that share its format (H.264/AAC, one source's settings)
# with yanzhou-cli merge twice in one run: as the page always merged (every part re-encoded to
# the common piece format) and with --copy-when-possible (the parts' streams copied, the join
# checked). Reports wall and CPU times, the ratio, and how each pair was made; the outputs'
# lengths are compared with the parts'.
#
# Usage: bench/bench_merge_copy.sh [path/to/yanzhou-cli] [rounds]
#        BENCH_CLIPS=6 BENCH_SECONDS=5 BENCH_SIZE=1280x720 set the clips.
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-3}
clips=${BENCH_CLIPS:-6}
seconds=${BENCH_SECONDS:-5}
size=${BENCH_SIZE:-1280x720}
source "$(dirname "$0")/bench_setup.sh"
bench_prepare python3 ffprobe

echo "load: $(uptime)"
echo "generating an intro and $clips clips of $seconds s (${size}, H.264 + AAC, one encoder setting) ..."
mkdir -p "$work/in"
make_part() { # name, hue
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=${size}:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=$((300 + $2)):duration=$seconds:sample_rate=48000" \
        -vf "hue=h=$2" -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$work/in/$1.mp4"
}
make_part intro 0
second_args=()
for k in $(seq 1 "$clips"); do
    make_part "clip$k" $((k * 40))
    second_args+=("$work/in/clip$k.mp4")
done

run_merge() { # output folder, extra options...
    local out=$1
    shift
    rm -rf "$out"
    measure "$cli" merge --into "$out" "$@" --first "$work/in/intro.mp4" --second "${second_args[@]}"
}

# The limit: one bare concat copy per pair, nothing probed or checked.
mkdir -p "$work/bare"
for k in $(seq 1 "$clips"); do
    printf "file '%s'\nfile '%s'\n" "$work/in/intro.mp4" "$work/in/clip$k.mp4" >"$work/bare/list$k.txt"
    echo "ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i '$work/bare/list$k.txt' -c copy '$work/bare/$k.mp4'"
done >"$work/bare/copies.sh"

: >"$work/normal.txt"
: >"$work/copy.txt"
: >"$work/bare.txt"
for round in $(seq 1 "$rounds"); do
    run_merge "$work/out_normal" >>"$work/normal.txt"
    run_merge "$work/out_copy" --copy-when-possible >>"$work/copy.txt"
    measure bash "$work/bare/copies.sh" >>"$work/bare.txt"
done

# How each pair was made, and the outputs' lengths against intro + clip.
"$cli" merge --into "$work/out_check" --copy-when-possible --first "$work/in/intro.mp4" \
    --second "${second_args[@]}" >"$work/lines.txt" 2>/dev/null || true
copied=$(grep -c "流复制" "$work/lines.txt" || true)
length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
worst=0
for k in $(seq 1 "$clips"); do
    out=$work/out_check/1_${k}_clip$k.mp4
    want=$(python3 -c "print($(length "$work/in/intro.mp4") + $(length "$work/in/clip$k.mp4"))")
    got=$(length "$out")
    worst=$(python3 -c "print(max($worst, abs($got - $want)))")
done

col() { awk -v c="$1" '{print $c}' "$2" | median; }
nw=$(col 1 "$work/normal.txt") ncpu=$(awk '{print $2 + $3}' "$work/normal.txt" | median)
cw=$(col 1 "$work/copy.txt") ccpu=$(awk '{print $2 + $3}' "$work/copy.txt" | median)
bw=$(col 1 "$work/bare.txt") bcpu=$(awk '{print $2 + $3}' "$work/bare.txt" | median)
printf '\n%d pairs (intro + clip, %d s each, %s), medians of %d rounds\n' "$clips" "$seconds" "$size" "$rounds"
printf '%-34s %10s %10s\n' "" "wall s" "CPU s"
printf '%-34s %10.2f %10.2f\n' "merge (every part re-encoded)" "$nw" "$ncpu"
printf '%-34s %10.2f %10.2f\n' "merge --copy-when-possible" "$cw" "$ccpu"
printf '%-34s %10.2f %10.2f\n' "a bare concat copy per pair" "$bw" "$bcpu"
printf 'speed-up: %.1fx wall (target >= 20x), %.1fx CPU\n' \
    "$(python3 -c "print($nw / $cw)")" "$(python3 -c "print($ncpu / max($ccpu, 0.001))")"
printf 'the bare copies against the re-encoding merge: %.1fx wall\n' "$(python3 -c "print($nw / $bw)")"
printf 'pairs made by copying: %s of %s; largest length difference: %.3f s\n' "$copied" "$clips" "$worst"
