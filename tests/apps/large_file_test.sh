#!/usr/bin/env bash
# A 300 MiB file between two zarvanes over TCP on the loopback: it goes in
# two segments (past 65535 blocks of 4096 bytes). The receiver is killed
# once inside the second segment; run again with crash recovery, the
# transfer verifies the first segment, resumes in the second and the file
# arrives identical. About a minute and a half: run by tests/e2e/long_run.sh,
# not in CI.
set -euo pipefail
zarvane=$(realpath "$1")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
size=$((300 * 1024 * 1024))
segment=$((65535 * 4096))
# Sparse, with patterned stretches in both segments, so a misplaced block shows.
truncate -s "$size" big.bin
for at in 0 1000 40000 65534 65535 65536 70000 76799; do
  printf 'block %08d of a large file\n%.0s' "$at" $(seq 100) | dd of=big.bin bs=4096 seek="$at" conv=notrunc status=none
done
mkdir -p b/in
for side in a b; do
  for setting in BlockSize=4096 CrashRecovery=1; do
    "$zarvane" --profile "$side/p" settings --set "$setting" >/dev/null
  done
done

port=$((20000 + RANDOM % 12000))
run() {   # run NAME: one transfer; the receiver in the background
  "$zarvane" --profile b/p receive --dir b/in --line "listen:127.0.0.1:$port" 2>"b-$1.log" &
  receiver=$!
  for _ in $(seq 300); do grep -q "listening on" "b-$1.log" && break; sleep 0.1; done
  "$zarvane" --profile a/p send "$work/big.bin" --line "tcp:127.0.0.1:$port" 2>"a-$1.log" &
  sender=$!
}
fail() { echo "FAIL: $*"; for f in a-*.log b-*.log; do echo "--- $f:"; tail -20 "$f"; done; exit 1; }

run first
# Killed (no cancel, no clean-up) once the copy reaches into the second segment.
for _ in $(seq 1200); do
  [ "$(stat -c %s b/in/big.bin 2>/dev/null || echo 0)" -gt $((segment + 4 * 1024 * 1024)) ] && break
  kill -0 "$sender" 2>/dev/null || break
  sleep 0.1
done
kept=$(stat -c %s b/in/big.bin 2>/dev/null || echo 0)
kill -KILL "$receiver" 2>/dev/null || true
wait "$receiver" 2>/dev/null || true
wait "$sender" 2>/dev/null || true
[ "$kept" -gt "$segment" ] && [ "$kept" -lt "$size" ] || fail "the first run was not stopped in its second segment ($kept bytes)"

port=$((port + 1))
run again
rc=0; wait "$sender" || rc=$?
wait "$receiver" || true
[ "$rc" -eq 0 ] || fail "the second run ended with $rc"
cmp -s big.bin b/in/big.bin || fail "the file arrived different"
echo "large file: killed at $kept bytes, resumed, arrived identical"
