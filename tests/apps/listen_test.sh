#!/usr/bin/env bash
# A listening line lets in only whom the user meant: without a host it
# binds the loopback address; open beyond it, it says so and names who
# connected; with --allow, any other caller is closed before a byte of the
# protocol and the line waits on for an allowed one. 127.0.0.2 is a second
# address of this machine that needs no set-up; a caller speaks from it
# through socat, bound to it (the kernel would pick 127.0.0.1).
set -uo pipefail
zarvane=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir -p out in
head -c 20000 /dev/urandom > out/x.bin
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

listening() {   # port: waits until something listens there; prints where
  for i in $(seq 50); do
    local where
    where=$(ss -Hltn "sport = :$1" | awk '{ print $4 }')
    [ -n "$where" ] && { echo "$where"; return 0; }
    sleep 0.1
  done
  return 1
}

# Without a host: loopback only.
port=$((20000 + RANDOM % 12000))   # below the ephemeral ports
timeout 60 "$zarvane" --quiet --profile b receive --dir in --line "listen:$port" 2>default.log &
receiver=$!
where=$(listening "$port")
[ "$where" = "127.0.0.1:$port" ] || fail "listen:PORT binds '$where', not the loopback address"
"$zarvane" --quiet --profile a send out/x.bin --line "tcp:127.0.0.1:$port" 2>/dev/null
wait "$receiver" || fail "default listener: exit $?"
grep -q "open beyond" default.log && fail "a loopback listener says it is open beyond this machine"
rm -f in/*

# Open beyond loopback, only 127.0.0.2 allowed: 127.0.0.1 is refused, and
# the line then takes the allowed caller.
port=$((20000 + RANDOM % 12000))
timeout 60 "$zarvane" --quiet --profile b receive --dir in --line "listen:0.0.0.0:$port" --allow 127.0.0.2/32 \
  --allow 2001:db8::/32 2>allow.log &
receiver=$!
listening "$port" >/dev/null || fail "nothing listens on $port"
rc=0
timeout 20 "$zarvane" --quiet --profile a send out/x.bin --line "tcp:127.0.0.1:$port" 2>refused.log || rc=$?
[ "$rc" -eq 0 ] && fail "a caller --allow does not name was let in"
[ -e in/x.bin ] && fail "a refused caller's file arrived"
grep -q "refused a connection from 127.0.0.1:" allow.log || fail "no message names the refused address"
timeout 20 "$zarvane" --quiet --profile a send out/x.bin \
  --line "exec:socat - TCP:127.0.0.1:$port,bind=127.0.0.2" 2>/dev/null ||
  fail "the allowed caller: exit $?"
wait "$receiver" || fail "listener with --allow: exit $?"
cmp -s out/x.bin in/x.bin || fail "the allowed caller's file did not arrive"
grep -q "listening on 0.0.0.0:$port, open beyond this machine" allow.log || fail "no word that the line is open"
grep -q "connection from 127.0.0.2:" allow.log || fail "the connecting address is not shown"

# --allow takes one address each time, so a file name may follow it.
out=$(timeout 5 "$zarvane" --profile b send --allow 127.0.0.2 out/x.bin --line "tcp:127.0.0.1:$port" 2>&1)
grep -q "listening lines" <<<"$out" || fail "--allow took the file name: $out"

# --allow needs a listening line and an address.
out=$("$zarvane" --profile b receive --line "tcp:127.0.0.1:$port" --allow 127.0.0.1 2>&1)
grep -q "listening lines" <<<"$out" || fail "--allow on a connecting line is not refused: $out"
out=$("$zarvane" --profile b receive --line "listen:$port" --allow example.org 2>&1)
grep -q "IPv4 or IPv6 address" <<<"$out" || fail "--allow with a host name is not refused: $out"

if [ "$failed" -ne 0 ]; then cat default.log allow.log refused.log; else echo "listening lines checked"; fi
exit "$failed"
