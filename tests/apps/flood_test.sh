#!/usr/bin/env bash
# A peer that floods the line keeps this side's memory bounded: noise
# faster than the module can read it, and telnet requests from a peer that
# never reads the answers. Each flood lasts at most four seconds over
# loopback TCP; the receiver's peak resident memory (VmHWM) must stay under
# LIMIT MB (32; 0 leaves memory unchecked, for sanitizer builds), and the
# telnet peer that never reads is dropped.
set -uo pipefail
zarvane=$1
limit_mb=${2:-32}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir in
failed=0
limit_kb=$((limit_mb * 1024))

# flood NAME LINE-KIND COMMAND: a receiver listens; COMMAND's output goes to
# it through socat, which never reads what comes back. Leaves the
# receiver's exit code in RC.
flood() {
  local name=$1 kind=$2 command=$3
  local port=$((20000 + RANDOM % 12000))   # below the ephemeral ports
  "$zarvane" --quiet --profile p receive --dir in --line "$kind:127.0.0.1:$port" 2>"$name.log" &
  local receiver=$!
  for i in $(seq 50); do
    [ -n "$(ss -Hltn "sport = :$port")" ] && break
    sleep 0.1
  done
  (eval "$command" | timeout 4 socat -u STDIN "TCP:127.0.0.1:$port") 2>/dev/null &
  local sender=$!
  local peak=0 now
  while kill -0 "$sender" 2>/dev/null; do
    now=$(awk '/^VmHWM:/ { print $2 }' "/proc/$receiver/status" 2>/dev/null)
    [ -n "$now" ] && peak=$now
    sleep 0.1
  done
  kill "$receiver" 2>/dev/null
  RC=0
  wait "$receiver" || RC=$?
  if [ "$peak" -eq 0 ] || { [ "$limit_kb" -gt 0 ] && [ "$peak" -ge "$limit_kb" ]; }; then
    echo "FAIL: $name: peak resident memory ${peak} kB (limit $limit_kb kB)"
    tail -n 5 "$name.log"
    failed=$((failed + 1))
  else
    echo "$name: peak resident memory ${peak} kB"
  fi
}

# Noise, as fast as loopback carries it.
flood noise listen "cat /dev/urandom"

# Telnet requests that are refused, one answer each, from a peer that never
# reads: the answers pile up and the line is dropped.
flood telnet telnet-listen "yes \$'\\377\\375c' | tr -d '\\n'"
if [ "$RC" -ne 10 ]; then
  echo "FAIL: telnet: the peer that never reads was not dropped (exit $RC)"
  tail -n 5 telnet.log
  failed=$((failed + 1))
fi

[ "$failed" -eq 0 ] && echo "memory stays bounded"
exit "$failed"
