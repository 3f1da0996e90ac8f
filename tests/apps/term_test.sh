#!/usr/bin/env bash
# zarvane term in a real terminal (a tmux pane): a remote that starts
# sending starts a receive by itself and the file arrives whole; then the
# terminal works both ways with nothing of the protocol left on the screen
# or sent to the remote; Ctrl-A s sends a file back; Ctrl-A q leaves the
# terminal's modes as they were found.
set -uo pipefail
zarvane=$(realpath "$1")
linesim=$(realpath "$2")
. "$(dirname "$0")/tmux_session.sh"
mkdir -p in remote/in
head -c 200000 /dev/urandom > remote/upload.bin
head -c 50000 /dev/urandom > back.bin

session=term
pane() { tmx capture-pane -p -J -t "$session" -S -200; }
die() {
  echo "FAIL: $*"
  echo "--- pane:"; pane
  for log in term.err remote.log remote2.log remote3.log remote4.log; do [ -f "$log" ] && { echo "--- $log:"; cat "$log"; }; done
  exit 1
}
wait_pane() {  # text: waits up to 10 s for the pane to show it
  for _ in $(seq 100); do pane | grep -qF -- "$1" && return 0; sleep 0.1; done
  die "the terminal never showed '$1'"
}

port=$((20000 + RANDOM % 12000))   # below the ephemeral ports: no self-connection
tmx new-session -d -x 100 -y 30 -s term -c "$work" \
  "stty -a > stty.before; '$zarvane' --profile '$work/p-term' term --line listen:127.0.0.1:$port --dir in \
   2> term.err; echo \$? > term.rc; stty -a > stty.after; sleep 60" || die "tmux cannot start a session"
for _ in $(seq 50); do
  { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null && break
  sleep 0.1
done
{ : >&3; } 2>/dev/null || die "cannot connect to the terminal's line"
wait_pane "terminal on listen:"

# The remote starts a send: the terminal receives by itself.
"$zarvane" --profile "$work/p-remote" send remote/upload.bin --line-fd 3 --dir remote/in 2> remote.log ||
  die "the remote's send ended with $?"
wait_pane "receive: transfer complete"
cmp -s remote/upload.bin in/upload.bin || die "the received file differs"

# A terminal again, both ways, with the protocol gone.
printf 'READY-FOR-TEXT\r\n' >&3
wait_pane "READY-FOR-TEXT"
tmx send-keys -t term -l "typed-back"
got=""
while IFS= read -r -t 5 -N 1 c <&3; do
  got+=$c
  [[ $got == *typed-back* ]] && break
done
[ "$got" = "typed-back" ] || die "the remote got '$(printf %q "$got")' for the typed keys"
pane | grep -qF 'ZV*' && die "the auto-start string is on the screen"

# Ctrl-A s sends a file to a remote that receives.
tmx send-keys -t term C-a s
wait_pane "Send files:"
tmx send-keys -t term -l "$work/back.bin"
tmx send-keys -t term Enter
# The module's status window is up: the send has begun.
wait_pane "OutGoing Files"
"$zarvane" --profile "$work/p-remote" receive --line-fd 3 --dir remote/in 2> remote2.log ||
  die "the remote's receive ended with $?"
wait_pane "send: transfer complete"
cmp -s back.bin remote/in/back.bin || die "the sent file differs"

# Ctrl-A q quits and puts the terminal back as it was.
tmx send-keys -t term C-a q
for _ in $(seq 50); do [ -s stty.after ] && break; sleep 0.1; done
[ "$(cat term.rc 2>/dev/null)" = 0 ] || die "term ended with '$(cat term.rc 2>/dev/null)'"
cmp -s stty.before stty.after || die "the terminal's modes changed: $(diff stty.before stty.after)"
# SIGHUP (a terminal or session that went away) and SIGTERM (a service
# manager) end the session as quitting does: a receive under way is
# cancelled and its partial file removed, the modes come back, and the exit
# status names the signal. The remote sends through the line simulator, so
# its file is still on its way when the signal comes.
head -c 300000 /dev/urandom > slow.bin
mkdir -p in-signalled
for row in "HUP receiving" "TERM idle"; do
  read -r signal while <<< "$row"
  session=sig-$signal
  line=exec:cat
  [ "$while" = receiving ] && line=listen:127.0.0.1:$((port + 1))
  rm -f term.pid term.rc term.err stty.before stty.after
  tmx new-session -d -x 100 -y 30 -s "$session" -c "$work" \
    "stty -a > stty.before; sh -c 'echo \$\$ > term.pid; exec \"$zarvane\" --profile \"$work/p-term\" term \
     --line $line --dir in-signalled' 2> term.err; echo \$? > term.rc; stty -a > stty.after; sleep 60" ||
    die "tmux cannot start a session"
  if [ "$while" = receiving ]; then
    # The remote connects once term says it listens, not after a guess at
    # how long a refused connection takes (a slow build outlasts any guess).
    for _ in $(seq 300); do grep -q "listening on" term.err 2>/dev/null && break; sleep 0.1; done
    grep -q "listening on" term.err || die "term never listened: $(cat term.err)"
    "$linesim" --rate 115200 --timeout 60 --quiet --a "tcp:127.0.0.1:$((port + 1))" \
      --b "exec:$zarvane --profile $work/p-remote send $work/slow.bin --line stdio 2> $work/remote3.log" &
    for _ in $(seq 100); do [ -s in-signalled/slow.bin ] && break; sleep 0.1; done
    [ -s in-signalled/slow.bin ] || die "the remote's file never began to arrive"
  else
    wait_pane "terminal on exec:cat"
  fi
  kill -"$signal" "$(cat term.pid)"
  for _ in $(seq 150); do [ -s stty.after ] && break; sleep 0.1; done
  [ "$(cat term.rc 2>/dev/null)" = $((128 + $(kill -l "$signal"))) ] ||
    die "term ended with '$(cat term.rc 2>/dev/null)' after SIG$signal"
  cmp -s stty.before stty.after || die "SIG$signal changed the terminal's modes: $(diff stty.before stty.after)"
  [ -z "$(ls in-signalled)" ] || die "SIG$signal left a partial file: $(ls -l in-signalled)"
done

# Without --dir a remote's transfer waits for the person's yes and goes to
# the user's download directory, never into the directory the session runs
# in; a no cancels it at the remote and writes nothing. The question, longer
# than the 60 columns, is broken at words: its rows joined by blanks give
# it back whole, as they would not had the terminal broken a word.
session=ask
mkdir -p home
tmx new-session -d -x 60 -y 30 -s ask -c "$work" \
  "env -u XDG_DOWNLOAD_DIR HOME='$work/home' '$zarvane' --profile '$work/p-term' term \
   --line listen:127.0.0.1:$((port + 2)) 2> term.err; sleep 60" || die "tmux cannot start a session"
for _ in $(seq 50); do
  { exec 4<>"/dev/tcp/127.0.0.1/$((port + 2))"; } 2>/dev/null && break
  sleep 0.1
done
{ : >&4; } 2>/dev/null || die "cannot connect to the asking terminal's line"
wait_pane "terminal on listen:"
question="the remote wants to send files into $work/home/Downloads: receive them? (y/n)"
rows_joined() { tmx capture-pane -p -t "$session" -S -200 | sed 's/ *$//' | tr '\n' ' '; }
asked() {  # times: waits up to 10 s for the question to have been asked that often
  for _ in $(seq 100); do [ "$(rows_joined | grep -oF -- "$question" | wc -l)" -ge "$1" ] && return 0; sleep 0.1; done
  die "the question was not asked $1 time(s)"
}
"$zarvane" --profile "$work/p-remote" send remote/upload.bin --line-fd 4 --dir remote/in 2> remote4.log &
asked 1
tmx send-keys -t ask n
wait $! && die "a refused send ended with 0"
wait_pane "receive: refused"
[ -z "$(ls home/Downloads)" ] || die "a refused transfer wrote $(ls home/Downloads)"
"$zarvane" --profile "$work/p-remote" send remote/upload.bin --line-fd 4 --dir remote/in 2> remote4.log &
asked 2
tmx send-keys -t ask y
wait $! || die "an accepted send ended with $?"
wait_pane "receive: transfer complete"
cmp -s remote/upload.bin home/Downloads/upload.bin || die "the file accepted is not in the download directory"
[ "$(stat -c %a home/Downloads)" = 700 ] || die "the download directory was made $(stat -c %a home/Downloads)"
[ ! -e upload.bin ] || die "the file landed in the session's directory"
echo "term: received, typed both ways, sent, quit; ended by SIGHUP while receiving and by SIGTERM; asked first"
