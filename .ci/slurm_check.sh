#!/usr/bin/env bash
# The README's cluster commands on a real SLURM scheduler.
#
# Starts a one-node SLURM on this machine (munged as user munge, slurmctld
# and slurmd as root, the node's CPUs and memory those of the machine; all
# in a folder of its own, on free ports, so a SLURM the machine may run is
# not touched), runs the command block of the README's "Scaling out" that
# submits through workflow/profiles/sbatch, and checks that
#   - every job fits the node, one job per structure, and the gathered
#     tables equal byte for byte those of the same block run locally (-j 2);
#   - a structure that Quelvar rejects is one failed job, reported with its
#     log, which holds Quelvar's message, while the other structures finish;
#   - a job cancelled with scancel, and one that asks for more CPUs than the
#     node has, are reported as failures at once;
#   - an interrupted snakemake cancels its jobs with scancel;
# then stops the daemons it started (also when a check fails).
#
# Needs root (for the daemons), slurm-wlm, munge, snakemake and a build of
# Quelvar with the Python module (for the trajectory workflow).
#
# Usage: .ci/slurm_check.sh [BUILD_DIR]     (default: build)
# With QUELVAR_KEEP_SLURM=1 the folder of the cluster and the runs is kept.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
shared_dir=$(cd "$source_dir/../shared" && pwd)
profile=$source_dir/workflow/profiles/sbatch/config.yaml

fail() {
  echo "slurm_check: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root: it starts munged, slurmctld and slurmd"
for command in munged slurmctld slurmd sbatch squeue scontrol scancel snakemake; do
  command -v "$command" >/dev/null || fail "$command is not installed (apt-get install slurm-wlm munge snakemake)"
done
[ -x "$build_dir/Quelvar" ] || fail "no $build_dir/Quelvar: build first"
[ -x "$build_dir/python/quelvar-traj" ] || fail "no $build_dir/python/quelvar-traj: build with the Python module"

# The README's block of cluster commands: the indented block that holds the
# lines submitting through the profile.
readme_block=$(/usr/bin/python3 - "$source_dir/README.md" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
blocks = re.findall(r"(?:^|\n\n)((?:    \S.*\n)+)", text)
found = [b for b in blocks if "--profile workflow/profiles/sbatch" in b]
if len(found) != 1:
    sys.exit(f"README.md: {len(found)} command blocks submit through workflow/profiles/sbatch, expected 1")
print("".join(line[4:] + "\n" for line in found[0].splitlines()), end="")
EOF
)
echo "== the README's cluster commands:"
printf '%s\n' "$readme_block" | sed 's/^/    /'
local_block=${readme_block//--profile workflow\/profiles\/sbatch/-j 2}

work=$(mktemp -d /tmp/quelvar-slurm.XXXXXX)
chmod 755 "$work"
export SLURM_CONF=$work/slurm/slurm.conf
# Snakemake polls its jobs every second instead of every ten.
export CI=true

started=()
stop_cluster() {
  local status=$?
  set +e
  if [ -f "$work/slurm/slurmctld.pid" ]; then  # no job outlives the cluster
    squeue -h -o %i 2>/dev/null | xargs -r scancel 2>/dev/null
    for _ in $(seq 100); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  for daemon in slurmd slurmctld munged; do
    local pidfile=$work/slurm/$daemon.pid
    [ "$daemon" = munged ] && pidfile=$work/munge/munged.pid
    [ -f "$pidfile" ] || continue
    local pid
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  done
  if [ "${QUELVAR_KEEP_SLURM:-}" = 1 ] || [ $status -ne 0 ]; then
    echo "slurm_check: the cluster's folder, with its logs: $work"
  else
    rm -rf "$work"
  fi
  exit $status
}
trap stop_cluster EXIT
trap 'exit 130' INT TERM

# munge: its socket in a folder others may enter, the key in one they may not.
mkdir -p "$work/munge" "$work/munge-private" "$work/slurm/state" "$work/slurm/spool"
chown munge:munge "$work/munge" "$work/munge-private"
chmod 755 "$work/munge"
chmod 700 "$work/munge-private"
head -c 1024 /dev/urandom > "$work/munge-private/munge.key"
chown munge:munge "$work/munge-private/munge.key"
chmod 400 "$work/munge-private/munge.key"
runuser -u munge -- munged --socket="$work/munge/munge.socket" --key-file="$work/munge-private/munge.key" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge-private/munged.log" \
  --seed-file="$work/munge-private/munged.seed"

read -r controller_port node_port < <(/usr/bin/python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("", 0))
print(*(s.getsockname()[1] for s in sockets))')
node=$(slurmd -C | head -n 1)  # NodeName=... CPUs=... RealMemory=..., as slurmd finds the machine
node_cpus=$(sed -n 's/.* CPUs=\([0-9]*\).*/\1/p' <<<"$node")
node_memory=$(sed -n 's/.* RealMemory=\([0-9]*\).*/\1/p' <<<"$node")
cat > "$SLURM_CONF" <<EOF
ClusterName=quelvar
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
KillWait=5
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
$node NodeAddr=127.0.0.1
PartitionName=short Nodes=ALL Default=NO MaxTime=60 State=UP
EOF
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do
  [ "$(sinfo -h -p short -o %T 2>/dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -p short -o %T)" = idle ] || fail "the node did not come up: $(sinfo 2>&1)"
echo "== one-node SLURM: $node"

# The profile's job size must fit the node.
profile_cores=$(sed -n 's/^cores: *\([0-9]*\).*/\1/p' "$profile")
profile_memory=$(sed -n 's/^ *- *mem_mb=\([0-9]*\).*/\1/p' "$profile" | head -n 1)
[ "$profile_cores" -le "$node_cpus" ] && [ "$profile_memory" -le "$node_memory" ] ||
  fail "the profile asks for $profile_cores CPUs and $profile_memory MB, the node has $node_cpus and $node_memory"

# A folder that stands for the project's top folder: the workflow, the
# build and the shared data where the README's commands expect them, and the
# structures in pdbs/.
make_tree() {
  local folder=$work/$1
  shift
  mkdir -p "$folder/main/pdbs"
  ln -s "$source_dir/workflow" "$folder/main/workflow"
  ln -s "$build_dir" "$folder/main/build"
  ln -s "$shared_dir" "$folder/shared"
  for file in "$@"; do
    case $file in
      *.gz) gzip -c "$shared_dir/data/${file%.gz}" > "$folder/main/pdbs/$(basename "$file")" ;;
      /*) cp "$file" "$folder/main/pdbs/" ;;
      *) ln -s "$shared_dir/data/$file" "$folder/main/pdbs/$file" ;;
    esac
  done
  echo "$folder/main"
}

# Runs a block of commands in a folder; its output goes to the folder's log.
run_block() {
  local folder=$1 block=$2
  (cd "$folder" && bash -e -c "$block") >"$folder/run.log" 2>&1
}

structures=(ubq.pdb il2.pdb.gz 1d3z.pdb refined_1SDB.pdb)
cluster=$(make_tree cluster "${structures[@]}")
local=$(make_tree local "${structures[@]}")

echo "== the commands on the cluster"
start=$(date +%s%N)
run_block "$cluster" "$readme_block" || { tail -n 60 "$cluster/run.log"; fail "the README's cluster commands failed"; }
cluster_ms=$((($(date +%s%N) - start) / 1000000))
jobs_table=$(squeue -h -t all -o '%i %j %C %m %T')
echo "== the same commands run locally"
start=$(date +%s%N)
run_block "$local" "$local_block" || { tail -n 60 "$local/run.log"; fail "the local run failed"; }
local_ms=$((($(date +%s%N) - start) / 1000000))

tables=(results/residues.tsv results/ensembles.tsv)
for entry in ubq_md 1d3z; do
  tables+=("traj-results/$entry/frames.tsv" "traj-results/$entry/summary.tsv" "traj-results/$entry/moments.tsv")
done
for table in "${tables[@]}"; do
  cmp "$local/$table" "$cluster/$table" || fail "$table of the cluster differs from the local one"
done
echo "gathered tables equal byte for byte: ${tables[*]}"
groups=$(grep -c "^Submitted group job" "$cluster/run.log")
[ "$groups" -eq ${#structures[@]} ] || fail "$groups jobs for ${#structures[@]} structures"
echo "jobs (id, name, CPUs, memory, state):"
sed 's/^/    /' <<<"$jobs_table"
while read -r _ _ cpus memory state; do
  [ "$state" = COMPLETED ] || fail "a job ended $state"
  [ "$cpus" -le "$node_cpus" ] || fail "a job asked for $cpus CPUs"
done <<<"$jobs_table"
grep -q " ${profile_cores} ${profile_memory}M COMPLETED" <<<"$jobs_table" ||
  fail "no job of the ensemble used the profile's $profile_cores CPUs and ${profile_memory}M"
printf 'time of the test workload: %d.%01d s on the one-node cluster, %d.%01d s locally\n' \
  $((cluster_ms / 1000)) $((cluster_ms % 1000 / 100)) $((local_ms / 1000)) $((local_ms % 1000 / 100))

# The settings of the block (its export lines) and its line of the
# structures workflow, run below with other structures or settings.
settings=$(grep '^export ' <<<"$readme_block" || true)
structures_line=$(grep -m 1 'snakemake -s workflow/Snakefile --profile' <<<"$readme_block")

echo "== a structure that Quelvar rejects"
printf 'HETATM    1  O   HOH     1       0.000   0.000   0.000\n' > "$work/bad.pdb"
rejected=$(make_tree rejected ubq.pdb il2.pdb.gz "$work/bad.pdb")
if run_block "$rejected" "$settings"$'\n'"$structures_line"; then fail "the workflow succeeded with a rejected structure"; fi
failures=$(grep -E "^SLURM job [0-9]+ .*: (FAILED|CANCELLED|TIMEOUT)" "$rejected/run.log" || true)
[ "$(grep -c . <<<"$failures")" -eq 1 ] || fail "expected one failed job, found: $failures"
echo "$failures"
log=${failures##*its log: }
grep -F "ERROR> pdbs/bad.pdb: " "$log" || fail "Quelvar's message is not in $log"
for name in ubq il2; do
  [ -s "$rejected/results/residues/$name.tsv" ] || fail "$name did not finish beside the rejected structure"
done
[ ! -e "$rejected/results/residues.tsv" ] || fail "residues.tsv was written without the rejected structure"
echo "the other structures finished; residues.tsv is not written"

# A Quelvar that takes its time, to catch its job running.
slow=$work/slow-quelvar
printf '#!/bin/sh\nsleep 300\nexec %q "$@"\n' "$build_dir/Quelvar" > "$slow"
chmod 755 "$slow"
slow_line="$structures_line quelvar=$slow"
running_job() {
  for _ in $(seq 150); do
    job=$(squeue -h -t RUNNING -o %i | head -n 1)
    [ -n "$job" ] && return 0
    sleep 0.2
  done
  fail "no job started running"
}

echo "== a job cancelled with scancel"
cancelled=$(make_tree cancelled ubq.pdb)
run_block "$cancelled" "$settings"$'\n'"$slow_line" &
runner=$!
running_job
scancel "$job"
if wait $runner; then fail "the workflow succeeded with a cancelled job"; fi
grep -E "^SLURM job $job .*: CANCELLED" "$cancelled/run.log" || fail "the cancelled job was not reported"

echo "== a job that asks for more CPUs than the node has"
too_big=$(make_tree too-big ubq.pdb)
larger="--profile workflow/profiles/sbatch --cores $((node_cpus + 1))"
if run_block "$too_big" "$settings"$'\n'"${structures_line/--profile workflow\/profiles\/sbatch/$larger} threads=$((node_cpus + 1))"; then
  fail "a job larger than the node succeeded"
fi
grep -E "^SLURM job [0-9]+ .* cannot start: pending with reason" "$too_big/run.log" || fail "the job that cannot start was not reported"

echo "== an interrupted snakemake cancels its jobs"
interrupted=$(make_tree interrupted ubq.pdb)
# SIGINT as a terminal sends it (a script started in the background has it
# ignored, and so would snakemake).
(cd "$interrupted" && exec env --default-signal=INT bash -c "$settings"$'\n'"exec $slow_line") \
  >"$interrupted/run.log" 2>&1 &
runner=$!
running_job
kill -INT $runner
if wait $runner; then fail "the interrupted workflow succeeded"; fi
for _ in $(seq 300); do  # until its processes have ended
  state=$(scontrol -o show job "$job" | sed -n 's/.* JobState=\([A-Z_]*\) .*/\1/p')
  [ "$state" = CANCELLED ] && break
  sleep 0.2
done
[ "$state" = CANCELLED ] || fail "job $job is $state after the interrupt"
echo "job $job: $state"

echo "slurm_check: all checks passed"
