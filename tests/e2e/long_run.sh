#!/usr/bin/env bash
# The long end-to-end set, run by hand and never in CI: every row of the
# fault matrix and both crash drills with more seeds, bigger files and real
# line rates (19200 to 115200 bps), and a 300 MiB file over TCP. Takes the
# better part of an hour.
#
#   long_run.sh BUILD_DIR [FAULT_SEEDS [DRILL_SEEDS [JOBS]]]
#
# Rows run JOBS at a time (default 3: most of a run is waiting on the line).
# Each script's whole output is kept in a log directory; the tables are
# printed at the end. Exit status 0 when every row passed.
set -uo pipefail
build=${1:?usage: long_run.sh BUILD_DIR [FAULT_SEEDS [DRILL_SEEDS [JOBS]]]}
fault_seeds=${2:-8}
drill_seeds=${3:-6}
jobs=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
programs=("$build/apps/zarvane/zarvane" "$build/tools/zvlinesim/zvlinesim")
logs=$(mktemp -d "${TMPDIR:-/tmp}/zarvane-e2e-long-XXXXXX")

rows=()
for kind in ber-1e-6 ber-1e-5 ber-1e-4 loss noise drop; do
  rows+=("faults-$kind|$here/fault_matrix_test.sh ${programs[*]} $kind $fault_seeds 1 --long")
done
for victim in sender receiver; do
  rows+=("crash-$victim|$here/crash_drill_test.sh ${programs[*]} $victim $drill_seeds 1 --long")
done
# A 300 MiB file in two segments over TCP, killed in its second and resumed.
rows+=("large-file|$here/../apps/large_file_test.sh ${programs[0]}")

failed=0
running=0
for row in "${rows[@]}"; do
  name=${row%%|*}
  # Word splitting of the command is wanted: the paths hold no blanks.
  # shellcheck disable=SC2086
  (bash ${row#*|} > "$logs/$name.log" 2>&1; echo $? > "$logs/$name.status") &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

echo "Fault matrix ($fault_seeds runs a kind):"
grep -h -m 1 '^kind ' "$logs"/faults-*.log | head -n 1
for kind in ber-1e-6 ber-1e-5 ber-1e-4 loss noise drop; do
  grep -h "^$kind " "$logs/faults-$kind.log" || echo "$kind: no table (see $logs/faults-$kind.log)"
done
echo
echo "Crash drills ($drill_seeds a side):"
grep -h -m 1 '^killed ' "$logs"/crash-*.log | head -n 1
grep -h -E '^(sender|receiver) ' "$logs"/crash-sender.log "$logs"/crash-receiver.log
echo
for status in "$logs"/*.status; do
  if [ "$(cat "$status")" != 0 ]; then
    failed=1
    echo "FAILED: $(basename "$status" .status):"
    grep -h 'FAIL' "${status%.status}.log"
  fi
done
echo "logs: $logs"
exit "$failed"
