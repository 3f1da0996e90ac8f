#!/usr/bin/env bash
# Two zarvane processes exchange files both ways at once over every kind of
# line: exec:, TCP, telnet and a pty pair. Every file must arrive identical,
# with its time stamp kept to the two seconds DOS time can tell.
set -euo pipefail
zarvane=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir -p a/out a/more a/in b/out b/in
head -c 300000 /dev/urandom > a/out/one.bin
head -c 1 /dev/urandom > a/out/tiny.bin
: > a/out/empty.bin
head -c 50000 /dev/zero | tr '\0' '\377' > a/more/ffff.bin
head -c 123457 /dev/urandom > b/out/back.bin
touch -d '2021-03-04 05:06:07' a/out/one.bin b/out/back.bin
touch -d '2019-12-31 23:59:58' a/more/ffff.bin

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

same_time() {  # sent file, received file
  local a b
  a=$(stat -c %Y "$1")
  b=$(stat -c %Y "$2")
  (( a - b <= 2 && b - a <= 2 )) || fail "$2 time stamp $b, sent $a"
}

check() {
  local what=$1
  for f in out/one out/tiny out/empty more/ffff; do
    local name=${f#*/}
    cmp -s "a/$f.bin" "b/in/$name.bin" || fail "$what: $name.bin"
  done
  cmp -s b/out/back.bin a/in/back.bin || fail "$what: back.bin"
  same_time a/out/one.bin b/in/one.bin
  same_time a/more/ffff.bin b/in/ffff.bin
  same_time b/out/back.bin a/in/back.bin
  rm -f a/in/* b/in/*
  echo "$what: checked"
}

# Files from two directories in one batch, a pattern among them.
a_files=(a/out/one.bin 'a/out/t*.bin' a/out/empty.bin a/more/ffff.bin)

# exec: the remote side runs as a command whose stdin/stdout is the line.
"$zarvane" --profile a/profile send "${a_files[@]}" --dir a/in \
  --line "exec:$zarvane --profile b/profile send b/out/back.bin --dir b/in --line stdio 2>/dev/null" 2>/dev/null ||
  fail "exec: exit $?"
check exec

# TCP and telnet on loopback: one side listens, the other connects.
for kind in tcp telnet; do
  listen=listen
  [ "$kind" = telnet ] && listen=telnet-listen
  port=$((20000 + RANDOM % 12000))   # below the ephemeral ports: no self-connection
  "$zarvane" --profile b/profile send b/out/back.bin --dir b/in --line "$listen:127.0.0.1:$port" 2>/dev/null &
  listener=$!
  for i in $(seq 50); do
    if DSZLOG=$work/$kind.log "$zarvane" --profile a/profile send "${a_files[@]}" --dir a/in \
      --line "$kind:127.0.0.1:$port" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  wait "$listener" || fail "$kind: listener exit $?"
  check "$kind"
  # A TCP line has no modem rate: the transfer log's bps field is the
  # file's measured rate at 10 bits a byte, never the nominal rate the
  # module's time-outs are planned with (256000, 56000 for telnet).
  awk '$5 * 10 != $3 || $3 == 256000 || $3 == 56000 { bad = 1 } END { exit bad }' \
    "$work/$kind.log" || fail "$kind: the log claims a rate: $(cat "$work/$kind.log")"
done

# One way only: the receiving side has nothing to send, and both sides
# must still end with 0 (the first to finish must not hang up on the
# other's sign-off).
port=$((20000 + RANDOM % 12000))   # below the ephemeral ports: no self-connection
"$zarvane" --quiet --profile b/profile receive --dir b/in --line "listen:127.0.0.1:$port" 2>/dev/null &
listener=$!
for i in $(seq 50); do
  rc=0
  "$zarvane" --quiet --profile a/profile send a/out/one.bin --dir a/in --line "tcp:127.0.0.1:$port" 2>/dev/null || rc=$?
  [ "$rc" -ne 3 ] && break
  sleep 0.1
done
[ "$rc" -eq 0 ] || fail "one way: sender exit $rc"
wait "$listener" || fail "one way: receiver exit $?"
cmp -s a/out/one.bin b/in/one.bin || fail "one way: one.bin"
rm -f b/in/*
echo "one way: checked"

# A pty pair, as a serial line between two programs that open devices.
socat pty,raw,echo=0,link="$work/ttyA" pty,raw,echo=0,link="$work/ttyB" 2>/dev/null &
relay=$!
for i in $(seq 50); do [ -e "$work/ttyA" ] && [ -e "$work/ttyB" ] && break; sleep 0.1; done
"$zarvane" --profile b/profile send b/out/back.bin --dir b/in --line "$work/ttyB:115200" 2>/dev/null &
other=$!
"$zarvane" --profile a/profile send "${a_files[@]}" --dir a/in --line "$work/ttyA:115200" 2>/dev/null ||
  fail "pty: exit $?"
wait "$other" || fail "pty: other side exit $?"
kill "$relay" 2>/dev/null || true
check pty

# stdio on a terminal, as picocom, minicom or tio hand over their port: the
# line is told the terminal's own speed, which the transfer log's bps field
# shows (a speed the rate word has a code for), not 115200 (logged as 56000).
socat pty,raw,echo=0,link="$work/ttyC" pty,raw,echo=0,link="$work/ttyD" 2>/dev/null &
relay=$!
for i in $(seq 50); do [ -e "$work/ttyC" ] && [ -e "$work/ttyD" ] && break; sleep 0.1; done
stty -F "$work/ttyD" 19200
"$zarvane" --profile b/profile send b/out/back.bin --dir b/in --line "$work/ttyC:19200" 2>/dev/null &
other=$!
DSZLOG=$work/stdio-tty.log "$zarvane" --profile a/profile send a/out/tiny.bin --dir a/in --line stdio \
  <"$work/ttyD" >"$work/ttyD" 2>/dev/null || fail "stdio on a terminal: exit $?"
wait "$other" || fail "stdio on a terminal: other side exit $?"
kill "$relay" 2>/dev/null || true
cmp -s a/out/tiny.bin b/in/tiny.bin || fail "stdio on a terminal: tiny.bin"
cmp -s b/out/back.bin a/in/back.bin || fail "stdio on a terminal: back.bin"
awk '$3 != 19200 { bad = 1 } END { exit bad || NR == 0 }' "$work/stdio-tty.log" ||
  fail "stdio on a terminal: not told its speed: $(cat "$work/stdio-tty.log")"
rm -f a/in/* b/in/*
echo "stdio on a terminal: checked"

echo "$failures failed"
[ "$failures" -eq 0 ]
