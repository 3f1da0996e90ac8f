#!/usr/bin/env bash
# zarvane as picocom's file-transfer commands: picocom (in a tmux pane, as
# it needs a terminal) runs `zarvane ... --line stdio` on its port for
# C-a C-s and C-a C-r; the other end of a pty pair is a zarvane of its own.
# A file goes each way and arrives whole, and picocom is still a working
# terminal afterwards: keys reach the line, line bytes reach the screen.
set -uo pipefail
zarvane=$1
. "$(dirname "$0")/tmux_session.sh" picocom socat
mkdir -p a/in b/in
head -c 50000 /dev/urandom > a/up.bin
head -c 40000 /dev/urandom > b/down.bin

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen_of() { tmx capture-pane -p -t p; }
# wait_for PATTERN [COUNT]: until the pane shows the fixed text COUNT times.
wait_for() {
  local deadline=$((SECONDS + 20))
  until (($(grep -cF -- "$1" <<<"$(screen_of)") >= ${2:-1})); do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
show() { echo "--- picocom:"; screen_of; }
wait_rc() {  # wait_rc FILE: until the exit status written to FILE is there
  local deadline=$((SECONDS + 20))
  until [ -s "$1" ] || ((SECONDS >= deadline)); do sleep 0.1; done
  cat "$1" 2>/dev/null
}

socat pty,raw,echo=0,link="$work/ttyA" pty,raw,echo=0,link="$work/ttyB" 2>/dev/null &
for i in $(seq 50); do [ -e ttyA ] && [ -e ttyB ] && break; sleep 0.1; done
# picocom cuts its commands at 127 characters: short names, relative to
# the directory it runs in.
ln -s "$zarvane" zv
cat > picocom.sh <<'EOF'
picocom -b 115200 --send-cmd "./zv --profile a/p send --line stdio" \
  --receive-cmd "./zv --profile a/p receive --line stdio --dir a/in" ttyA
echo $? > picocom.rc
EOF
tmx new-session -d -s p -x 100 -y 30 -c "$work" "bash picocom.sh" \; set-option -t p remain-on-exit on
wait_for 'Terminal ready' || { fail "picocom did not start"; show; exit 1; }

# C-a C-s: picocom asks for the file and runs the send command with it;
# the other end receives.
tmx send-keys -t p C-a C-s
wait_for 'file:' || fail "C-a C-s asked for no file"
timeout 30 "$zarvane" --profile b/p receive --dir b/in --line "$work/ttyB" 2>b-receive.log &
other=$!
tmx send-keys -t p a/up.bin Enter
wait_for '*** exit status: 0 ***' || { fail "the send command failed"; show; }
wait "$other" || fail "the receiving end: $(cat b-receive.log)"
received=$(find b/in -type f -iname up.bin)
cmp -s a/up.bin "$received" || fail "sent through picocom: '$received' differs"

# C-a C-r: picocom runs the receive command; the other end sends.
tmx send-keys -t p C-a C-r
wait_for 'file:' 2 || fail "C-a C-r asked for no arguments"
timeout 30 "$zarvane" --profile b/p send b/down.bin --line "$work/ttyB" 2>b-send.log &
other=$!
tmx send-keys -t p Enter
wait_for '*** exit status: 0 ***' 2 || { fail "the receive command failed"; show; }
wait "$other" || fail "the sending end: $(cat b-send.log)"
received=$(find a/in -type f -iname down.bin)
cmp -s b/down.bin "$received" || fail "received through picocom: '$received' differs"

# Still a terminal: typed keys go out on the port, the port's bytes show.
timeout 5 head -c 9 ttyB > typed &
reader=$!
sleep 0.2
tmx send-keys -t p 'ping-1234'
wait "$reader"
[ "$(cat typed)" = ping-1234 ] || fail "keys typed after the transfers reached the line as '$(cat typed)'"
printf 'pong-5678\r\n' > ttyB
wait_for 'pong-5678' || { fail "line bytes after the transfers are not shown"; show; }

tmx send-keys -t p C-a C-x
[ "$(wait_rc picocom.rc)" = 0 ] || { fail "picocom did not end cleanly with C-a C-x"; show; }

echo "$failures failed"
[ "$failures" -eq 0 ]
