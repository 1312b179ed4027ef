#!/usr/bin/env bash
# Clips ten generated 5 s 1280x720 videos with five edits (sharpen, flip, fade-in, halo,
# subtitle) through yanzhou-cli twice in one run: as the chain of edits (one ffmpeg run per
# edit between a remux and a save) and with --one-pass (one ffmpeg run per video). Reports the
# wall and CPU time of each and their ratio, and the picture's SSIM of both against a lossless
# reference made in a single pass with the same filters.
#
# Usage: bench/bench_clip_one_pass.sh [path/to/yanzhou-cli] [clips] [seconds]
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
clips=${2:-10}
seconds=${3:-5}
size=${BENCH_SIZE:-1280x720}
source "$(dirname "$0")/bench_setup.sh"
bench_prepare
bench_font
mkdir -p "$work/in" "$work/ref"

echo "generating $clips clips of $seconds s ($size, H.264 + AAC) ..."
for i in $(seq -w 1 "$clips"); do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:duration=$seconds" -pix_fmt yuv420p -g 50 "$work/in/clip$i.mp4"
done

edits=(--sharpen --hflip --fade-in --halo --subtitle "砚舟 benchmark" --font "$font")

# User and system seconds of every child this shell has waited for so far, from the "times"
# file the shell itself wrote (a subshell would count only its own children).
children_cpu() { tail -1 "$1" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { v = $i; m = v; sub(/m.*/, "", m); x = v; sub(/^[0-9]+m/, "", x); sub(/s$/, "", x); n += m * 60 + x } printf "%.2f", n }'; }

times >"$work/times0"
t0=$(date +%s.%N)
"$cli" clip "${edits[@]}" --into "$work/chain" "$work/in" >/dev/null 2>&1 || { echo "the chain failed" >&2; exit 1; }
t1=$(date +%s.%N)
times >"$work/times1"
"$cli" clip --one-pass "${edits[@]}" --into "$work/one" "$work/in" >/dev/null 2>&1 || { echo "one pass failed" >&2; exit 1; }
t2=$(date +%s.%N)
times >"$work/times2"
c0=$(children_cpu "$work/times0") c1=$(children_cpu "$work/times1") c2=$(children_cpu "$work/times2")
n_chain=$(ls "$work/chain" | wc -l)
n_one=$(ls "$work/one" | wc -l)
[[ $n_chain -eq $clips && $n_one -eq $clips ]] || { echo "wrote $n_chain and $n_one of $clips files" >&2; exit 1; }

# The reference: the one-pass lines themselves, encoded losslessly.
"$cli" clip --one-pass --dry-run "${edits[@]}" --into "$work/ref" "$work/in" 2>/dev/null |
    sed -e 's/ -vcodec h264 / -vcodec libx264 -qp 0 /' -e 's|$| </dev/null >/dev/null 2>\&1|' >"$work/ref.sh"
grep -q -- '-qp 0' "$work/ref.sh" || { echo "no one-pass line to make the reference from" >&2; exit 1; }
bash "$work/ref.sh"

ssim() {
    ffmpeg -hide_banner -i "$1" -i "$2" -lavfi '[0:v][1:v]ssim' -f null - 2>&1 |
        sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' | tail -1
}
chain_ssim=() one_ssim=()
for f in "$work/ref"/*.mp4; do
    name=$(basename "$f")
    chain_ssim+=("$(ssim "$work/chain/$name" "$f")")
    one_ssim+=("$(ssim "$work/one/$name" "$f")")
done
mean() { printf '%s\n' "$@" | awk '{ s += $1; if (NR == 1 || $1 < m) m = $1 } END { printf "%.4f (lowest %.4f)", s / NR, m }'; }

awk -v a="$t0" -v b="$t1" -v c="$t2" -v ca="$c0" -v cb="$c1" -v cc="$c2" -v n="$clips" -v s="$seconds" -v z="$size" 'BEGIN {
    chain = b - a; one = c - b; chain_cpu = cb - ca; one_cpu = cc - cb
    printf "%d clips of %d s at %s, five edits (sharpen, flip, fade-in, halo, subtitle):\n", n, s, z
    printf "  chain of edits: wall %7.2f s, CPU %7.2f s\n", chain, chain_cpu
    printf "  one pass:       wall %7.2f s, CPU %7.2f s\n", one, one_cpu
    printf "  one pass is %.2f x faster in wall time (target >= 3), %.2f x in CPU time\n", chain / one, chain_cpu / one_cpu
}'
echo "  SSIM against the lossless single-pass reference: chain $(mean "${chain_ssim[@]}"), one pass $(mean "${one_ssim[@]}")"
