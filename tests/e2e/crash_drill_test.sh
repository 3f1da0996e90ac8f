#!/usr/bin/env bash
# Crash drills: A sends a batch to B with crash recovery on; part-way through,
# the sending or the receiving zarvane process is killed with SIGKILL. The
# same batch is then run again and must complete with every file identical,
# and what crosses the line again must stay within about one window (plus
# the receiver's file buffer, when the receiver was the one killed).
#
#   crash_drill_test.sh ZARVANE ZVLINESIM sender|receiver [RUNS [FIRST_SEED]] [--long]
#
# The seed picks the point of the kill (a share of the batch that has reached
# B's disk) and the block size. What crosses the line is measured against a
# clean run of the same batch: the extra bytes are those of the interrupted
# run and the resumed run together, less the clean run's.
# --long: a bigger batch on a slower line; never run in CI.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$@"
victim=${ARGS[0]} runs=${ARGS[1]:-2} first=${ARGS[2]:-1}
case $victim in
  sender) victim_side=a ;;
  receiver) victim_side=b ;;
  *) echo "kill the sender or the receiver, not '$victim'"; exit 2 ;;
esac
rate=$((LONG ? 115200 : 460800))
window=8
buffer=10240   # the receiver's file buffer: unwritten blocks die with it

# batch SEED DIR: the files A sends.
batch() {
  local scale=$((LONG ? 2 : 1))
  random_file "$2/first.bin" $((scale * 40000 + $1 * 211)) "$1"
  random_file "$2/second.bin" $((scale * 25000)) $(($1 + 100))
  random_file "$2/third.bin" $((scale * 30000 + 7)) $(($1 + 200))
  random_file "$2/last.bin" 1 $(($1 + 300))
}

# prepare NAME SEED BLOCKSIZE: a run of the batch from A to B, B only
# receiving, both sides with crash recovery and partial files kept.
prepare() {
  new_run "$1"
  batch "$2" "$RUN_DIR/a/out"
  for side in a b; do
    configure "$side" "BlockSize=$3" "AckWindow=$window" DisableAck=0 CrashRecovery=1 AllowOverwrite=1 \
      KeepAborted=1
  done
}

# on_disk: bytes in B's download directory.
on_disk() {
  local total=0 f
  for f in "$RUN_DIR"/b/in/*; do
    [ -e "$f" ] && total=$((total + $(stat -c %s "$f")))
  done
  echo "$total"
}

# held_bytes SOURCE KEPT BLOCKSIZE: bytes of whole leading blocks that the
# kept copy has right.
held_bytes() {
  perl -e 'my ($src, $kept, $bs) = @ARGV; local $/;
    open(my $s, "<:raw", $src) or die; my $a = <$s> // "";
    open(my $k, "<:raw", $kept) or do { print 0; exit };
    my $b = <$k> // ""; my $n = 0;
    while ($n < length($a) && substr($a, $n, $bs) eq substr($b, $n, length(substr($a, $n, $bs)))) { $n += $bs }
    print $n > length($a) ? length($a) : $n;' "$@"
}

printf '%-8s %4s %6s %8s %9s %9s %9s %9s %9s %s\n' killed seed block batch at-kill kept clean resumed extra \
  "extra/window"
for ((seed = first; seed < first + runs; ++seed)); do
  block_size=$((seed % 2 ? 1024 : 4096))
  window_bytes=$((window * block_size))

  prepare "clean-$seed" "$seed" "$block_size"
  run_pair --rate "$rate" --timeout 300
  check_sides_sound a b
  clean=$(report_value ab.bytes_out)
  if [ "$(side_exit a)" != 0 ] || [ "$(side_exit b)" != 0 ]; then
    e2e_fail "seed $seed: the clean run ended $(side_exit a)/$(side_exit b) ($(report_value end))"
    continue
  fi
  rm -rf "$RUN_DIR"

  prepare "$victim-$seed" "$seed" "$block_size"
  total=$(du -cb "$RUN_DIR"/a/out/* | tail -n 1 | cut -f 1)
  # A sender runs up to a window and its buffers ahead of B's disk: a later
  # kill would often find the whole batch already on its way.
  kill_at=$((total * (10 + seed * 37 % 50) / 100))
  run_pair --rate "$rate" --timeout 300 &
  pair=$!
  # Kill once that share of the batch is on B's disk, whichever file it is in.
  killed=0
  while kill -0 "$pair" 2>/dev/null; do
    if [ "$(on_disk)" -ge "$kill_at" ] && [ -s "$RUN_DIR/$victim_side/pid" ]; then
      kill -KILL "$(cat "$RUN_DIR/$victim_side/pid")" 2>/dev/null && killed=1
      break
    fi
    sleep 0.02
  done
  wait "$pair" || true
  [ "$(side_exit "$victim_side")" = killed ] || killed=0
  check_sides_sound "$([ "$victim_side" = a ] && echo b || echo a)"
  if [ "$killed" = 0 ]; then
    e2e_fail "seed $seed: the $victim was not killed part-way (the batch ended first)"
    continue
  fi
  first_run=$(report_value ab.bytes_out)
  kept=0 whole=0
  for source in "$RUN_DIR"/a/out/*; do
    copy=$RUN_DIR/b/in/$(wire_name "$source")
    kept=$((kept + $(held_bytes "$source" "$copy" "$block_size")))
    cmp -s "$source" "$copy" && whole=$((whole + 1))
  done

  run_pair --rate "$rate" --timeout 300
  check_sides_sound a b
  resumed=$(report_value ab.bytes_out)
  # With the whole batch already there, nothing moves: exit code 4. Files
  # found identical are skipped by the receiver, which the sending host
  # reports as files left over (6) although the batch is complete.
  a_ok=0 b_ok=0
  [ "$whole" -gt 0 ] && a_ok="0|6"
  [ "$whole" -eq 4 ] && a_ok=4 b_ok=4
  [[ "$(side_exit a)" =~ ^($a_ok)$ ]] || e2e_fail "seed $seed: A ended the resumed run with $(side_exit a), not $a_ok"
  [[ "$(side_exit b)" =~ ^($b_ok)$ ]] || e2e_fail "seed $seed: B ended the resumed run with $(side_exit b), not $b_ok"
  check_received a b 1 "$block_size"
  [ "$IDENTICAL" -eq 4 ] && [ "$WRONG" -eq 0 ] || e2e_fail "seed $seed: $IDENTICAL of 4 files identical after the resumed run"

  # The one interrupted file may cost up to a window of blocks in flight, and
  # when the receiver dies, the blocks in its file buffer.
  extra=$((first_run + resumed - clean))
  allowed=$((window_bytes + block_size))
  [ "$victim" = receiver ] && allowed=$((allowed + buffer))
  [ "$extra" -le "$allowed" ] || e2e_fail "seed $seed: $extra bytes crossed again, more than $allowed"
  printf '%-8s %4d %6d %8d %9d %9d %9d %9d %9d %s\n' "$victim" "$seed" "$block_size" "$total" "$kill_at" "$kept" \
    "$clean" "$resumed" "$extra" "$(awk -v e="$extra" -v w="$window_bytes" 'BEGIN { printf "%.2f", e / w }')"
  e2e_keeps || rm -rf "$RUN_DIR"
done
[ "$E2E_FAILURES" -eq 0 ]
