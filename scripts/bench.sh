#!/usr/bin/env bash
# End-to-end benchmark: Zarvane against lrzsz (ZMODEM) on the same simulated
# line (zvlinesim), in one run, with every received file checked byte for
# byte. Prints a table and keeps it as tab-separated values.
#
#   one-way     1 MiB at 115200 bps: Zarvane blocks 1024 and 4096, MinimalBlocks
#               off and on; lrzsz sz -b, sz -b -8 and sz -b -w 8192
#   both-ways   1 MiB each way at once (Zarvane send on both sides) against
#               lrzsz's two one-way runs back to back
#   ber         256 KiB at bit error rates 1e-5 and 1e-4, two seeds: Zarvane
#               with its defaults; lrzsz streaming (sz -b) and with a window
#   unlimited   --rate 0, 64 MiB one way: Zarvane 4096-byte blocks, lrzsz sz -b -8;
#               MB/s and CPU seconds per MiB of each side
#   idle        CPU of zarvane receive on a line where nothing comes, 30 s
#   cpu         receiving CPU per MiB at 115200 (1 MiB, defaults and sz -b -8);
#               16 and 32 transfers of 128 KiB at once at 115200, each on its
#               own zvlinesim (CPU of the whole run, simulators included, and
#               the lowest efficiency of them); --rate 0 with the defaults
#               (32 MiB: 1024-byte blocks allow no more than 64 MiB) and the
#               best settings (4096, MinimalBlocks, 64 MiB), CPU per MiB
#   line-fit    Zarvane's default settings, old (--old-build) and new, against
#               lrzsz where errors, a round trip or an overrun decide: bit
#               errors 1e-4 at 115200 (64 KiB) and unlimited (256 KiB), two
#               seeds; round trips of 20 and 100 ms at unlimited rate (1 MiB,
#               twice each); a receiver that takes 80% of 115200 and loses
#               what overflows its 4 KiB buffer (256 KiB)
#
# lrzsz streams without a window unless told otherwise, and zvlinesim queues
# up to 1 MiB per direction: sz is then far ahead of the line, waits for the
# end of a file that is still queued, and after a line error everything
# queued behind it is wasted. The windowed variant (-w 8192, about Zarvane's
# 8 blocks of 1024 in flight) shows lrzsz without that handicap.
#
# Efficiency = file bytes per second / (rate / 10): the share of the line's
# byte rate that carried file data (both ways at once can reach 200%).
# Goodput counts only bytes that arrived identical to the sent file at their
# offset, so a run that breaks off still shows how far it came.
#
# This is a measurement, not a test: CI never runs it.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<EOF
Usage: scripts/bench.sh [--quick] [--skip-idle] [--sections LIST] [--build DIR] [--old-build DIR] [--results FILE] [--plots DIR]

  --quick         a trial: small files, one seed, short silent line
  --skip-idle     leave out the silent-line CPU measurement (30 s)
  --sections LIST run only these sections, comma-separated, of:
                  $all_sections; the results file keeps the rows
                  of the others
  --build DIR     build directory with zarvane, zarvane.dlp and zvlinesim
                  (default: \$ZV_BUILD_DIR or $repo/build)
  --old-build DIR an earlier build whose zarvane runs beside this one in the
                  line-fit section (tool zarvane-old; left out without it)
  --results FILE  where the table goes as TSV (default: docs/bench-results.tsv,
                  with --quick /tmp/zarvane-bench-quick.tsv)
  --plots DIR     draw the PNG plots into DIR with scripts/bench_plot.sh
                  (default: docs/ for a full run, none with --quick)

Installs lrzsz, gnuplot-nox and time with apt-get when they are missing.
EOF
}

all_sections="one-way,both-ways,ber,unlimited,idle,cpu,line-fit"
quick=0
skip_idle=0
sections=$all_sections
sections_set=0
build=${ZV_BUILD_DIR:-$repo/build}
old_build=""
results=""
plots=""
plots_set=0
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --skip-idle) skip_idle=1 ;;
    --sections) sections=$2; sections_set=1; shift ;;
    --build) build=$2; shift ;;
    --old-build) old_build=$2; shift ;;
    --results) results=$2; shift ;;
    --plots) plots=$2; plots_set=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "bench: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

# Whether a section is to run; an unknown name is refused before any work.
section_chosen() {  # name
  [[ ",$sections," == *",$1,"* ]]
}
for name in ${sections//,/ }; do
  [[ ",$all_sections," == *",$name,"* ]] || { echo "bench: unknown section $name" >&2; usage >&2; exit 2; }
done
((skip_idle)) && sections=${sections//idle/}

if ((quick)); then
  results=${results:-/tmp/zarvane-bench-quick.tsv}
else
  results=${results:-$repo/docs/bench-results.tsv}
  ((plots_set)) || plots=$repo/docs
fi

# --- tools -----------------------------------------------------------------

ensure_packages() {
  local missing=() package
  for package in lrzsz gnuplot-nox time; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "bench: installing ${missing[*]}" >&2
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
ensure_packages

# Runs happen in their own directories: every path must be absolute.
[ -d "$build" ] && build=$(cd "$build" && pwd)
zarvane=$build/apps/zarvane/zarvane
linesim=$build/tools/zvlinesim/zvlinesim
for program in "$zarvane" "$linesim"; do
  if [ ! -x "$program" ]; then
    echo "bench: $program is missing; build it first:" >&2
    echo "  cmake --build $build --target zarvane zarvane_dlp zvlinesim" >&2
    exit 3
  fi
done

old_zarvane=""
if [ -n "$old_build" ]; then
  old_zarvane=$(cd "$old_build" && pwd)/apps/zarvane/zarvane
  [ -x "$old_zarvane" ] || { echo "bench: $old_zarvane is missing" >&2; exit 3; }
fi

work=$(mktemp -d /tmp/zarvane-bench-XXXXXX)
linesim_pid=""
cleanup() {
  [ -n "$linesim_pid" ] && kill "$linesim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- sizes -----------------------------------------------------------------

KiB=1024
MiB=$((1024 * 1024))
if ((quick)); then
  one_way_bytes=$((128 * KiB)); ber_bytes=$((64 * KiB)); unlimited_bytes=$((8 * MiB))
  seeds=(1); idle_seconds=10; many_bytes=$((32 * KiB)); many_counts=(4 8)
else
  one_way_bytes=$MiB; ber_bytes=$((256 * KiB)); unlimited_bytes=$((64 * MiB))
  seeds=(1 2); idle_seconds=30; many_bytes=$((128 * KiB)); many_counts=(16 32)
fi
rate=115200

mkdir -p "$work/files"
make_file() {  # name bytes
  head -c "$2" /dev/urandom > "$work/files/$1"
}
make_file one.bin "$one_way_bytes"
make_file two.bin "$one_way_bytes"
make_file ber.bin "$ber_bytes"
section_chosen unlimited && make_file big.bin "$unlimited_bytes"
if section_chosen cpu; then
  make_file many.bin "$many_bytes"
  section_chosen unlimited || make_file big.bin "$unlimited_bytes"
  make_file half.bin $((unlimited_bytes / 2))
fi
if section_chosen line-fit; then
  make_file fit64.bin $((64 * KiB)); make_file fit256.bin $((256 * KiB)); make_file fit1m.bin "$MiB"
fi
mkdir -p "$work/profiles"

# --- one run on the line -----------------------------------------------------

columns=(section tool variant rate_bps ber seed file_bytes seconds status correct_bytes goodput_Bps
  efficiency_pct cpu_a_s cpu_b_s cpu_line_s line_ab line_ba bit_errors)
rows=$work/rows.tsv
(IFS=$'\t'; echo "${columns[*]}") > "$rows"

run_number=0
line_extra=()   # further zvlinesim options for the runs of a section
progress() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# A Zarvane side's profile: the module link and its settings.
zarvane_profile() {  # dir KEY=VALUE...
  local dir=$1
  shift
  "${zarvane_program:-$zarvane}" --profile "$dir" settings --set "$@" > /dev/null
}

# utime + stime of a /usr/bin/time -f '%U %S' file, or "-" when the command
# never got to write it (killed at the time-out).
cpu_of() {
  if [ -s "$1" ]; then awk 'END { printf "%.2f", $1 + $2 }' "$1"; else echo "-"; fi
}

# The simulator's own CPU: /usr/bin/time counts a process with the
# children it waited for, and the sides (with their shells) are the
# simulator's children, so their own figures come off its total.
line_cpu_of() {  # dir
  local total a b
  total=$(cpu_of "$1/cpu_line")
  a=$(cpu_of "$1/cpu_a")
  b=$(cpu_of "$1/cpu_b")
  [ "$total" = - ] && { echo -; return; }
  [ "$a" = - ] && a=0
  [ "$b" = - ] && b=0
  awk -v t="$total" -v a="$a" -v b="$b" 'BEGIN { x = t - a - b; printf "%.2f", (x > 0 ? x : 0) }'
}

report_value() {  # report key
  sed -n "s/^$2=//p" "$1" 2>/dev/null | head -n1
}

# Bit errors of both directions; 0 when there is no report.
report_bit_errors() {  # report
  local ab ba
  ab=$(report_value "$1" ab.bit_errors)
  ba=$(report_value "$1" ba.bit_errors)
  echo $(( ${ab:-0} + ${ba:-0} ))
}

# Bytes of `received` that equal `sent` at the same offset.
correct_bytes() {  # sent received
  [ -f "$2" ] || { echo 0; return; }
  local sent_size received_size common differing
  sent_size=$(stat -c %s "$1")
  received_size=$(stat -c %s "$2")
  common=$((sent_size < received_size ? sent_size : received_size))
  differing=$(cmp -l -n "$common" "$1" "$2" 2>/dev/null | wc -l)
  echo $((common - differing))
}

# Where a file sent as `name` arrived in `dir`: under its own name between
# two Zarvanes of today, under its upper-case DOS name from an older build
# or with the extensions off.
arrived() {  # dir name
  if [ -e "$1/$2" ]; then echo "$1/$2"; else echo "$1/${2^^}"; fi
}

# Runs commands A and B on a fresh line, each in its own download directory
# (a/in, b/in), and leaves in $run_dir the report, the CPU files (cpu_a,
# cpu_b, cpu_line) and the sides' stderr.
# Sets: run_seconds, run_exit, run_dir.
run_line() {  # name line_rate ber seed timeout command_a command_b
  local name=$1 line_rate=$2 ber=$3 seed=$4 timeout=$5 command_a=$6 command_b=$7
  run_number=$((run_number + 1))
  run_dir=$work/$(printf '%02d' "$run_number")-$name
  mkdir -p "$run_dir/a/in" "$run_dir/b/in"
  local timer="/usr/bin/time -f '%U %S' -o"
  run_exit=0
  (cd "$run_dir" && /usr/bin/time -f '%U %S' -o cpu_line "$linesim" --quiet --rate "$line_rate" --ber "$ber" \
    --seed "$seed" --timeout "$timeout" --report report ${line_extra[@]+"${line_extra[@]}"} \
    --a "exec:cd a/in && $timer ../../cpu_a $command_a 2>../../a.err" \
    --b "exec:cd b/in && $timer ../../cpu_b $command_b 2>../../b.err") || run_exit=$?
  run_seconds=$(report_value "$run_dir/report" elapsed_seconds)
  run_seconds=${run_seconds:-0}
}

# ok; timeout; differs (every side said it was done); exit-N (a side failed
# with N as zvlinesim reports it); whole+exit-N (a side failed, but only
# after every file had arrived whole).
status_of_run() {  # files_ok
  if ((run_exit == 124)); then echo "timeout"
  elif ((run_exit != 0)) && [ "$1" = yes ]; then echo "whole+exit-$run_exit"
  elif ((run_exit != 0)); then echo "exit-$run_exit"
  elif [ "$1" != yes ]; then echo "differs"
  else echo "ok"
  fi
}

# The figures of the run just made, for files sent and where they arrived:
# measured=(seconds status correct_bytes cpu_a cpu_b cpu_line line_ab line_ba bit_errors)
measure_run() {  # sent received [sent received]...
  local ok=yes correct=0
  while (($#)); do
    cmp -s "$1" "$2" || ok=no
    correct=$((correct + $(correct_bytes "$1" "$2")))
    shift 2
  done
  measured=("$run_seconds" "$(status_of_run $ok)" "$correct" "$(cpu_of "$run_dir/cpu_a")"
    "$(cpu_of "$run_dir/cpu_b")" "$(line_cpu_of "$run_dir")" "$(report_value "$run_dir/report" ab.bytes_in)"
    "$(report_value "$run_dir/report" ba.bytes_in)" "$(report_bit_errors "$run_dir/report")")
}

# Appends one row; rate 0 and a run without file bytes have no efficiency.
add_row() {  # section tool variant line_rate ber seed file_bytes, then the nine values of measure_run
  local section=$1 tool=$2 variant=$3 line_rate=$4 ber=$5 seed=$6 bytes=$7 seconds=$8 status=$9 correct=${10}
  local goodput efficiency
  goodput=$(awk -v b="$correct" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? b / s : 0) }')
  if [ "$line_rate" -gt 0 ] && [ "$bytes" -gt 0 ]; then
    efficiency=$(awk -v g="$goodput" -v r="$line_rate" 'BEGIN { printf "%.1f", 100 * g / (r / 10) }')
  else
    efficiency="-"
  fi
  local row=("$section" "$tool" "$variant" "$line_rate" "$ber" "$seed" "$bytes" "$seconds" "$status" "$correct"
    "$goodput" "$efficiency" "${@:11}")
  (IFS=$'\t'; echo "${row[*]}") >> "$rows"
  if [ "$bytes" -gt 0 ]; then
    progress "  $status in ${seconds}s, ${goodput} B/s$( [ "$efficiency" != - ] && echo ", ${efficiency}%")"
  else
    progress "  $status"
  fi
}

# Generous: four times the time the file alone needs on the line, plus the
# start; unlimited lines get a fixed two minutes.
timeout_for() {  # line_rate bytes
  if [ "$1" -eq 0 ]; then echo 120; else echo $(( $2 * 10 * 4 / $1 + 30 )); fi
}

# The command line of one Zarvane side, quoted for the shell zvlinesim runs.
zarvane_side() {  # profile_dir line_rate what...
  local profile=$1 line_rate=$2
  shift 2
  local told_rate=$line_rate
  ((told_rate > 0)) || told_rate=100000000
  local what
  printf -v what ' %q' "$@"
  printf '%q --quiet --plain --profile %q --rate %s%s --dir . --line stdio' "${zarvane_program:-$zarvane}" "$profile" \
    "$told_rate" "$what"
}

# One file from A to B, and its row unless the section is "-". The options
# are Zarvane settings (both sides) or sz options.
one_way() {  # tool section variant line_rate ber seed file options...
  local tool=$1 section=$2 variant=$3 line_rate=$4 ber=$5 seed=$6 file=$7
  shift 7
  local sent=$work/files/$file bytes command_a command_b
  bytes=$(stat -c %s "$sent")
  progress "$section: $tool $variant, rate $line_rate, ber $ber, seed $seed"
  if [[ $tool == zarvane* ]]; then
    local pa=$work/profiles/$run_number-a pb=$work/profiles/$run_number-b
    zarvane_profile "$pa" "$@"
    zarvane_profile "$pb" "$@"
    command_a=$(zarvane_side "$pa" "$line_rate" send "$sent")
    command_b=$(zarvane_side "$pb" "$line_rate" receive)
  else
    printf -v command_a 'sz -q %s %q' "$*" "$sent"
    command_b="rz -q -b -y"
  fi
  run_line "$tool-$section" "$line_rate" "$ber" "$seed" "$(timeout_for "$line_rate" "$bytes")" "$command_a" "$command_b"
  measure_run "$sent" "$(arrived "$run_dir/b/in" "$file")"
  [ "$section" = - ] || add_row "$section" "$tool" "$variant" "$line_rate" "$ber" "$seed" "$bytes" "${measured[@]}"
}

# --- the sections ----------------------------------------------------------

section_one_way() {
  local block minimal
  for block in 1024 4096; do
    for minimal in 0 1; do
      one_way zarvane one-way "block $block, minimal $( ((minimal)) && echo on || echo off)" "$rate" 0 1 one.bin \
        BlockSize=$block MinimalBlocks=$minimal
    done
  done
  one_way lrzsz one-way "sz -b" "$rate" 0 1 one.bin -b
  one_way lrzsz one-way "sz -b -8" "$rate" 0 1 one.bin -b -8
  one_way lrzsz one-way "sz -b -w 8192" "$rate" 0 1 one.bin -b -w 8192
}

section_both_ways() {
  local one=$work/files/one.bin two=$work/files/two.bin bytes
  bytes=$(( $(stat -c %s "$one") + $(stat -c %s "$two") ))
  progress "both-ways: zarvane block 1024, both sides sending"
  local pa=$work/profiles/$run_number-a pb=$work/profiles/$run_number-b
  zarvane_profile "$pa" BlockSize=1024
  zarvane_profile "$pb" BlockSize=1024
  run_line zarvane-both-ways "$rate" 0 1 "$(timeout_for "$rate" "$bytes")" \
    "$(zarvane_side "$pa" "$rate" send "$one")" "$(zarvane_side "$pb" "$rate" send "$two")"
  measure_run "$one" "$(arrived "$run_dir/b/in" one.bin)" "$two" "$(arrived "$run_dir/a/in" two.bin)"
  add_row both-ways zarvane "block 1024, at once" "$rate" 0 1 "$bytes" "${measured[@]}"

  # lrzsz has no both-ways mode: one file each way, one after the other.
  # With a window, so that sz does not give up waiting for the end of a
  # file that is still queued on the line (see one-way).
  one_way lrzsz - "sz -b -w 8192" "$rate" 0 1 one.bin -b -w 8192
  local there=("${measured[@]}")
  one_way lrzsz - "sz -b -w 8192" "$rate" 0 1 two.bin -b -w 8192
  local back=("${measured[@]}") status=ok
  [ "${there[1]}" = ok ] || status=${there[1]}
  [ "${back[1]}" = ok ] || status=${back[1]}
  sum() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else awk -v x="$1" -v y="$2" 'BEGIN { print x + y }'; fi; }
  # On the way back the sender is the other side: A and B swap roles.
  add_row both-ways lrzsz "sz -b -w 8192, one way then back" "$rate" 0 1 "$bytes" "$(sum "${there[0]}" "${back[0]}")" \
    "$status" "$((there[2] + back[2]))" "$(sum "${there[3]}" "${back[4]}")" "$(sum "${there[4]}" "${back[3]}")" \
    "$(sum "${there[5]}" "${back[5]}")" "$((there[6] + back[7]))" "$((there[7] + back[6]))" 0
}

section_ber() {
  local ber seed
  for ber in 1e-5 1e-4; do
    for seed in "${seeds[@]}"; do
      one_way zarvane ber "block 1024" "$rate" "$ber" "$seed" ber.bin BlockSize=1024
      one_way lrzsz ber "sz -b" "$rate" "$ber" "$seed" ber.bin -b
      one_way lrzsz ber "sz -b -w 8192" "$rate" "$ber" "$seed" ber.bin -b -w 8192
    done
  done
}

section_unlimited() {
  one_way zarvane unlimited "block 4096, minimal off" 0 0 1 big.bin BlockSize=4096 MinimalBlocks=0
  one_way zarvane unlimited "block 4096, minimal on" 0 0 1 big.bin BlockSize=4096 MinimalBlocks=1
  one_way zarvane unlimited "block 4096, minimal on, streaming" 0 0 1 big.bin BlockSize=4096 MinimalBlocks=1 \
    DisableAck=1
  one_way lrzsz unlimited "sz -b -8" 0 0 1 big.bin -b -8
}

# zarvane receive where nothing ever comes: its CPU from /proc, while the
# other end (a sleeping command) keeps the line up.
section_idle() {
  progress "idle: zarvane receive on a silent line for ${idle_seconds}s"
  run_number=$((run_number + 1))
  local dir=$work/$(printf '%02d' "$run_number")-idle
  mkdir -p "$dir/a"
  zarvane_profile "$dir/profile" BlockSize=1024
  local side
  side=$(zarvane_side "$dir/profile" "$rate" receive)
  (cd "$dir" && exec "$linesim" --quiet --rate "$rate" --timeout $((idle_seconds + 60)) \
    --a "exec:cd a && echo \$\$ > ../pid && exec $side 2>../a.err" --b "exec:sleep $((idle_seconds + 30))") &
  linesim_pid=$!
  local i
  for i in $(seq 100); do [ -s "$dir/pid" ] && break; sleep 0.1; done
  local pid ticks_per_second start end
  pid=$(cat "$dir/pid")
  ticks_per_second=$(getconf CLK_TCK)
  start=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep "$idle_seconds"
  end=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo "")
  kill "$linesim_pid" 2>/dev/null || true
  wait "$linesim_pid" 2>/dev/null || true
  linesim_pid=""
  local status=ok cpu=-
  if [ -z "$end" ]; then
    status=ended-early
  else
    cpu=$(awk -v t=$((end - start)) -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t / hz }')
  fi
  add_row idle zarvane "receive, silent line" "$rate" 0 - 0 "$idle_seconds" "$status" 0 "$cpu" - - - - 0
}

# Many transfers at once, each on its own line and simulator, all started
# together: one row with the wall time of the slowest, its status, the
# bytes that arrived right, the CPU of all sides (A: the senders, B: the
# receivers, line: the simulators) and the lowest efficiency of them in the
# variant column's note.
many_at_once() {  # tool count options...
  local tool=$1 count=$2
  shift 2
  local sent=$work/files/many.bin bytes i
  bytes=$(stat -c %s "$sent")
  progress "cpu: $count $tool transfers at once, rate $rate"
  local dirs=() pids=() first=$run_number
  for ((i = 0; i < count; i++)); do
    run_number=$((run_number + 1))
    local dir=$work/$(printf '%02d' "$run_number")-many-$tool-$i command_a command_b name
    mkdir -p "$dir/a/in" "$dir/b/in"
    if [ "$tool" = zarvane ]; then
      zarvane_profile "$dir/pa" "$@"
      zarvane_profile "$dir/pb" "$@"
      command_a=$(zarvane_side "$dir/pa" "$rate" send "$sent")
      command_b=$(zarvane_side "$dir/pb" "$rate" receive)
    else
      printf -v command_a 'sz -q %s %q' "$*" "$sent"
      command_b="rz -q -b -y"
    fi
    local timer="/usr/bin/time -f '%U %S' -o"
    (cd "$dir" && /usr/bin/time -f '%U %S' -o cpu_line "$linesim" --quiet --rate "$rate" --timeout \
      "$(timeout_for "$rate" "$bytes")" --report report \
      --a "exec:cd a/in && $timer ../../cpu_a $command_a 2>../../a.err" \
      --b "exec:cd b/in && $timer ../../cpu_b $command_b 2>../../b.err"; echo $? > exit) &
    pids+=($!)
    dirs+=("$dir")
  done
  wait "${pids[@]}"
  local status=ok correct=0 slowest=0 lowest=1000 a=0 b=0 line=0 dir seconds
  for dir in "${dirs[@]}"; do
    seconds=$(report_value "$dir/report" elapsed_seconds)
    local got
    local received
    received=$(arrived "$dir/b/in" many.bin)
    got=$(correct_bytes "$sent" "$received")
    correct=$((correct + got))
    [ "$(cat "$dir/exit")" = 0 ] && cmp -s "$sent" "$received" || status=failed
    slowest=$(awk -v x="$slowest" -v y="${seconds:-0}" 'BEGIN { print (y > x ? y : x) }')
    lowest=$(awk -v x="$lowest" -v g="$got" -v s="${seconds:-0}" -v r="$rate" \
      'BEGIN { e = (s > 0 ? 100 * g / s / (r / 10) : 0); print (e < x ? e : x) }')
    a=$(awk -v x="$a" -v y="$(cpu_of "$dir/cpu_a")" 'BEGIN { print x + y }')
    b=$(awk -v x="$b" -v y="$(cpu_of "$dir/cpu_b")" 'BEGIN { print x + y }')
    line=$(awk -v x="$line" -v y="$(line_cpu_of "$dir")" 'BEGIN { print x + y }')
  done
  local variant="$count at once, $( [ "$tool" = zarvane ] && echo "${*:-defaults}" || echo "sz $*"), lowest $(printf '%.1f' "$lowest")%"
  add_row cpu "$tool" "$variant" "$rate" 0 1 "$((bytes * count))" "$slowest" "$status" "$correct" "$a" "$b" "$line" \
    - - 0
}

section_cpu() {
  # Receiving at 115200: the receiver's CPU per MiB is column B.
  one_way zarvane cpu "receive, defaults" "$rate" 0 1 one.bin BlockSize=1024
  one_way lrzsz cpu "receive, sz -b -8" "$rate" 0 1 one.bin -b -8
  local count
  for count in "${many_counts[@]}"; do
    many_at_once zarvane "$count" BlockSize=1024
    many_at_once lrzsz "$count" -b -8
  done
  one_way zarvane cpu "unlimited, defaults" 0 0 1 half.bin BlockSize=1024
  one_way zarvane cpu "unlimited, block 4096, minimal on" 0 0 1 big.bin BlockSize=4096 MinimalBlocks=1
  one_way lrzsz cpu "unlimited, sz -b -8, 32 MiB" 0 0 1 half.bin -b -8
  one_way lrzsz cpu "unlimited, sz -b -8" 0 0 1 big.bin -b -8
}

# Zarvane's default settings (as a fresh profile has them), this build's and
# the old one's, beside lrzsz's two ways, on one line. The variant says what
# the line is; each is run `repeats` times.
line_fit_case() {  # section-variant line_rate ber seeds repeats file line options...
  local variant=$1 line_rate=$2 ber=$3 seeds=$4 repeats=$5 file=$6 seed repeat
  shift 6
  line_extra=("$@")
  for seed in $seeds; do
    for repeat in $(seq "$repeats"); do
      one_way zarvane line-fit "$variant, default settings" "$line_rate" "$ber" "$seed" "$file" BlockSize=1024
      if [ -n "$old_zarvane" ]; then
        zarvane_program=$old_zarvane one_way zarvane-old line-fit "$variant, default settings" "$line_rate" "$ber" \
          "$seed" "$file" BlockSize=1024
      fi
      one_way lrzsz line-fit "$variant, sz -b" "$line_rate" "$ber" "$seed" "$file" -b
      one_way lrzsz line-fit "$variant, sz -b -w 8192" "$line_rate" "$ber" "$seed" "$file" -b -w 8192
    done
  done
  line_extra=()
}

section_line_fit() {
  local seeds_text="${seeds[*]}" twice=2
  ((quick)) && twice=1
  line_fit_case "bit errors 1e-4" "$rate" 1e-4 "$seeds_text" 1 fit64.bin
  line_fit_case "bit errors 1e-4, unlimited" 0 1e-4 "$seeds_text" 1 fit256.bin
  line_fit_case "round trip 20 ms" 0 0 1 "$twice" fit1m.bin --latency 10
  line_fit_case "round trip 100 ms" 0 0 1 "$twice" fit1m.bin --latency 50
  line_fit_case "receiver takes 80%, 4 KiB buffer" "$rate" 0 1 1 fit256.bin --receiver-share-ab 0.8
}

start=$(date +%s)
progress "results go to $results; work directory $work"
section_chosen one-way && section_one_way
section_chosen both-ways && section_both_ways
section_chosen ber && section_ber
section_chosen unlimited && section_unlimited
section_chosen idle && section_idle
section_chosen cpu && section_cpu
section_chosen line-fit && section_line_fit
progress "done in $(( $(date +%s) - start ))s"

mkdir -p "$(dirname "$results")"
if ((sections_set)) && [ -s "$results" ]; then
  # The rows of the sections not run stay, in the order of the sections.
  merged=$work/merged.tsv
  head -n1 "$rows" > "$merged"
  for name in ${all_sections//,/ }; do
    if section_chosen "$name"; then from=$rows; else from=$results; fi
    awk -F'\t' -v s="$name" 'NR > 1 && $1 == s' "$from" >> "$merged"
  done
  cp "$merged" "$rows"
fi
cp "$rows" "$results"

# --- the table ---------------------------------------------------------------

awk -F'\t' '
  NR == 1 { next }
  {
    cpu_mib = "-"
    if ($3 != "receive, silent line" && $13 != "-" && $14 != "-" && $7 > 0)
      cpu_mib = sprintf("%.3f/%.3f", $13 / ($7 / 1048576), $14 / ($7 / 1048576))
    idle = $1 == "idle"
    printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", $1, $2, $3, ($4 == 0 ? "unlimited" : $4),
      $5, $6, $8, $9, (idle ? "-" : $4 == 0 ? sprintf("%.2f MB/s", $11 / 1e6) : $11 " B/s"),
      ($12 == "-" ? "-" : $12 "%"),
      (idle ? sprintf("%.2f%% of a core", 100 * $13 / $8) : cpu_mib)
  }' "$rows" |
  { printf 'section\ttool\tvariant\trate\tber\tseed\tseconds\tstatus\tgoodput\tefficiency\tCPU s/MiB A/B\n'; cat; } |
  column -t -s $'\t'

if [ -n "$plots" ]; then
  "$repo/scripts/bench_plot.sh" "$results" "$plots"
fi
