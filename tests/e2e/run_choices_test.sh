#!/usr/bin/env bash
# Choices for one run (--resume, --overwrite, --block-size, --window,
# --stream, --minimal): A sends a file to B through the line simulator with
# one choice on one side. Each run must do what its choice asks, and leave
# both profiles' zarvane.INI byte for byte as they were, with no copy of
# the run's settings left behind.
#
#   run_choices_test.sh ZARVANE ZVLINESIM
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$@"
export TMPDIR=$E2E_WORK/tmp
mkdir -p "$TMPDIR"
size=16384

# run NAME "A's choices" "B's choices" [PARTIAL]: one run on an unlimited
# line (at $RATE bps when that is set); B's in/ holds the first PARTIAL
# bytes of the file first (a file cut short), or, with PARTIAL "old",
# another file of its name.
run() {
  new_run "$1"
  random_file "$RUN_DIR/a/out/f.bin" "$size" 7
  case ${4:-} in
    "") ;;
    old) random_file "$RUN_DIR/b/in/f.bin" 1000 8 ;;
    *) head -c "$4" "$RUN_DIR/a/out/f.bin" > "$RUN_DIR/b/in/f.bin" ;;
  esac
  for side in a b; do
    # Every key is in the INI already, so a run without choices leaves it
    # as it is too.
    configure "$side"
    mapfile -t keys < <("$ZARVANE" --profile "$RUN_DIR/$side/profile" settings)
    configure "$side" "${keys[@]}"
    cp "$RUN_DIR/$side/profile/zarvane.INI" "$RUN_DIR/$side/ini.before"
  done
  SIDE_OPTIONS=([a]="$2" [b]="$3")
  run_pair --rate "${RATE:-0}" --timeout 60
  check_sides_sound a b
  for side in a b; do
    cmp -s "$RUN_DIR/$side/ini.before" "$RUN_DIR/$side/profile/zarvane.INI" ||
      e2e_fail "$1: the INI of side $side changed: $(diff "$RUN_DIR/$side/ini.before" "$RUN_DIR/$side/profile/zarvane.INI")"
  done
  [ -z "$(ls -A "$TMPDIR")" ] || e2e_fail "$1: left behind in TMPDIR: $(ls -A "$TMPDIR")"
  [ "$(side_exit a)/$(side_exit b)" = 0/0 ] || e2e_fail "$1: ended $(side_exit a)/$(side_exit b)"
  cmp -s "$RUN_DIR/a/out/f.bin" "$RUN_DIR/b/in/f.bin" || e2e_fail "$1: the file did not arrive whole"
  AB=$(report_value ab.bytes_out) BA=$(report_value ba.bytes_out)
}

# logged SIDE TEXT: fails the run unless SIDE's error log holds TEXT.
logged() {
  grep -q -- "$2" "$RUN_DIR/$1/error.log" || e2e_fail "$(basename "$RUN_DIR"): no '$2' in $1's error log"
}

run plain "" ""
plain_ab=$AB
logged a "Window: 8  Block size: 1024 "
logged b "Window: 8  Block size: 1024 "
# The receiver's window and block size are the ones both sides use.
run window "" "--window 4"
logged a "Window: 4  Block size: 1024 "
logged b "Window: 4  Block size: 1024 "
run block-size "" "--block-size 2048"
logged a "Window: 8  Block size: 2048 "
logged b "Window: 8  Block size: 2048 "
# Streaming: the receiver acknowledges no block but the last. On a line
# with a rate the blocks come one at a time, and each of the 64 would
# mostly have an acknowledgement of its own (8 bytes or more); a quarter of
# them is margin enough.
RATE=115200 run acknowledged "" "--block-size 256"
acknowledged=$BA
RATE=115200 run stream "" "--block-size 256 --stream"
[ "$BA" -le $((acknowledged - 8 * size / 256 / 4)) ] ||
  e2e_fail "stream: B sent $BA bytes, $acknowledged without --stream"
# Minimal blocks: the sender's blocks go out shorter.
run minimal "--minimal" ""
[ "$AB" -lt "$plain_ab" ] || e2e_fail "minimal: A sent $AB bytes, $plain_ab without --minimal"
run overwrite "" "--overwrite" old
# A file cut short after 8 blocks resumes at block 9: what crosses again
# is the rest, not the whole file.
run resume "" "--resume" 8192
logged a "Crash recovery at block 9"
[ "$AB" -lt $((size - 8192 + 4096)) ] || e2e_fail "resume: A sent $AB bytes for the last $((size - 8192))"
[ "$E2E_FAILURES" -eq 0 ]
