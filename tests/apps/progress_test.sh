#!/usr/bin/env bash
# What a person sees of a run: progress lines on a pipe (one a second) and
# on a terminal (drawn over in place), a rate that matches the measured one
# at 9600 bps and on a fast line of a speed nobody tells it, a refused file named with its
# reason on both sides, and exactly one result line a side.
set -uo pipefail
zarvane=$(realpath "$1")
linesim=$(realpath "$2")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir -p a/in b/in
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each line of stdin, after the time it came.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }

# rate_check WHAT LOG: the rate on the last "Bytes received" line is within
# 20 % of its bytes over the time since "Receiving:" (the first block in),
# as another process's clock measures it.
rate_check() {
  local what=$1 log=$2
  awk -v what="$what" '
    / Receiving: / { start = $1 }
    / Bytes received:/ {
      at = $1; done = $4; sub(/\/.*/, "", done)
      shown = $0; sub(/.*BPS:/, "", shown); sub(/ .*/, "", shown); shown += 0
    }
    END {
      if (!start || !at || at - start < 0.5) { print "FAIL: " what ": no progress to measure"; exit 1 }
      measured = done / (at - start)
      if (shown < 0.8 * measured || shown > 1.2 * measured) {
        printf "FAIL: %s: %d bytes/s shown, %d measured\n", what, shown, measured; exit 1
      }
      printf "%s: %d bytes/s shown, %d measured\n", what, shown, measured
    }' "$log" || failures=$((failures + 1))
}

# One line a second to a pipe: no two progress lines of a direction within
# 0.9 s, and never a carriage return.
pipe_check() {
  local log=$1
  grep -q $'\r' "$log" && fail "$log: a carriage return on a pipe"
  awk '/ Bytes received:/ { if (last && $1 - last < 0.9) { bad = 1 } last = $1 }
       END { exit bad }' "$log" || fail "$log: progress lines closer than a second"
}

# At 9600 bps through the line simulator: 6000 bytes, about six seconds,
# in small blocks, the first of which comes before "Receiving:".
head -c 6000 /dev/urandom > slow.bin
for side in a b; do "$zarvane" --profile $side/small settings --set BlockSize=256 >/dev/null; done
mkfifo a.fifo b.fifo
stamp < a.fifo > slow-a.log &
stamp < b.fifo > slow-b.log &
"$linesim" --rate 9600 --quiet --timeout 60 \
  --a "exec:$zarvane --profile a/small send slow.bin --dir a/in --line stdio 2>a.fifo" \
  --b "exec:$zarvane --profile b/small receive --dir b/in --line stdio 2>b.fifo" || fail "9600 bps: simulator exit $?"
wait
rate_check "9600 bps" slow-b.log
pipe_check slow-b.log

# A fast line neither side is told the speed of (stdio on a pipe, as under
# ssh): 20 MB/s through the simulator, as an unlimited pipe moves a file
# too fast for a progress line. A file large enough for a few of them; a
# larger one is tried when the first went by within a second (4096-byte
# blocks carry up to 256 MiB).
for size in 60M 250M; do
  rm -f b/in/* fast.bin
  truncate -s "$size" fast.bin
  stamp < b.fifo > fast-b.log &
  "$linesim" --rate 200000000 --quiet --timeout 120 \
    --a "exec:$zarvane --profile a/p send fast.bin --dir a/in --block-size 4096 --line stdio 2>/dev/null" \
    --b "exec:$zarvane --profile b/p receive --block-size 4096 --dir b/in --line stdio 2>b.fifo" ||
    fail "fast line: simulator exit $?"
  wait
  [ "$(grep -c 'Bytes received:' fast-b.log)" -ge 2 ] && break
done
rate_check "fast line" fast-b.log
rm -f fast.bin b/in/fast.bin

# On a terminal: each direction's line is drawn over with carriage returns.
script -qfec "$linesim --rate 19200 --quiet --a 'exec:$zarvane --profile a/p send slow.bin --dir a/in --line stdio' \
  --b 'exec:$zarvane --profile b/p receive --dir b/in --line stdio 2>/dev/null'" /dev/null > pty.out 2>&1 ||
  fail "pty: exit $?"
grep -q $'Bytes Sent:.*\r\e\\[KBytes Sent:' pty.out || fail "pty: no progress drawn over in place: $(cat -A pty.out)"
[ "$(grep -c 'Bytes Sent:' pty.out)" -eq 1 ] || fail "pty: progress lines not on one line: $(cat -A pty.out)"
rm -f b/in/*

# A download directory with a long path, small and empty files ahead of a
# larger one: every file is named, the larger one's progress shown (under a
# name with its counts longer than 79 characters), every end reported.
long="$work/b/Downloads/incoming/$(printf 'x%.0s' {1..60})"
mkdir -p "$long"
printf 'tiny' > tiny.txt
: > empty.dat
head -c 40000 /dev/urandom > an_ordinary_name_for_a_photo_2026.jpg
"$linesim" --rate 115200 --quiet --timeout 60 \
  --a "exec:$zarvane --profile a/p send tiny.txt empty.dat an_ordinary_name_for_a_photo_2026.jpg --line stdio 2>long-a.log" \
  --b "exec:$zarvane --profile b/p receive --dir $long --line stdio 2>long-b.log" || fail "long dir: simulator exit $?"
in_order() {  # LOG PATTERN...: each pattern on a line after the one before
  local log=$1; shift
  awk -v want="$(printf '%s\n' "$@")" 'BEGIN { n = split(want, w, "\n"); i = 1 }
    i <= n && index($0, w[i]) { i++ } END { exit i <= n }' "$log"
}
in_order long-b.log "Receiving: $long/tiny.txt" "File 1 received OK" "Receiving: $long/empty.dat" \
  "File 2 received OK" "Receiving: $long/an_ordinary_name_for_a_photo_2026.jpg" "Bytes received:" \
  "File 3 received OK" || fail "long dir: receiver: $(cat long-b.log)"
in_order long-a.log "Sending: tiny.txt" "File 1 sent OK" "Sending: empty.dat" "File 2 sent OK" \
  "Sending: an_ordinary_name_for_a_photo_2026.jpg" "Bytes Sent:" "File 3 sent OK" ||
  fail "long dir: sender: $(cat long-a.log)"
grep -q "BPS:0 " long-b.log && fail "long dir: a rate of 0 shown: $(cat long-b.log)"

# A refused file: the receiver says why and how to allow it, the sender
# names the file the remote refused. Each side ends with one result line.
cp slow.bin b/in/slow.bin
echo more > more.txt
rc=0
"$zarvane" --profile a/p send slow.bin more.txt --dir a/in \
  --line "exec:$zarvane --profile b/p receive --dir b/in --line stdio 2>b.log" 2>a.log || rc=$?
[ "$rc" -eq 6 ] || fail "refused: exit $rc"
grep -q "Not allowed to overwrite existing file '.*/b/in/slow.bin' (AllowOverwrite=1 allows it)" b.log ||
  fail "refused: the receiver does not say why: $(cat b.log)"
grep -q "It refused slow.bin" a.log || fail "refused: the sender does not name the file: $(cat a.log)"
for log in a.log b.log slow-a.log slow-b.log; do
  [ "$(grep -c '(exit code [0-9]*)$' "$log")" -eq 1 ] || fail "$log: not exactly one result line: $(cat "$log")"
  grep -q "Zarvane finished" "$log" && fail "$log: the module's own final line is shown"
done
grep -q "^zarvane: some files were skipped or refused: 1 of 2 files sent, 0 received (exit code 6)$" a.log ||
  fail "refused: result line: $(tail -n 1 a.log)"

[ "$failures" -eq 0 ] || exit 1
echo "progress: all checked"
