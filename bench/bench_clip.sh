#!/usr/bin/env bash
# Clips 10 generated two-second videos with five edits each through yanzhou-cli, and runs the
# very same ffmpeg lines (taken from its --dry-run) in a plain shell loop; reports the
# wall-time ratio and the CPU time yanzhou-cli itself spends (its tools not counted). Rounds
# alternate between the two so that caches and clock changes hit both.
#
# Usage: bench/bench_clip.sh [path/to/yanzhou-cli] [rounds]
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-3}
clips=10
source "$(dirname "$0")/bench_setup.sh"
bench_prepare python3
mkdir -p "$work/in"

echo "generating $clips clips of 2 s (320x240, H.264 + AAC, a key frame every 10 frames) ..."
for i in $(seq -w 1 $clips); do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=2 \
        -f lavfi -i sine=frequency=440:duration=2 -pix_fmt yuv420p -g 10 "$work/in/clip$i.mp4"
done
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=64x32 -frames:v 1 "$work/logo.png"

edits=(--sharpen --hflip --fade-in --watermark "$work/logo.png,10,10" --blur-border 80%)

# The loop runs yanzhou-cli's own lines, written into a folder of its own.
"$cli" clip --dry-run "${edits[@]}" --into "$work/out_loop" "$work/in" >"$work/lines.txt" 2>/dev/null
lines=$(wc -l <"$work/lines.txt")
[[ $lines -eq $((clips * 7)) ]] || { echo "expected $((clips * 7)) lines from --dry-run, got $lines" >&2; exit 1; }
{
    echo "set -e"
    echo "mkdir -p \"$work/out_loop\" \"$work/run/v_tempx\""
    sed 's|$| </dev/null >/dev/null 2>\&1|' "$work/lines.txt"
    echo "rm -rf \"$work/run/v_tempx\""
} >"$work/loop.sh"

cli_walls=() loop_walls=() cli_own=() ratios=()
for r in $(seq 1 "$rounds"); do
    rm -rf "$work/out_cli" "$work/out_loop"
    if ((r % 2)); then
        read -r lw lo lc < <(measure bash "$work/loop.sh")
        read -r cw co cc < <(measure "$cli" clip "${edits[@]}" --into "$work/out_cli" "$work/in")
    else
        read -r cw co cc < <(measure "$cli" clip "${edits[@]}" --into "$work/out_cli" "$work/in")
        read -r lw lo lc < <(measure bash "$work/loop.sh")
    fi
    n=$(ls "$work/out_cli" | wc -l)
    [[ $n -eq $clips ]] || { echo "yanzhou-cli wrote $n of $clips files" >&2; exit 1; }
    ratio=$(awk -v c="$cw" -v l="$lw" 'BEGIN { printf "%.3f", c / l }')
    printf 'round %d: loop %6.3f s (ffmpeg CPU %5.2f s) | yanzhou-cli %6.3f s (ffmpeg CPU %5.2f s, own CPU %4.2f s) | ratio %s\n' \
        "$r" "$lw" "$lc" "$cw" "$cc" "$co" "$ratio"
    loop_walls+=("$lw") cli_walls+=("$cw") cli_own+=("$co") ratios+=("$ratio")
done

lm=$(printf '%s\n' "${loop_walls[@]}" | median)
cm=$(printf '%s\n' "${cli_walls[@]}" | median)
om=$(printf '%s\n' "${cli_own[@]}" | median)
ratio_median=$(printf '%s\n' "${ratios[@]}" | median)
echo
echo "$clips clips x 5 edits ($lines ffmpeg lines), $rounds rounds, medians:"
echo "  shell loop wall time:        $lm s"
echo "  yanzhou-cli wall time:       $cm s"
echo "  wall-time ratio cli / loop:  $ratio_median (median of the rounds' ratios; target <= 1.05)"
lmin=$(printf '%s\n' "${loop_walls[@]}" | sort -n | head -1)
cmin=$(printf '%s\n' "${cli_walls[@]}" | sort -n | head -1)
awk -v c="$cmin" -v l="$lmin" 'BEGIN { printf "  fastest rounds: loop %s s, yanzhou-cli %s s, ratio %.3f\n", l, c, c / l }'
echo "  yanzhou-cli own CPU time:    $om s (its checks' ffmpeg probes count as tool time)"
