#!/usr/bin/env bash
# One row of the fault matrix: full-duplex batches through a line that
# injects one kind of fault, one run per seed. A run may end with every file
# identical, or with a non-zero exit; either way no side may hold a wrong
# file (see check_received in e2e_lib.sh), and no run may hang.
#
#   fault_matrix_test.sh ZARVANE ZVLINESIM KIND [RUNS [FIRST_SEED]] [--long]
#
# KIND: ber-1e-6, ber-1e-5, ber-1e-4, loss, noise or drop (carrier loss at a
# point chosen by the seed), or escapes: a clean line, but 4096-byte blocks
# of CAN bytes, of 91h/93h and of CR/'@' pairs, whose frames are twice the
# block's size. The seed also picks the block size (1024 or 4096), windowed
# or streaming, and whether aborted files are kept.
# --long: bigger files and real line rates (19200 to 115200 bps) instead of
# an unlimited line; far slower, never run in CI.
#
# At a bit error rate of 1e-4 a 4096-byte block gets through whole only about
# once in sixty tries, and each resend pauses the sender (up to four block
# times plus a second): a batch of 4096-byte blocks would take hours. There
# every run uses 1024-byte blocks, and CI a small batch. At 1e-6 a bulk file
# each way makes a few errors likely at all.
#
# Prints one row: runs, faults injected, files identical, non-zero exits,
# wrong files, hung runs, mean seconds a run.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$@"
kind=${ARGS[0]} runs=${ARGS[1]:-4} first=${ARGS[2]:-1}

case $kind in
  ber-*) fault=(--ber "${kind#ber-}") ;;
  loss) fault=(--loss 5e-5) ;;
  noise) fault=(--noise 5e-5 --noise-length 1-16) ;;
  drop | escapes) fault=() ;;
  *) echo "unknown fault kind '$kind'"; exit 2 ;;
esac

# A run that ends on its own is bounded by the protocol's time-outs; this
# only stops a hung one. On the clean line of escapes every file must
# arrive, and in seconds.
timeout=$((LONG ? 1200 : 240))
[ "$kind" = escapes ] && timeout=60
faults=0 identical=0 files=0 nonzero=0 wrong=0 hung=0 seconds=0
# At 1e-4 only 1024-byte blocks, and in CI the small batch (files of at
# most three blocks).
small=0 block_sizes=(4096 1024)
if [ "$kind" = ber-1e-4 ]; then
  block_sizes=(1024 1024)
  [ "$LONG" = 0 ] && small=1
fi
[ "$kind" = escapes ] && block_sizes=(4096 4096)
for ((seed = first; seed < first + runs; ++seed)); do
  block_size=${block_sizes[seed % 2]}
  streaming=$((seed / 2 % 2))
  keep=$((seed / 4 % 2))
  new_run "$kind-$seed"
  if [ "$small" = 1 ]; then sizes=($((1500 + seed * 997 % 1000)) 100 $((1000 + seed * 389 % 1000)))
  else sizes=($((14500 + seed * 997 % 2000)) 24100 $((19500 + seed * 389 % 2000))); fi
  random_file "$RUN_DIR/a/out/first.bin" "${sizes[0]}" "$seed"
  random_file "$RUN_DIR/a/out/second.bin" "${sizes[1]}" $((seed + 100))
  random_file "$RUN_DIR/a/out/one.bin" 1 $((seed + 200))
  : > "$RUN_DIR/a/out/empty.bin"
  random_file "$RUN_DIR/b/out/back.dat" "${sizes[2]}" $((seed + 300))
  random_file "$RUN_DIR/b/out/tiny.dat" 1 $((seed + 400))
  : > "$RUN_DIR/b/out/void.dat"
  if [ "$kind" = escapes ]; then
    pattern_file "$RUN_DIR/a/out/first.bin" "${sizes[0]}" 24
    pattern_file "$RUN_DIR/a/out/second.bin" "${sizes[1]}" 145 147
    pattern_file "$RUN_DIR/b/out/back.dat" "${sizes[2]}" 13 64
  fi
  if [ "$kind" = ber-1e-6 ] || { [ "$LONG" = 1 ] && [ "$kind" != ber-1e-4 ]; }; then
    random_file "$RUN_DIR/a/out/bulk.bin" 120000 $((seed + 500))
    random_file "$RUN_DIR/b/out/bulk.dat" 80000 $((seed + 600))
  fi
  rate=0
  if [ "$LONG" = 1 ]; then
    rates=(115200 57600 19200)
    rate=${rates[seed % 3]}
  fi
  line=("${fault[@]}")
  if [ "$kind" = drop ]; then
    # Anywhere from the handshake to past the end of the larger batch.
    total=$(du -cb "$RUN_DIR"/a/out/* | tail -n 1 | cut -f 1)
    line=(--drop-after $((1 + (seed * 7919 + 13) % (total + total / 10))))
  fi
  for side in a b; do
    configure "$side" "BlockSize=$block_size" "DisableAck=$streaming" "KeepAborted=$keep"
  done
  run_pair --seed "$seed" --rate "$rate" --timeout "$timeout" "${line[@]}"

  faults=$((faults + $(faults_injected)))
  seconds=$(awk -v s="$seconds" -v e="$(report_value elapsed_seconds)" 'BEGIN { print s + e }')
  a_exit=$(side_exit a) b_exit=$(side_exit b)
  what="seed $seed (block size $block_size, $( ((streaming)) && echo streaming || echo windowed), keep $keep):"
  if [ "$(report_value end)" = timeout ]; then
    # Files of killed processes were never reported: nothing to check.
    hung=$((hung + 1))
    e2e_fail "$what did not end within $timeout s"
    continue
  fi
  check_sides_sound a b
  [ "$a_exit" = 0 ] && [ "$b_exit" = 0 ] || nonzero=$((nonzero + 1))
  run_wrong=0 run_identical=0 run_files=0
  for way in a:b b:a; do
    check_received "${way%:*}" "${way#*:}" "$keep" "$block_size"
    run_wrong=$((run_wrong + WRONG))
    run_identical=$((run_identical + IDENTICAL))
    run_files=$((run_files + IDENTICAL + MISSING + PARTIAL + WRONG))
  done
  identical=$((identical + run_identical))
  files=$((files + run_files))
  wrong=$((wrong + run_wrong))
  echo "$what exits $a_exit/$b_exit, $run_identical/$run_files identical, $(faults_injected) faults," \
       "$(report_value elapsed_seconds) s"
  [ "$run_wrong" -eq 0 ] || e2e_fail "$what $run_wrong wrong files (exits $a_exit/$b_exit)"
  if [ "$a_exit" = 0 ] && [ "$b_exit" = 0 ] && [ "$run_identical" -ne "$run_files" ]; then
    e2e_fail "$what both sides ended 0 with $run_identical of $run_files files identical"
  elif [ "$kind" = escapes ] && [ "$a_exit/$b_exit/$run_identical" != "0/0/$run_files" ]; then
    e2e_fail "$what a clean line ended with exits $a_exit/$b_exit and $run_identical of $run_files files identical"
  fi
  e2e_keeps || rm -rf "$RUN_DIR"
done

printf '%-9s %5s %7s %12s %9s %6s %5s %7s\n' kind runs faults identical non-zero wrong hung s/run
printf '%-9s %5d %7d %12s %9d %6d %5d %7.1f\n' "$kind" "$runs" "$faults" "$identical/$files" "$nonzero" \
  "$wrong" "$hung" "$(awk -v s="$seconds" -v n="$runs" 'BEGIN { print s / n }')"
[ "$E2E_FAILURES" -eq 0 ]
