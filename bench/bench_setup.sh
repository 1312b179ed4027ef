# The start every benchmark script shares; sourced after $cli is set.

# Builds the targets named after the build folder $1, with the benchmark drivers turned on in
# it (a new folder is configured with Ninja).
bench_build() {
    local build=$1
    shift
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" -DYANZHOU_BENCH=ON >/dev/null
    cmake --build "$build" --target "$@" -j 2 >/dev/null
}

# Checks that yanzhou-cli ($cli), ffmpeg and the further commands named are there, and makes
# the scratch folder $work (removed on exit) with a run directory whose bin/ffmpeg is the
# system's, for yanzhou-cli to run in.
bench_prepare() {
    [[ -x $cli ]] || { echo "yanzhou-cli not found at $cli (pass its path)" >&2; exit 2; }
    local needed
    for needed in ffmpeg "$@"; do
        command -v "$needed" >/dev/null || { echo "$needed is needed and not on the PATH" >&2; exit 2; }
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export YANZHOU_RUN_DIR=$work/run
    mkdir -p "$work/run/bin"
    ln -s "$(command -v ffmpeg)" "$work/run/bin/ffmpeg"
}

# A font with Chinese glyphs for the subtitle edit, in $font.
bench_font() {
    font=$(fc-match -f '%{file}' 'sans-serif:lang=zh-cn' 2>/dev/null || true)
    [[ -f $font ]] || { echo "no font found (fc-match)" >&2; exit 2; }
}

# Runs a command and prints: wall seconds, its own CPU seconds, its children's CPU seconds.
# The process is read in /proc while still a zombie, so its own time is kept apart.
measure() {
    python3 - "$@" <<'PY'
import os, subprocess, sys, time
t0 = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
wall = time.monotonic() - t0
with open(f"/proc/{p.pid}/stat") as f:
    fields = f.read().rsplit(")", 1)[1].split()
tick = os.sysconf("SC_CLK_TCK")
own = (int(fields[11]) + int(fields[12])) / tick
children = (int(fields[13]) + int(fields[14])) / tick
code = p.wait()
if code != 0:
    sys.exit(f"command failed with status {code}")
print(f"{wall:.3f} {own:.3f} {children:.3f}")
PY
}

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
