#!/usr/bin/env bash
# The module's windows on real terminals, as two people see and drive them:
# each side of a transfer runs `zarvane --screen` in its own tmux session,
# joined by a 19200 bps simulated serial line. The test reads the panes and
# types into them: the status windows, a moving bar, chat from one side to
# the other's window and closed again on both, the compact status window at
# 80x24, Ctrl-C as Cancel; then the interactive settings dialog at 80x24: a
# click and a letter, a change kept with Save, one dropped with Cancel, and
# the About box.
set -uo pipefail
zarvane=$1
linesim=$2
. "$(dirname "$0")/tmux_session.sh"
mkdir -p a b/in
head -c 3000 /dev/urandom > a/small.bin   # arrives first, in under two seconds
head -c 200000 /dev/urandom > a/big.bin   # about 100 s at 19200 bps: cancelled long before

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen_of() { tmx capture-pane -p -t "$1"; }
# shows SESSION PATTERN: the pane shows the pattern now (grep -E).
shows() { grep -qE -- "$2" <<<"$(screen_of "$1")"; }
hides() { ! shows "$@"; }
# wait_until TEST SESSION PATTERN [SECONDS]: until `TEST SESSION PATTERN` holds.
wait_until() {
  local deadline=$((SECONDS + ${4:-10}))
  until "$1" "$2" "$3"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
# wait_for / wait_gone SESSION PATTERN [SECONDS]: until the pane shows it / no longer does.
wait_for() { wait_until shows "$@"; }
wait_gone() { wait_until hides "$@"; }
# The batch bar is the last percentage on the status window.
batch_percent() { grep -oE '[0-9]+%' <<<"$(screen_of "$1")" | tail -n 1; }
# run_in SESSION COMMAND [COLUMNS ROWS]: a terminal (100x30 unless given)
# running COMMAND; it stays readable after the command ends.
run_in() {
  tmx new-session -d -s "$1" -x "${3:-100}" -y "${4:-30}" -c "$work" "env LANG=C.UTF-8 $2" \; \
    set-option -t "$1" remain-on-exit on
}
# row_of SESSION TEXT: the row (from 1) where TEXT first shows; 0 for none.
row_of() { screen_of "$1" | awk -v t="$2" 'index($0, t) { print NR; found = 1; exit } END { if (!found) print 0 }'; }
# click SESSION TEXT: a press of the left button on the first place TEXT
# shows, sent as the terminal would in the mouse mode the program chose.
click() {
  local col row
  read -r col row <<<"$(screen_of "$1" | awk -v t="$2" 'i = index($0, t) { print i, NR; exit }')"
  [ -n "$row" ] || return 1
  if [ "$(tmx display-message -p -t "$1" '#{mouse_sgr_flag}')" = 1 ]; then
    tmx send-keys -t "$1" -l $'\e'"[<0;$col;${row}M"
  else
    tmx send-keys -t "$1" -H 1b 5b 4d 20 "$(printf '%x' $((32 + col)))" "$(printf '%x' $((32 + row)))"
  fi
}
show() { echo "--- $1:"; screen_of "$1"; }
# wait_rc FILE: the exit status the pane's command wrote to FILE, once there.
wait_rc() {
  local deadline=$((SECONDS + 20))
  until [ -s "$1" ] || ((SECONDS >= deadline)); do sleep 0.1; done
  cat "$1" 2>/dev/null
}

"$linesim" --rate 19200 --a pty --b pty --pty-paths paths --timeout 60 --quiet &
for i in $(seq 50); do [ -s paths ] && break; sleep 0.1; done
[ -s paths ] || { echo "FAIL: the line simulator published no ptys"; exit 1; }
tty_a=$(sed -n 's/^a=//p' paths)
tty_b=$(sed -n 's/^b=//p' paths)
run_in a "sh -c '$zarvane --screen --profile a/p send a/small.bin a/big.bin --dir a --line $tty_a:19200 2>a.log; echo \$? >a.rc'"
run_in b "sh -c '$zarvane --screen --profile b/p receive --dir b/in --line $tty_b:19200 2>b.log; echo \$? >b.rc'"

# Both status windows: the file boxes, the batch line and its bar.
for side in a b; do
  wait_for "$side" 'Total [0-9]+ bytes \(of 203000\)' ||
    { fail "$side: no batch line"; show "$side"; }
  shows "$side" 'InComing File' || fail "$side: no InComing box"
  shows "$side" 'OutGoing File' || fail "$side: no OutGoing box"
done
wait_for a 'big\.bin \(196 blocks, 200000 bytes\)' || fail "a: the file being sent is not shown"
wait_for a '[0-9]+%' || fail "a: no percentage on the bars"
first=$(batch_percent a)
deadline=$((SECONDS + 10))
until [ "$(batch_percent a)" != "$first" ] || ((SECONDS >= deadline)); do sleep 0.2; done
[ "$(batch_percent a)" != "$first" ] || { fail "the batch bar stays at $first"; show a; }

# The receiver opens chat with Alt+C and types; the line shows in the
# sender's InComing Chat box.
tmx send-keys -t b Escape c
wait_for b 'Zarvane CHAT with Remote' || { fail "b: Alt+C opened no chat window"; show b; }
tmx send-keys -t b 'hello from b'
wait_for b 'OutGoing Chat' && wait_for b '\| hello from b' || { fail "b: the typed line is not in its box"; show b; }
if wait_for a 'hello from b' 15; then
  rows=$(screen_of a | grep -nE 'InComing Chat|hello from b|OutGoing Chat' | cut -d: -f1 | tr '\n' ' ')
  read -r incoming text outgoing <<<"$rows"
  ((incoming < text && text < outgoing)) || { fail "a: the chat line is not in the InComing Chat box"; show a; }
else
  fail "a: the chat line never arrived"
  show a
fi
# End Chat (Alt+E) closes the window on both sides.
tmx send-keys -t b Escape e
wait_gone b 'Zarvane CHAT' || { fail "b: Alt+E left the chat window open"; show b; }
wait_gone a 'Zarvane CHAT' 15 || { fail "a: the remote's End Chat left the chat window open"; show a; }

# The sender's own chat window: Tab reaches the Chat button, Return
# presses it, typing goes to its OutGoing Chat box, Escape closes it.
tmx send-keys -t a Tab Enter
wait_for a 'Zarvane CHAT with Remote' || { fail "a: Tab and Return opened no chat window"; show a; }
tmx send-keys -t a 'typed at a'
wait_for a '\| typed at a' || { fail "a: the typed line is not in its box"; show a; }
tmx send-keys -t a Escape
wait_gone a 'Zarvane CHAT' || { fail "a: Escape left the chat window open"; show a; }

# 80x24: the compact status window (79x23), whole from the first row.
tmx resize-window -t a -x 80 -y 24
compact() { [ "$(row_of a '+- DLP Zarvane')" = 1 ] && screen_of a | sed -n 23p | grep -qE '^\+-+\+$'; }
wait_until compact a '' 5 || { fail "a: no compact status window at 80x24"; show a; }
for text in 'Batch Status' 'OutGoing File' '\[ Cancel \]' '\[ Chat \]' 'Remote Version:'; do
  shows a "$text" || fail "a: '$text' is not on the compact status window"
done

# Ctrl-C presses Cancel: the sender ends as cancelled here, the receiver
# as cancelled by the remote, with the small file and no part of the big one.
tmx send-keys -t a C-c
rc=$(wait_rc a.rc)
[ "$rc" = 1 ] || fail "sender exit '$rc', want 1 (cancelled here)"
rc=$(wait_rc b.rc)
[ "$rc" = 2 ] || fail "receiver exit '$rc', want 2 (cancelled by the remote)"
grep -q 'cancelled here' a.log || fail "a.log: $(cat a.log)"
received=$(find b/in -type f)
[ "$(wc -l <<<"$received")" = 1 ] && cmp -s a/small.bin "$received" ||
  fail "the receiver kept '$received', want the small file alone"
for side in a b; do
  [ "$(tmx display-message -p -t "$side" '#{alternate_on}')" = 0 ] || fail "$side: the terminal stayed in full-screen mode"
done

# The settings dialog: the module's page in a framed dialog with Save and
# Cancel, on 80x24 in its compact form, each button's letter underlined.
# A click toggles Minimal Blocks, so does Alt+M; Return (Save) saves it,
# Cancel does not.
ini=s/zarvane.INI
run_in s "sh -c '$zarvane --profile s settings; echo \$? >s.rc'" 80 24
wait_for s 'Zarvane settings' || { fail "settings: no dialog at 80x24"; show s; }
for text in 'Crash Recover' 'Block Size' 'Minimal Block' 'About Zarvane' '\[ Save \]' '\[ Cancel \]'; do
  shows s "$text" || fail "settings: '$text' is not shown"
done
grep -q $'Sa\e\\[4mv' <<<"$(tmx capture-pane -p -e -t s)" || fail "settings: Save's letter v is not underlined"
wait_for s '\[ \] Minimal Block' || fail "settings: Minimal Blocks starts checked"
click s 'Minimal Blocks'
wait_for s '\[x\] Minimal Block' || { fail "settings: a click did not check Minimal Blocks"; show s; }
tmx send-keys -t s Escape m
wait_for s '\[ \] Minimal Block' || { fail "settings: Alt+M did not clear Minimal Blocks"; show s; }
tmx send-keys -t s Escape m
wait_for s '\[x\] Minimal Block' || { fail "settings: Alt+M did not check Minimal Blocks"; show s; }
tmx send-keys -t s Enter
rc=$(wait_rc s.rc)
[ "$rc" = 0 ] || fail "settings: Return ended with '$rc'"
grep -qx 'MinimalBlocks=1' "$ini" || fail "settings: Return did not save MinimalBlocks=1: $(cat "$ini")"
tmx kill-session -t s

cp "$ini" saved.INI
rm -f s.rc
run_in s "sh -c '$zarvane --profile s settings; echo \$? >s.rc'"
wait_for s '\[x\] Minimal Block' || { fail "settings: the saved value is not shown again"; show s; }
# The About button (three tab stops back from the first) reaches the
# module, which shows its About box over the dialog; Return on the box's
# OK closes it and leaves the dialog as it was.
tmx send-keys -t s BTab BTab BTab Enter
wait_for s '\+- About Zarvane -' || { fail "settings: the About box did not open"; show s; }
shows s 'duplex file transfer' || fail "settings: the About box is empty"
tmx send-keys -t s Enter
wait_gone s '\+- About Zarvane -' || fail "settings: the About box did not close"
# A change, then Escape: Cancel, and the INI file stays as it was.
tmx send-keys -t s Escape m
wait_for s '\[ \] Minimal Block' || fail "settings: Alt+M did not clear Minimal Blocks"
tmx send-keys -t s Escape
rc=$(wait_rc s.rc)
[ "$rc" = 1 ] || fail "settings: Cancel ended with '$rc', want 1"
cmp -s saved.INI "$ini" || fail "settings: Cancel changed the INI: $(diff saved.INI "$ini")"

echo "$failures failed"
[ "$failures" -eq 0 ]
