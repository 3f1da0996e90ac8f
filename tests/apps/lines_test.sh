#!/usr/bin/env bash
# Two zarvane processes exchange files both ways at once over exec: and TCP;
# every file must arrive identical.
set -euo pipefail
zarvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p a/out a/in b/out b/in
head -c 300000 /dev/urandom > a/out/one.bin
head -c 1 /dev/urandom > a/out/tiny.bin
: > a/out/empty.bin
head -c 123457 /dev/urandom > b/out/back.bin

check() {
  for f in one tiny empty; do cmp "a/out/$f.bin" "b/in/${f^^}.BIN"; done
  cmp b/out/back.bin a/in/BACK.BIN
  rm -f a/in/* b/in/*
}

# exec: the remote side runs as a command whose stdin/stdout is the line.
"$zarvane" --profile a/profile send a/out/one.bin a/out/tiny.bin a/out/empty.bin --dir a/in \
  --line "exec:$zarvane --profile b/profile send b/out/back.bin --dir b/in --line stdio 2>/dev/null" 2>/dev/null
check

# TCP on loopback: one side listens, the other connects.
port=$((20000 + RANDOM % 20000))
"$zarvane" --profile b/profile send b/out/back.bin --dir b/in --line "listen:127.0.0.1:$port" 2>/dev/null &
listener=$!
for i in $(seq 50); do
  if "$zarvane" --profile a/profile send 'a/out/*.bin' --dir a/in --line "tcp:127.0.0.1:$port" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
wait "$listener"
check
# A pty pair, as a serial line between two programs that open devices.
socat pty,raw,echo=0,link="$work/ttyA" pty,raw,echo=0,link="$work/ttyB" 2>/dev/null &
relay=$!
for i in $(seq 50); do [ -e "$work/ttyA" ] && [ -e "$work/ttyB" ] && break; sleep 0.1; done
"$zarvane" --profile b/profile send b/out/back.bin --dir b/in --line "$work/ttyB:115200" 2>/dev/null &
other=$!
"$zarvane" --profile a/profile send 'a/out/*.bin' --dir a/in --line "$work/ttyA:115200" 2>/dev/null
wait "$other"
kill "$relay" 2>/dev/null || true
check
echo "3 passed, 0 failed"
