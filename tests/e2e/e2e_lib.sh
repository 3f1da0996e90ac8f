# shellcheck shell=bash disable=SC2034  # the globals set here are the callers'
# Shared by the end-to-end scripts: two zarvane processes joined by the line
# simulator, each in a directory of its own, and the checks of what each
# side ended up with. Sourced, not run.
#
# A run lives in $E2E_WORK/NAME:
#   a/ and b/   profile/ (module link and INI), out/ (files to send),
#               in/ (download directory), error.log, transfer.log, stderr,
#               pid (the zarvane process, for the crash drills)
#   report      the simulator's key=value report
# Runs that pass are removed (kept when E2E_KEEP is set, to look into); the
# work directory of a failing script stays
# and its path is printed.

E2E_FAILURES=0
# Options for one side's zarvane beyond the usual ones, by side (a or b).
declare -A SIDE_OPTIONS=()

# e2e_init ZARVANE ZVLINESIM: the programs under test and a fresh work
# directory, removed at exit unless something failed.
e2e_init() {
  ZARVANE=$1
  ZVLINESIM=$2
  [ -x "$ZARVANE" ] || { echo "no zarvane program at '$ZARVANE'"; exit 2; }
  [ -x "$ZVLINESIM" ] || { echo "no zvlinesim program at '$ZVLINESIM'"; exit 2; }
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zarvane-e2e-XXXXXX")
  trap e2e_cleanup EXIT
}

# e2e_start "$@": a script's arguments, ZARVANE ZVLINESIM then its own, with
# --long anywhere: sets LONG (0 or 1) and ARGS (its own), then e2e_init.
e2e_start() {
  local all=() arg
  LONG=0
  for arg in "$@"; do
    if [ "$arg" = --long ]; then LONG=1; else all+=("$arg"); fi
  done
  e2e_init "${all[0]:-}" "${all[1]:-}"
  ARGS=("${all[@]:2}")
}

# e2e_keeps: whether the work of the runs so far stays (a failure, or
# E2E_KEEP set).
e2e_keeps() {
  [ "$E2E_FAILURES" -ne 0 ] || [ -n "${E2E_KEEP:-}" ]
}

e2e_cleanup() {
  if ! e2e_keeps; then
    rm -rf "$E2E_WORK"
  else
    echo "work directory kept: $E2E_WORK"
  fi
}

e2e_fail() {
  echo "FAIL: $*"
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# random_file PATH SIZE SEED: SIZE bytes that depend only on SEED, so a seed
# runs again with the same files. (The simulator's faults follow the bytes
# on the line, and with two real processes those also depend on timing: a
# seed names a set of conditions, not one exact run.)
random_file() {
  perl -e 'my ($n, $seed) = @ARGV; srand($seed); binmode STDOUT;
           while ($n > 0) { my $k = $n < 65536 ? $n : 65536; $n -= $k;
                            print pack("C*", map { int(rand(256)) } 1 .. $k); }' "$2" "$3" > "$1"
}

# pattern_file PATH SIZE BYTE...: SIZE bytes repeating the given bytes
# (decimal values), such as a run of CAN bytes that travels nearly all
# escaped.
pattern_file() {
  perl -e 'my ($n, @unit) = @ARGV; binmode STDOUT;
           my $chunk = pack("C*", @unit) x (int(65536 / @unit) + 1);
           while ($n > 0) { my $k = $n < 65536 ? $n : 65536; $n -= $k; print substr($chunk, 0, $k); }' \
    "$2" "${@:3}" > "$1"
}

# new_run NAME: the directories of one run; prints nothing, sets RUN_DIR.
new_run() {
  RUN_DIR=$E2E_WORK/$1
  rm -rf "$RUN_DIR"
  mkdir -p "$RUN_DIR"/{a,b}/{out,in}
}

# configure SIDE KEY=VALUE...: settings of that side's profile in the current
# run; the logs always go into the side's directory.
configure() {
  local side=$RUN_DIR/$1
  shift
  "$ZARVANE" --profile "$side/profile" settings --set "ErrorLogFile=$side/error.log" \
    "StatusLogFile=$side/transfer.log" "$@" >/dev/null
}

# side_command SIDE: the exec: command line of one side. It records its own
# pid before it becomes zarvane, so a drill can kill exactly that process.
# A side sends whatever is in its out/ directory, or only receives, with
# SIDE_OPTIONS[SIDE] added.
side_command() {
  local side=$RUN_DIR/$1 verb=receive files=""
  if [ -n "$(ls -A "$side/out")" ]; then
    verb=send
    files="'$side/out/*'"
  fi
  echo "echo \$\$ > '$side/pid'; exec '$ZARVANE' --profile '$side/profile' --quiet $verb $files" \
       "--dir '$side/in' --line stdio ${SIDE_OPTIONS[$1]:-} 2>>'$side/stderr'"
}

# run_pair [zvlinesim options...]: runs the two sides of the current run
# through the simulator and waits for it; the report (RUN_DIR/report) says
# how each side ended.
run_pair() {
  "$ZVLINESIM" --quiet --report "$RUN_DIR/report" "$@" \
    --a "exec:$(side_command a)" --b "exec:$(side_command b)" 2>>"$RUN_DIR/linesim.stderr" || true
}

# check_sides_sound SIDE...: fails the script for every side that died of a
# signal nobody sent it or left a sanitizer report (those end with a status
# of their own, which would pass for an ordinary failed transfer).
check_sides_sound() {
  local side
  for side in "$@"; do
    [ "$(side_exit "$side")" != killed ] || e2e_fail "side $side of $(basename "$RUN_DIR") died of a signal"
    if grep -q -E 'Sanitizer|runtime error:' "$RUN_DIR/$side/stderr" 2>/dev/null; then
      e2e_fail "side $side of $(basename "$RUN_DIR") left a sanitizer report:"
      grep -E -A 12 'Sanitizer|runtime error:' "$RUN_DIR/$side/stderr" | head -n 40
    fi
  done
}

# report_value KEY: one value of the current run's report (empty if absent).
report_value() {
  sed -n "s/^$1=//p" "$RUN_DIR/report" 2>/dev/null
}

# side_exit SIDE: the side's own exit status ("killed" when a signal ended
# it, "none" when it never exited).
side_exit() {
  local status signal
  status=$(report_value "$1.exit_status")
  signal=$(report_value "$1.signal")
  if [ -z "$status" ]; then echo none
  elif [ "${signal:-0}" != 0 ]; then echo killed
  else echo "$status"
  fi
}

# faults_injected: bit errors, lost bytes and noise bursts of both
# directions, and carrier drops.
faults_injected() {
  local total=0 key dir
  for dir in ab ba; do
    for key in bit_errors bytes_lost noise_bursts carrier_lost; do
      total=$((total + $(report_value "$dir.$key")))
    done
  done
  echo "$total"
}

# wire_name FILE: the name a file arrives under: between two zarvanes its
# real name goes with it.
wire_name() {
  basename "$1"
}

# dos_copy FILE DIR: the copy of FILE in DIR under a DOS name (upper case,
# at most 8.3), which is where it arrives when its real name was lost on the
# way; fails when there is none. Only a whole copy is recognised.
dos_copy() {
  local got
  for got in "$2"/*; do
    [[ "$(basename "$got")" =~ ^[A-Z0-9_~]{1,8}(\.[A-Z0-9_~]{1,3})?$ ]] || continue
    cmp -s "$1" "$got" && { echo "$got"; return 0; }
  done
  return 1
}

# consistent_partial SOURCE KEPT BLOCKSIZE: true when a file kept after an
# aborted transfer holds only what the source holds: each whole block of it
# is the source's block or was never written (zeros), and it is no longer
# than the source rounded up to whole blocks.
consistent_partial() {
  perl -e 'my ($src, $kept, $bs) = @ARGV;
    local $/; open(my $s, "<:raw", $src) or exit 1; my $a = <$s>; $a //= "";
    open(my $k, "<:raw", $kept) or exit 1; my $b = <$k>; $b //= "";
    my $limit = int((length($a) + $bs - 1) / $bs) * $bs;
    exit 1 if length($b) > $limit;
    for (my $at = 0; $at < length($b); $at += $bs) {
      my $got = substr($b, $at, $bs);
      my $want = substr($a, $at, length($got));
      next if substr($got, 0, length($want)) eq $want;
      next if $got =~ /^\0*$/;
      exit 1;
    }
    exit 0;' "$1" "$2" "$3"
}

# check_received FROM TO KEEP_ABORTED BLOCKSIZE: what side TO holds of the
# files side FROM sent. Sets IDENTICAL, MISSING, PARTIAL and WRONG (counts)
# and reports every wrong file. A file is wrong when it differs from its
# source (unless partial files are kept and it is a consistent part), when
# its name was never sent, or when the transfer log calls it received
# completely although it differs.
check_received() {
  local from=$RUN_DIR/$1 to=$RUN_DIR/$2 keep=$3 bs=$4 source name got path fallback
  IDENTICAL=0 MISSING=0 PARTIAL=0 WRONG=0
  local -A sources=()
  for source in "$from"/out/*; do
    [ -e "$source" ] || continue
    name=$(wire_name "$source")
    sources[$name]=$source
    got=$to/in/$name
    if [ ! -e "$got" ] && fallback=$(dos_copy "$source" "$to/in"); then
      got=$fallback
      sources[$(basename "$got")]=$source
    fi
    if [ ! -e "$got" ]; then
      MISSING=$((MISSING + 1))
    elif cmp -s "$source" "$got"; then
      IDENTICAL=$((IDENTICAL + 1))
    elif [ "$keep" = 1 ] && consistent_partial "$source" "$got" "$bs"; then
      PARTIAL=$((PARTIAL + 1))
    else
      WRONG=$((WRONG + 1))
      echo "  wrong file: $got ($(stat -c %s "$got") bytes) differs from $source ($(stat -c %s "$source") bytes)"
    fi
  done
  for got in "$to"/in/*; do
    [ -e "$got" ] || continue
    if [ -z "${sources[$(basename "$got")]:-}" ]; then
      WRONG=$((WRONG + 1))
      echo "  wrong file: $got was never sent"
    fi
  done
  # Field 11 of a transfer-log line is the file; 'H' says received whole.
  [ -f "$to/transfer.log" ] || return 0
  while read -r path; do
    name=$(basename "$path")
    source=${sources[$name]:-}
    if [ -z "$source" ] || ! cmp -s "$source" "$to/in/$name"; then
      WRONG=$((WRONG + 1))
      echo "  wrong file: $path is logged as received whole but is not its source"
    fi
  done < <(tr -d '\r' < "$to/transfer.log" | awk '$1 == "H" { print $11 }')
}
