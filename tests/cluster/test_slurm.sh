#!/usr/bin/env bash
# A real single-node Slurm cluster on this machine runs yanzhou-cli as a four-task array job
# over one shared folder: the tasks together make every output once; a task killed mid-run
# and resubmitted alone makes only what it had not made yet.
#
# Usage: test_slurm.sh <yanzhou-cli> [ffmpeg]
# Needs root (the daemons run as root) and slurmctld, slurmd, munged, sbatch; exits 77
# (skipped) without them. Every daemon it starts is stopped by its PID, also when it fails.
set -euo pipefail

cli=$(readlink -f "$1")
ffmpeg=$(command -v "${2:-ffmpeg}")
clips=40
tasks=4

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the daemons need root"
for program in slurmctld slurmd munged sbatch squeue scancel python3; do
  command -v "$program" >/dev/null || [ -x "/usr/sbin/$program" ] || skip "$program is not installed"
done
export PATH="$PATH:/usr/sbin:/sbin"

top=$(mktemp -d /tmp/yanzhou-slurm.XXXXXX)
chmod 755 "$top"
shared="$top/shared"
daemons=()

log() { echo "[$(date +%T)] $*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

cleanup() {
  local status=$?
  trap - EXIT
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    scancel --full --signal=KILL --quiet "--name=yz-convert" 2>/dev/null || true
    scancel --quiet "--name=yz-convert" 2>/dev/null || true
    # The jobs end before their daemon goes, so no job step is left behind.
    for _ in $(seq 1 30); do
      [ -z "$(squeue --noheader --name=yz-convert 2>/dev/null)" ] && break
      sleep 1
    done
  fi
  # Stop the daemons in the reverse order of their start, each by its own PID.
  local i
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    kill -TERM "${daemons[i]}" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "${daemons[i]}" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL "${daemons[i]}" 2>/dev/null || true
    wait "${daemons[i]}" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for f in "$top"/slurm/*.log "$shared"/logs/*; do
      [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
    done
  fi
  rm -rf "$top"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Free ports for this run's controller and node daemon.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# --- munge: a key of its own and a socket in the temporary folder
mkdir -p "$top/munge" "$top/slurm/state" "$top/slurm/spool"
chmod 700 "$top/munge"
dd if=/dev/urandom of="$top/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$top/munge/munge.key"
socket="$top/munge/munge.socket"
munged --foreground --force --key-file="$top/munge/munge.key" --socket="$socket" \
  --pid-file="$top/munge/munged.pid" --log-file="$top/munge/munged.log" \
  --seed-file="$top/munge/munged.seed" >"$top/slurm/munged.log" 2>&1 &
daemons+=($!)
for _ in $(seq 1 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "munged did not start"

# --- Slurm: one node with two CPUs, processes tracked by their parents, no task plugin
node=$(hostname -s)
export SLURM_CONF="$top/slurm/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=yanzhoutest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$top/slurm/state
SlurmdSpoolDir=$top/slurm/spool
SlurmctldPidFile=$top/slurm/slurmctld.pid
SlurmdPidFile=$top/slurm/slurmd.pid
SlurmctldLogFile=$top/slurm/slurmctld.log
SlurmdLogFile=$top/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
KillWait=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=batch Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -i -f "$SLURM_CONF" >>"$top/slurm/slurmctld.log" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >>"$top/slurm/slurmd.log" 2>&1 &
daemons+=($!)
for _ in $(seq 1 100); do
  sinfo --noheader --states=idle 2>/dev/null | grep -q idle && break
  sleep 0.2
done
sinfo --noheader --states=idle | grep -q idle || fail "the node did not come up"
log "Slurm is up: $(sinfo --noheader)"

# --- the shared folder: tiny clips, the run directory, and the task script
mkdir -p "$shared/src" "$shared/logs" "$shared/run/bin"
"$ffmpeg" -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i sine=duration=1 \
  -c:v libx264 -c:a aac -shortest "$shared/clip.mp4"
for i in $(seq -w 0 $((clips - 1))); do cp "$shared/clip.mp4" "$shared/src/clip$i.mp4"; done
rm "$shared/clip.mp4"
# The tool the tasks run: ffmpeg itself, a second slower per run while a task's flag file
# exists, so that a task can be caught in the middle of its share.
cat >"$shared/run/bin/ffmpeg" <<TOOL
#!/bin/sh
if [ -e "$shared/slow.\$SLURM_ARRAY_TASK_ID" ]; then sleep 1; fi
exec "$ffmpeg" "\$@"
TOOL
chmod 755 "$shared/run/bin/ffmpeg"

cat >"$shared/convert.sh" <<TASK
#!/bin/sh
# One array task: its share of the clips, passing by what is made already.
export YANZHOU_RUN_DIR="$shared/run"
exec "$cli" convert --shard auto --shard-count $tasks --skip-done --json --into "\$1" "$shared/src" \\
  >"$shared/logs/\$(basename "\$1")-\$SLURM_ARRAY_TASK_ID-\$SLURM_ARRAY_JOB_ID.json"
TASK
chmod 755 "$shared/convert.sh"

submit() { sbatch --parsable --job-name=yz-convert --cpus-per-task=1 --chdir="$shared" \
  --output="$shared/logs/slurm-%A_%a.out" "$@"; }

# "STATUS<TAB>OUTPUT" of every item the given JSON logs report.
items() {
  python3 -c '
import json, sys
for path in sys.argv[1:]:
    for line in open(path, encoding="utf-8"):
        record = json.loads(line)
        if not record.get("summary"):
            print(record["status"] + "\t" + (record["output"] or "-"))
' "$@"
}
outputs_with() { awk -F'\t' -v s="$1" '$1 == s { print $2 }' | sort; }
# The outputs in a folder (hidden unfinished files left out), as full paths.
listed() { find "$1" -maxdepth 1 -type f ! -name '.*' | sort; }
expected() { for i in $(seq -w 0 $((clips - 1))); do echo "$1/clip$i.mp4"; done; }
# Every output reads back and decodes without an error.
decodes() {
  local f
  for f in $(listed "$1"); do
    [ -z "$("$ffmpeg" -v error -i "$f" -f null - 2>&1)" ] || fail "$f does not decode"
  done
}
wait_for_job() {
  for _ in $(seq 1 300); do
    [ -z "$(squeue --noheader --jobs="$1" 2>/dev/null)" ] && return 0
    sleep 1
  done
  fail "job $1 did not end"
}

# --- 1. four tasks make the forty outputs once
out1="$shared/out1"
start=$(date +%s)
job=$(submit --wait --array=0-$((tasks - 1)) "$shared/convert.sh" "$out1") || fail "array job $job failed"
log "array job $job: $tasks tasks in $(($(date +%s) - start)) s"
logs=("$shared"/logs/out1-*-"$job".json)
[ "${#logs[@]}" -eq "$tasks" ] || fail "expected $tasks task logs, found ${#logs[@]}"
[ "$(items "${logs[@]}" | wc -l)" -eq "$clips" ] || fail "the tasks reported $(items "${logs[@]}" | wc -l) items"
diff <(items "${logs[@]}" | outputs_with 任务完成) <(expected "$out1") || fail "not every output made once"
diff <(listed "$out1") <(expected "$out1") || fail "the output folder holds other files"
decodes "$out1"
log "every output made once and decodes"

# --- 2. a task killed mid-run and resubmitted alone makes only what is missing
out2="$shared/out2"
touch "$shared/slow.1"
job=$(submit --array=0-$((tasks - 1)) "$shared/convert.sh" "$out2")
slow_log="$shared/logs/out2-1-$job.json"
for _ in $(seq 1 300); do
  [ -f "$slow_log" ] && [ "$(wc -l <"$slow_log")" -ge 3 ] && break
  sleep 0.5
done
[ "$(wc -l <"$slow_log")" -ge 3 ] || fail "task 1 made nothing"
scancel --full --signal=KILL "${job}_1"
wait_for_job "$job"
rm "$shared/slow.1"
listed "$out2" >"$top/before"
made_before=$(wc -l <"$top/before")
log "task 1 killed; $made_before of $clips outputs stand"
[ "$made_before" -lt "$clips" ] || fail "task 1 finished before it was killed"

rerun=$(submit --wait --array=1 "$shared/convert.sh" "$out2") || fail "the resubmitted task failed"
rerun_log="$shared/logs/out2-1-$rerun.json"
items "$rerun_log" >"$top/rerun"
[ "$(wc -l <"$top/rerun")" -eq $((clips / tasks)) ] || fail "the resubmitted task saw $(wc -l <"$top/rerun") items"
diff <(outputs_with 任务完成 <"$top/rerun") <(comm -13 "$top/before" <(expected "$out2")) ||
  fail "the resubmitted task made other items than the missing ones"
[ -z "$(awk -F'\t' '$1 != "任务完成" && $1 != "已完成，跳过"' "$top/rerun")" ] || fail "an item failed"
skipped=$(outputs_with 已完成，跳过 <"$top/rerun" | wc -l)
diff <(listed "$out2") <(expected "$out2") || fail "the output folder holds other files"
decodes "$out2"
log "resubmitted task: $((clips / tasks - skipped)) made, $skipped passed by; all $clips outputs decode"
echo "PASS"
