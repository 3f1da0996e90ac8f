#!/usr/bin/env bash
# zvlinesim as people run it: commands, ptys and sockets joined through the
# simulated line. Usage: zvlinesim_test.sh ZVLINESIM CASE
set -euo pipefail
sim=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
# value KEY REPORT: one value of a key=value report.
value() { sed -n "s/^$1=//p" "$2"; }
# A command that sends FILE and stores what it receives in GOT; exec leaves
# only the background cat holding the line's output, so its end is the
# sender's end of file.
send_and_keep() { echo "exec:cat $1 & exec cat > $2"; }
# Waits until the simulator has published its pty paths and addresses.
wait_for() { for _ in $(seq 200); do [ -s "$1" ] && return 0; sleep 0.02; done; fail "no $1"; }

case $2 in
intact)
    # Different amounts each way at once, unlimited rate: every byte arrives.
    head -c 3000000 /dev/urandom > a.bin
    head -c 1234567 /dev/urandom > b.bin
    "$sim" --rate 0 --a "$(send_and_keep a.bin a.got)" --b "$(send_and_keep b.bin b.got)" --report r --quiet \
        || fail "exit status $?"
    cmp a.bin b.got && cmp b.bin a.got
    [ "$(value ab.bytes_out r)" = 3000000 ] && [ "$(value ba.bytes_out r)" = 1234567 ] || fail "counts: $(cat r)"
    [ "$(value end r)" = finished ] && [ "$(value a.exit_status r)" = 0 ] || fail "report: $(cat r)"
    ;;
rate)
    # 11520 bytes at 115200 bps are one second of line time.
    head -c 11520 /dev/urandom > a.bin
    start=$(date +%s%N)
    "$sim" --rate 115200 --a 'exec:cat a.bin' --b 'exec:cat > b.got' --quiet --report r || fail "exit status $?"
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    cmp a.bin b.got
    # Never faster than the line; slower only by a loaded machine's margin.
    [ "$elapsed_ms" -ge 950 ] && [ "$elapsed_ms" -le 4000 ] || fail "took $elapsed_ms ms"
    ;;
faults)
    # The same seed gives the same faults and counts; another seed others.
    head -c 400000 /dev/urandom > a.bin
    line=(--rate 0 --ber 1e-5 --loss 1e-4 --noise 1e-4 --noise-length 2-9 --quiet)
    for run in 1 2; do
        "$sim" "${line[@]}" --seed 11 --a 'exec:cat a.bin' --b "exec:cat > got$run" --report r$run
    done
    "$sim" "${line[@]}" --seed 12 --a 'exec:cat a.bin' --b 'exec:cat > other' --report r3
    cmp got1 got2 || fail "same seed, different bytes"
    diff <(grep -v elapsed r1) <(grep -v elapsed r2) || fail "same seed, different report"
    ! cmp -s got1 other || fail "another seed, same bytes"
    ! cmp -s got1 a.bin || fail "no faults at all"
    for kind in bit_errors bytes_lost noise_bursts; do
        [ "$(value ab.$kind r1)" -gt 0 ] || fail "no $kind: $(cat r1)"
    done
    in=$(value ab.bytes_in r1) lost=$(value ab.bytes_lost r1) noise=$(value ab.noise_bytes r1)
    [ "$(stat -c %s got1)" -eq $((in - lost + noise)) ] || fail "received size does not add up: $(cat r1)"
    [ "$(value ab.bytes_out r1)" -eq $((in - lost + noise)) ] || fail "bytes_out does not add up: $(cat r1)"
    ;;
pty)
    # A program on the pty sends 5000 bytes and gets them echoed back by a
    # command that ends after 5000; then the pty is hung up and all ends.
    head -c 5000 /dev/urandom > a.bin
    "$sim" --rate 0 --timeout 20 --a pty --b 'exec:head -c 5000' --pty-paths paths --report r --quiet &
    simulator=$!
    wait_for paths
    device=$(value a paths)
    [ -c "$device" ] || fail "no pty at '$device'"
    exec 3<>"$device"
    cat a.bin >&3
    head -c 5000 <&3 > got
    exec 3<&-
    wait "$simulator" || fail "exit status $?"
    cmp a.bin got
    [ "$(value end r)" = finished ] || fail "report: $(cat r)"
    ;;
tcp)
    # Two simulators in a row, joined by listen: and tcp:.
    head -c 200000 /dev/urandom > a.bin
    head -c 100000 /dev/urandom > b.bin
    "$sim" --rate 0 --timeout 20 --a "$(send_and_keep a.bin a.got)" --b listen:0 --pty-paths paths --quiet &
    listener=$!
    wait_for paths
    "$sim" --rate 0 --timeout 20 --a "tcp:$(value b paths)" --b "$(send_and_keep b.bin b.got)" --quiet \
        || fail "connecting side: exit status $?"
    wait "$listener" || fail "listening side: exit status $?"
    cmp a.bin b.got && cmp b.bin a.got
    ;;
drop)
    # After 1000 bytes A to B the carrier drops: B has exactly those, and A
    # loses its line too although B never closed its output.
    head -c 100000 /dev/urandom > a.bin
    status=0
    "$sim" --rate 0 --timeout 10 --drop-after-ab 1000 --a "$(send_and_keep a.bin a.got)" \
        --b 'exec:cat > b.got; echo late' --report r --quiet || status=$?
    [ "$status" != 124 ] || fail "the commands did not end"
    cmp -n 1000 a.bin b.got && [ "$(stat -c %s b.got)" = 1000 ] || fail "B got $(stat -c %s b.got) bytes"
    [ -f a.got ] && [ ! -s a.got ] || fail "A received something"
    [ "$(value end r)" = carrier-lost ] && [ "$(value ab.carrier_lost r)" = 1 ] || fail "report: $(cat r)"
    ;;
timeout)
    status=0
    "$sim" --timeout 0.3 --a 'exec:sleep 30' --b 'exec:cat' --report r --quiet || status=$?
    [ "$status" = 124 ] || fail "exit status $status"
    [ "$(value end r)" = timeout ] && [ "$(value a.signal r)" = 9 ] || fail "report: $(cat r)"
    ;;
exit_status)
    # A's non-zero status wins, else B's.
    status=0
    "$sim" --rate 0 --a 'exec:exit 0' --b 'exec:exit 7' --quiet || status=$?
    [ "$status" = 7 ] || fail "B's status: $status"
    status=0
    "$sim" --rate 0 --a 'exec:exit 5' --b 'exec:exit 7' --quiet || status=$?
    [ "$status" = 5 ] || fail "A's status: $status"
    ;;
command_line)
    "$sim" --help > help
    grep -q 'Exit status' help && grep -q -- '--rate BPS=115200' help || fail "help: $(cat help)"
    for bad in "--a pty" "--a bogus --b pty" "--a pty --b pty --rate -1" "--a pty --b pty --ber 2" \
        "--a pty --b pty --noise 1/h" "--a pty --b pty --noise-length 9-2" "--a tcp:host --b pty" \
        "--a pty --b pty --timeout 0" "--a pty --b pty --frobnicate"; do
        status=0
        # shellcheck disable=SC2086
        "$sim" $bad 2> message || status=$?
        [ "$status" = 2 ] && [ -s message ] || fail "'$bad': exit status $status, message '$(cat message)'"
    done
    ;;
*)
    fail "no case $2"
    ;;
esac
echo "$2: passed"
