#!/usr/bin/env bash
# Full duplex on a clean simulated line: both sides send a batch at once,
# an empty and a one-byte file among them, and every file must arrive
# identical with both sides ending 0.
#
#   full_duplex_test.sh ZARVANE ZVLINESIM BLOCKSIZE windowed|streaming RATE
#
# RATE is the line's bits per second, 0 for no limit.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$@"
block_size=${ARGS[0]} mode=${ARGS[1]} rate=${ARGS[2]}

new_run "duplex-$block_size-$mode-$rate"
random_file "$RUN_DIR/a/out/big.bin" 30000 1
random_file "$RUN_DIR/a/out/exact.bin" $((2 * block_size)) 2
random_file "$RUN_DIR/a/out/small.bin" 1000 3
random_file "$RUN_DIR/a/out/one.bin" 1 4
: > "$RUN_DIR/a/out/empty.bin"
random_file "$RUN_DIR/b/out/back.dat" 20000 5
random_file "$RUN_DIR/b/out/mid.dat" 12345 6
random_file "$RUN_DIR/b/out/byte.txt" 1 7
: > "$RUN_DIR/b/out/nothing.txt"

case $mode in
  windowed) settings=(DisableAck=0 AckWindow=8) ;;
  streaming) settings=(DisableAck=1) ;;
  *) echo "mode is windowed or streaming, not '$mode'"; exit 2 ;;
esac
for side in a b; do configure "$side" "BlockSize=$block_size" "${settings[@]}"; done

run_pair --rate "$rate" --timeout 120
check_sides_sound a b
for side in a b; do
  [ "$(side_exit "$side")" = 0 ] || e2e_fail "side $side ended with $(side_exit "$side")"
done
[ "$(report_value end)" = finished ] || e2e_fail "the line ended '$(report_value end)'"
check_received a b 0 "$block_size"
[ "$IDENTICAL" -eq 5 ] && [ "$WRONG" -eq 0 ] || e2e_fail "A to B: $IDENTICAL of 5 identical, $WRONG wrong"
check_received b a 0 "$block_size"
[ "$IDENTICAL" -eq 4 ] && [ "$WRONG" -eq 0 ] || e2e_fail "B to A: $IDENTICAL of 4 identical, $WRONG wrong"

if [ "$E2E_FAILURES" -ne 0 ]; then
  tail -n 20 "$RUN_DIR"/{a,b}/stderr "$RUN_DIR"/{a,b}/error.log 2>/dev/null || true
  exit 1
fi
echo "block size $block_size, $mode, rate $rate: 9 files identical in $(report_value elapsed_seconds) s," \
     "$(report_value ab.bytes_out) + $(report_value ba.bytes_out) bytes on the line"
