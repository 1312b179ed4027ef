#!/usr/bin/env bash
# Converts generated clips (H.264 + AAC, the ordinary case) with yanzhou-cli and with a plain
# shell loop that runs the same remux line for each clip, and reports the wall-time ratio and
# the CPU time yanzhou-cli itself spends (its tools not counted). Two sets in one run: 30
# two-second clips, then 300 one-second clips, where a run's fixed costs weigh most. Rounds
# alternate between the two so that caches and clock changes hit both.
#
# Usage: bench/bench_convert.sh [path/to/yanzhou-cli] [rounds]
# BENCH_SETS="30:2 300:1" chooses the sets (clips:seconds).
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-5}
sets=${BENCH_SETS:-30:2 300:1}
format=mkv
# A copy into Matroska makes up the timestamps a source lacks, as the program's line does.
genpts=""
[ "$format" = mkv ] && genpts="-fflags +genpts "
source "$(dirname "$0")/bench_setup.sh"
bench_prepare python3
mkdir -p "$work/in"
tool=$work/run/bin/ffmpeg

bench_set() {
    local clips=$1 seconds=$2 target=$3
    echo "generating $clips clips of $seconds s (320x240, H.264 + AAC) ..."
    rm -rf "$work/in" && mkdir -p "$work/in"
    # One clip made, the others copies of it: the set is ready in seconds even for 300 clips.
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=$seconds \
        -f lavfi -i sine=frequency=440:duration=$seconds -pix_fmt yuv420p "$work/one.mp4"
    for i in $(seq -w 1 $clips); do
        cp "$work/one.mp4" "$work/in/clip$i.mp4"
    done

    # The loop's lines must be the very lines yanzhou-cli runs: compare with its --dry-run.
    loop_lines() {
        local out=$1
        for f in "$work"/in/*.mp4; do
            local name=${f##*/}
            echo "$tool -threads 0 $genpts-i \"$f\" -c copy -y -bsf:a aac_adtstoasc \"$out/${name%.mp4}.$format\""
        done
    }
    diff <(loop_lines "$work/out_cli") \
        <("$cli" convert --dry-run --format $format --into "$work/out_cli" "$work/in" 2>/dev/null) >/dev/null ||
        { echo "the loop's lines differ from yanzhou-cli's" >&2; exit 1; }

    cat >"$work/loop.sh" <<LOOP
    set -e
    mkdir -p "$work/out_loop"
    for f in "$work"/in/*.mp4; do
        name=\${f##*/}
        "$tool" -threads 0 $genpts-i "\$f" -c copy -y -bsf:a aac_adtstoasc "$work/out_loop/\${name%.mp4}.$format" </dev/null >/dev/null 2>&1
    done
LOOP

    cli_walls=() loop_walls=() cli_own=() ratios=()
    for r in $(seq 1 "$rounds"); do
        rm -rf "$work/out_cli" "$work/out_loop"
        # Alternate which goes first, so neither always meets a warmer or a busier machine.
        if ((r % 2)); then
            read -r lw lo lc < <(measure bash "$work/loop.sh")
            read -r cw co cc < <(measure "$cli" convert --format $format --into "$work/out_cli" "$work/in")
        else
            read -r cw co cc < <(measure "$cli" convert --format $format --into "$work/out_cli" "$work/in")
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
    echo "$clips clips of $seconds s, $rounds rounds, medians:"
    echo "  shell loop wall time:        $lm s"
    echo "  yanzhou-cli wall time:       $cm s"
    # The ratio of each round pairs two runs made one after the other, under the same load.
    echo "  wall-time ratio cli / loop:  $ratio_median (median of the rounds' ratios; target <= $target)"
    lmin=$(printf '%s\n' "${loop_walls[@]}" | sort -n | head -1)
    cmin=$(printf '%s\n' "${cli_walls[@]}" | sort -n | head -1)
    awk -v c="$cmin" -v l="$lmin" 'BEGIN { printf "  fastest rounds: loop %s s, yanzhou-cli %s s, ratio %.3f\n", l, c, c / l }'
    echo "  yanzhou-cli own CPU time:    $om s for $clips clips (target: near zero)"
}

for set in $sets; do
    clips=${set%%:*} seconds=${set##*:}
    # The ordinary case is a pure copy: near the loop for long clips, a little above for many short ones.
    if ((seconds >= 2)); then target=1.05; else target=1.3; fi
    bench_set "$clips" "$seconds" "$target"
    echo
done
