#!/usr/bin/env bash
# Joins 3 first parts with 4 second parts (two-second clips, 12 new videos) with yanzhou-cli
# merge and with a shell script that runs the classic scheme: every second part re-encoded
# again for every pair (n + n*m encodes), each pair joined and re-packaged. Reports both wall
# times, their ratio, the number of encodes each made, and the peak disk use of the work
# folders. Rounds alternate between the two so that caches and clock changes hit both.
#
# Usage: bench/bench_merge.sh [path/to/yanzhou-cli] [rounds]   (BENCH_SIZE=WxH sets the clips' size)
set -euo pipefail

cli=${1:-${YANZHOU_CLI:-$(dirname "$0")/../build/yanzhou-cli}}
rounds=${2:-3}
firsts=3
seconds=4
size=${BENCH_SIZE:-1920x1080}
source "$(dirname "$0")/bench_setup.sh" # median
[[ -x $cli ]] || { echo "yanzhou-cli not found at $cli (pass its path)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not on the PATH" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed to read CPU times" >&2; exit 2; }
command -v bc >/dev/null || { echo "bc is needed for the arithmetic" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export YANZHOU_RUN_DIR=$work/run
mkdir -p "$work/run/bin" "$work/in" "$work/loop"
# Both sides run the tool through the same wrapper, which counts the encodes.
cat >"$work/run/bin/ffmpeg" <<TOOL
#!/bin/sh
case "\$*" in *"-vcodec h264"*) echo x >>"\$ENCODE_LOG" ;; esac
exec "$(command -v ffmpeg)" "\$@"
TOOL
chmod +x "$work/run/bin/ffmpeg"
tool=$work/run/bin/ffmpeg

echo "generating $firsts + $seconds clips of 2 s (${size}, H.264 + AAC) ..."
first_args=() second_args=()
for i in $(seq 1 $firsts); do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=${size}:rate=25:duration=2 \
        -f lavfi -i sine=frequency=440:duration=2 -pix_fmt yuv420p "$work/in/a$i.mp4"
    first_args+=("$work/in/a$i.mp4")
done
for j in $(seq 1 $seconds); do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=${size}:rate=30:duration=2 \
        -f lavfi -i sine=frequency=660:duration=2 -pix_fmt yuv420p "$work/in/b$j.mp4"
    second_args+=("$work/in/b$j.mp4")
done

# The classic scheme, line for line (all parts have one size, so nothing is scaled).
cat >"$work/scheme.sh" <<SCHEME
set -e
t1="$work/loop/v_temp1/" t2="$work/loop/v_temp2/" out="$work/out_loop"
mkdir -p "\$t1" "\$out"
for i in \$(seq 1 $firsts); do
    "$tool" -i "$work/in/a\$i.mp4" -vcodec h264 -y "\${t1}\$i.mkv" </dev/null >/dev/null 2>&1
    for j in \$(seq 1 $seconds); do
        mkdir -p "\$t2"
        "$tool" -i "$work/in/b\$j.mp4" -vcodec h264 -y "\${t2}\$j.mkv" </dev/null >/dev/null 2>&1
        printf "file '%s'\r\nfile '%s'" "\${t1}\$i.mkv" "\${t2}\$j.mkv" >"\${t2}list.txt"
        "$tool" -f concat -safe 0 -i "\${t2}list.txt" -c copy "\${t2}b\$j.mkv" </dev/null >/dev/null 2>&1
        "$tool" -i "\${t2}b\$j.mkv" </dev/null >/dev/null 2>&1 || true
        "$tool" -i "\${t2}b\$j.mkv" -vcodec copy -y "\$out/\${i}_\${j}_b\$j.mp4" </dev/null >/dev/null 2>&1
        rm -rf "\$t2"
    done
done
rm -rf "\$t1"
SCHEME

# Runs a command while sampling the size of the work folders v_temp1 and v_temp2 under a
# folder; prints wall seconds, CPU seconds (the command and every tool it ran) and peak bytes.
measure() {
    local watch=$1; shift
    local peakfile=$work/peak
    echo 0 >"$peakfile"
    (
        peak=0
        while :; do
            bytes=$(du -sbc "$watch/v_temp1" "$watch/v_temp2" 2>/dev/null | tail -n 1 | cut -f1 || true)
            if [[ -n $bytes && $bytes -gt $peak ]]; then
                peak=$bytes
                echo "$peak" >"$peakfile"
            fi
            sleep 0.05
        done
    ) &
    local sampler=$!
    local times
    times=$(python3 - "$@" <<'PY'
import resource, subprocess, sys, time
t0 = time.monotonic()
code = subprocess.call(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.monotonic() - t0
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if code != 0:
    sys.exit(f"command failed with status {code}")
print(f"{wall:.3f} {usage.ru_utime + usage.ru_stime:.3f}")
PY
    ) || { kill $sampler || true; echo "command failed: $*" >&2; exit 1; }
    kill $sampler 2>/dev/null || true
    wait $sampler 2>/dev/null || true
    echo "$times $(cat "$peakfile")"
}

run_cli() {
    measure "$work/run" "$cli" merge --into "$work/out_cli" --first "${first_args[@]}" --second "${second_args[@]}"
}
run_scheme() {
    measure "$work/loop" bash "$work/scheme.sh"
}

cli_walls=() loop_walls=() ratios=() cli_cpus=() loop_cpus=()
cli_peak=0 loop_peak=0 cli_encodes=0 loop_encodes=0
for r in $(seq 1 "$rounds"); do
    rm -rf "$work/out_cli" "$work/out_loop"
    for side in $( ((r % 2)) && echo "cli loop" || echo "loop cli"); do
        export ENCODE_LOG=$work/encodes.$side
        : >"$ENCODE_LOG"
        if [[ $side == cli ]]; then
            read -r wall cpu peak < <(run_cli)
            cli_walls+=("$wall") cli_cpus+=("$cpu") cli_wall=$wall cli_peak=$peak
            cli_encodes=$(wc -l <"$ENCODE_LOG")
        else
            read -r wall cpu peak < <(run_scheme)
            loop_walls+=("$wall") loop_cpus+=("$cpu") loop_wall=$wall loop_peak=$peak
            loop_encodes=$(wc -l <"$ENCODE_LOG")
        fi
    done
    ratios+=("$(echo "$cli_wall / $loop_wall" | bc -l)")
    made=$(ls "$work/out_cli" | wc -l)
    [[ $made -eq $((firsts * seconds)) ]] || { echo "yanzhou-cli made $made videos" >&2; exit 1; }
    printf "round %d: yanzhou-cli %.2f s, scheme script %.2f s, ratio %.3f\n" "$r" "$cli_wall" "$loop_wall" \
        "${ratios[-1]}"
done

cli_med=$(printf '%s\n' "${cli_walls[@]}" | median)
loop_med=$(printf '%s\n' "${loop_walls[@]}" | median)
ratio_med=$(printf '%s\n' "${ratios[@]}" | median)
echo
echo "$firsts first x $seconds second parts, two-second clips, $rounds rounds (medians):"
cli_cpu=$(printf '%s\n' "${cli_cpus[@]}" | median)
loop_cpu=$(printf '%s\n' "${loop_cpus[@]}" | median)
printf "  yanzhou-cli merge   %6.2f s wall  %6.2f s CPU  %2d encodes  peak work folders %6.0f KiB\n" "$cli_med" \
    "$cli_cpu" "$cli_encodes" "$(echo "$cli_peak / 1024" | bc -l)"
printf "  classic scheme      %6.2f s wall  %6.2f s CPU  %2d encodes  peak work folders %6.0f KiB\n" "$loop_med" \
    "$loop_cpu" "$loop_encodes" "$(echo "$loop_peak / 1024" | bc -l)"
printf "  CPU-time ratio (yanzhou-cli / scheme): %.3f\n" "$(echo "$cli_cpu / $loop_cpu" | bc -l)"
printf "  wall-time ratio (yanzhou-cli / scheme): %.3f (median of per-round ratios)\n" "$ratio_med"
