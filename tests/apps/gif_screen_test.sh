#!/usr/bin/env bash
# A GIF picture arriving at 19200 bps on the receiver's terminal
# (`zarvane --screen --view-gif` in a tmux pane): drawn beside the status
# window on a wide terminal, below it on a tall narrow one, and seen growing
# before its last byte has come (the drawing changes while the caption
# still counts rows); after the transfer it stays until a key is pressed,
# and the picture is kept and reported as in plain mode.
set -uo pipefail
zarvane=$1
linesim=$2
make_gif=$3
. "$(dirname "$0")/tmux_session.sh"
mkdir -p a b/in
"$make_gif" 120 96 pic.gif   # about 12 KB: some 7 s at 19200 bps

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen_of() { tmx capture-pane -p -t b; }
shows() { grep -qE -- "$1" <<<"$(screen_of)"; }
# wait_for PATTERN [SECONDS]: until the pane shows it.
wait_for() {
  local deadline=$((SECONDS + ${2:-10}))
  until shows "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
show() { echo "--- b:"; screen_of; }
arriving='PIC\.GIF 120 x 96, [0-9]+ rows arrived'

"$linesim" --rate 19200 --a pty --b pty --pty-paths paths --timeout 60 --quiet &
for i in $(seq 50); do [ -s paths ] && break; sleep 0.1; done
[ -s paths ] || { echo "FAIL: the line simulator published no ptys"; exit 1; }
tty_a=$(sed -n 's/^a=//p' paths)
tty_b=$(sed -n 's/^b=//p' paths)
tmx new-session -d -s b -x 130 -y 30 -c "$work" \
  "env LANG=C.UTF-8 sh -c '$zarvane --screen --profile b/p receive --view-gif --dir b/in --line $tty_b:19200 2>b.log; echo \$? >b.rc'" \; \
  set-option -t b remain-on-exit on
timeout 40 "$zarvane" --quiet --profile a/p send pic.gif --line "$tty_a:19200" >a.log 2>&1 &
sender=$!

# Wide: the picture's caption begins right of the 79-column status window.
if wait_for "$arriving" 15; then
  column=$(screen_of | awk -v p="$arriving" 'match($0, p) { print RSTART; exit }')
  ((column > 80)) || { fail "the picture is not beside the status window (column $column)"; show; }
  shows 'InComing File' || { fail "the status window is not shown with the picture"; show; }
else
  fail "no picture while it arrives"
  show
fi

# 80x30: the full status window (26 rows) would leave no room below it;
# its compact form (23 rows) does, so the picture starts at row 25.
tmx resize-window -t b -x 80 -y 30
deadline=$((SECONDS + 5))
row=0
until ((row >= 25)) || ((SECONDS >= deadline)); do
  row=$(screen_of | awk '/PIC\.GIF 120 x 96/ { print NR; exit }')
  row=${row:-0}
  sleep 0.1
done
((row >= 25)) || { fail "at 80x30 the picture is not below the compact status window (row $row)"; show; }
shows 'Batch Status' || { fail "at 80x30 the status window is not shown with the picture"; show; }

# Tall and narrow: the picture goes below the status window (rows 28 on),
# and its drawing there changes while the caption still counts rows.
tmx resize-window -t b -x 80 -y 45
picture_rows() { sed -n '28,45p' <<<"$1"; }
# The pane is read once the program has drawn the new size.
deadline=$((SECONDS + 5))
until grep -qE "$arriving" <<<"$(picture_rows "$(screen_of)")" || ((SECONDS >= deadline)); do sleep 0.05; done
first=$(tmx capture-pane -p -e -t b)
deadline=$((SECONDS + 10))
grown=
while ((SECONDS < deadline)); do
  now=$(tmx capture-pane -p -e -t b)
  grep -qE "$arriving" <<<"$(picture_rows "$now")" || break   # the caption must say the picture is incomplete
  if grep -qE "$arriving" <<<"$(picture_rows "$first")" && [ "$(picture_rows "$now")" != "$(picture_rows "$first")" ]; then
    grown=yes
    break
  fi
  grep -qE "$arriving" <<<"$(picture_rows "$first")" || first=$now
  sleep 0.2
done
[ -n "$grown" ] || { fail "the picture below the status window did not grow before its last byte"; show; }

# After the transfer the picture stays, complete, until a key is pressed.
wait_for 'Press a key to close' 30 || { fail "no picture kept after the transfer"; show; }
shows 'PIC\.GIF 120 x 96$' || { fail "the kept picture is not complete"; show; }
wait "$sender" || fail "sender exit $?: $(cat a.log)"
[ ! -e b.rc ] || fail "the receiver ended before a key was pressed"
tmx send-keys -t b Space
deadline=$((SECONDS + 10))
until [ -s b.rc ] || ((SECONDS >= deadline)); do sleep 0.1; done
[ "$(cat b.rc 2>/dev/null)" = 0 ] || fail "receiver exit '$(cat b.rc 2>/dev/null)': $(cat b.log)"
grep -qE 'Viewed PIC\.GIF: 120 x 96, saved as PIC\.view\.gif' b.log || fail "no report of the picture: $(cat b.log)"
cmp -s pic.gif b/in/PIC.view.gif || fail "the saved picture differs: $(ls b/in)"

echo "$failures failed"
[ "$failures" -eq 0 ]
