#!/usr/bin/env bash
# Ctrl-C while a file is on its way: the sender presses Cancel, both sides
# end within half a minute with a non-zero exit, and the receiver keeps no partial file.
set -euo pipefail
zarvane=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir -p a b/in
# Large enough to be still on its way when Ctrl-C comes, below the 65535
# blocks a file may have at 1024-byte blocks.
truncate -s 60000000 a/big.bin
port=$((20000 + RANDOM % 12000))   # below the ephemeral ports: no self-connection
"$zarvane" --profile b/p receive --dir b/in --line "listen:127.0.0.1:$port" 2>b.log &
receiver=$!
for i in $(seq 50); do
  "$zarvane" --profile a/p send a/big.bin --line "tcp:127.0.0.1:$port" 2>a.log &
  sender=$!
  sleep 0.2
  kill -0 "$sender" 2>/dev/null && break
done
# Wait until data flows, then interrupt.
for i in $(seq 100); do grep -q "^Bytes Sent" a.log && break; sleep 0.1; done
kill -INT "$sender" 2>/dev/null || { echo "FAIL: the sender ended before Ctrl-C"; cat a.log b.log; exit 1; }
start=$SECONDS
rc_sender=0; wait "$sender" || rc_sender=$?
rc_receiver=0; wait "$receiver" || rc_receiver=$?
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
(( SECONDS - start <= 30 )) || fail "the transfer took $((SECONDS - start)) s to end after Ctrl-C"
[ "$rc_sender" -ne 0 ] || fail "the sender ended with 0 after Ctrl-C"
[ "$rc_receiver" -ne 0 ] || fail "the receiver ended with 0 after the sender's cancel"
grep -q "Exit code = 0" a.log b.log && fail "a side reported success"
[ -z "$(ls b/in)" ] || fail "a partial file was kept: $(ls b/in)"
[ "$failures" -eq 0 ] || { cat a.log b.log; exit 1; }
echo "interrupted: sender $rc_sender, receiver $rc_receiver"
