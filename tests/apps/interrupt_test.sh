#!/usr/bin/env bash
# A signal while a file is on its way ends zarvane the way Cancel does:
# Ctrl-C (SIGINT), a service manager or `timeout` (SIGTERM), a closed
# terminal or a dropped session (SIGHUP). The signalled side runs the cancel
# sequence and ends as cancelled, the other side non-zero too, both within
# half a minute, and the partial file is removed, or kept with KeepAborted.
set -euo pipefail
zarvane=$(realpath "$1")
zvlinesim=$(realpath "$2")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
# Large enough to be still on its way when the signal comes, below the
# 65535 blocks a file may have at 1024-byte blocks. The two sides talk
# through the line simulator at 4 Mbit/s: on loopback TCP alone the whole
# file can be across before the first progress line is read.
size=60000000
truncate -s "$size" big.bin

# signal, the side it reaches, KeepAborted on the receiving side
cases=(
  "INT sender 0"
  "INT receiver 1"
  "TERM receiver 0"
  "TERM receiver 1"
  "HUP receiver 0"
  "HUP receiver 1"
)

# One case in its own directory; prints its failures, returns non-zero on any.
run_case() {
  local signal=$1 side=$2 keep=$3 port=$4
  local dir="$work/$signal-$side-$keep"
  mkdir -p "$dir/a" "$dir/b/in"
  cd "$dir"
  "$zarvane" --profile b/p settings --set "KeepAborted=$keep" >/dev/null
  "$zarvane" --profile b/p receive --dir b/in --line "listen:127.0.0.1:$port" 2>b.log &
  local receiver=$! sender
  # Until the receiver listens (it says so once its socket is open); slow
  # to start under a loaded machine or the sanitizers, so patient.
  for _ in $(seq 300); do grep -q "listening on" b.log && break; sleep 0.1; done
  "$zvlinesim" --quiet --rate 4000000 --pty-paths sim.paths --a listen:127.0.0.1:0 \
    --b "tcp:127.0.0.1:$port" 2>sim.log &
  for _ in $(seq 300); do [ -s sim.paths ] && break; sleep 0.1; done
  local line
  line=$(sed -n 's/^a=//p' sim.paths)
  "$zarvane" --profile a/p send "$work/big.bin" --line "tcp:$line" 2>a.log &
  sender=$!
  local target=$sender log=a.log progress="^Bytes Sent"
  [ "$side" = receiver ] && { target=$receiver; log=b.log; progress="^Bytes received"; }
  # Data flows, so the receiver holds a partial file: now the signal.
  for _ in $(seq 300); do grep -q "$progress" "$log" && break; sleep 0.1; done
  local failures=0
  fail() { echo "FAIL ($signal to the $side, KeepAborted=$keep): $*"; failures=$((failures + 1)); }
  kill -"$signal" "$target" 2>/dev/null || fail "the $side ended before the signal"
  local start=$SECONDS rc_sender=0 rc_receiver=0
  wait "$sender" || rc_sender=$?
  wait "$receiver" || rc_receiver=$?
  (( SECONDS - start <= 30 )) || fail "the transfer took $((SECONDS - start)) s to end after the signal"
  local rc_target=$rc_sender rc_other=$rc_receiver
  [ "$side" = receiver ] && { rc_target=$rc_receiver; rc_other=$rc_sender; }
  # Ended through the module's own end, not killed by the signal (128 + N).
  (( rc_target > 0 && rc_target < 128 )) || fail "the $side ended with $rc_target"
  grep -q "^zarvane: .*(exit code $rc_target)\$" "$log" || fail "the $side gave no result line for its status $rc_target"
  [ "$rc_other" -ne 0 ] || fail "the other side ended with 0 after the cancel"
  grep -q "(exit code 0)" a.log b.log && fail "a side reported success"
  if [ "$keep" = 0 ]; then
    [ -z "$(ls b/in)" ] || fail "a partial file was left: $(ls -l b/in)"
  else
    local kept
    kept=$(stat -c %s b/in/big.bin 2>/dev/null || echo none)
    [ "$kept" != none ] && [ "$kept" -gt 0 ] && [ "$kept" -lt "$size" ] ||
      fail "no partial file was kept (big.bin: $kept bytes)"
  fi
  [ "$failures" -eq 0 ] || { echo "--- a.log:"; cat a.log; echo "--- b.log:"; cat b.log; return 1; }
}

port=$((20000 + RANDOM % 12000))   # below the ephemeral ports: no self-connection
pids=()
for i in "${!cases[@]}"; do
  # shellcheck disable=SC2086
  run_case ${cases[$i]} $((port + i)) > "$work/case-$i.out" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!cases[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$work/case-$i.out"
done
[ "$failed" -eq 0 ] || exit 1
echo "interrupted: ${#cases[@]} cases, each ended as a cancel"
