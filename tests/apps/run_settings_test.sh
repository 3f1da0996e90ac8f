#!/usr/bin/env bash
# The choices of one run (--resume, --overwrite ...) live in a copy of the
# profile's INI that cannot outlive the run: a run that ends removes its
# copy, one killed with SIGKILL leaves nothing in $TMPDIR and its copy goes
# with the next run, and a run still going keeps its copy whatever another
# run on the same profile does. The profile's own INI never takes a choice.
set -uo pipefail
zarvane=$(realpath "$1")
work=$(mktemp -d)
trap 'kill -9 $(jobs -p) 2>/dev/null; [ -s "$work/line.pid" ] && kill "$(cat "$work/line.pid")" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" in
profile=$work/profile
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
copies() { ls -d "$profile"/run-* 2>/dev/null; }

"$zarvane" --profile "$profile" settings --set MaxError=7 >/dev/null || fail "settings --set"
cp "$profile/zarvane.INI" ini.before

# A run with a choice, waiting on a line that says nothing.
"$zarvane" --profile "$profile" receive --resume --dir in \
  --line "exec:echo \$\$ > $work/line.pid; exec sleep 60" 2>first.log &
first=$!
for _ in $(seq 100); do grep -q "^CrashRecovery=1" "$profile"/run-*/zarvane.INI 2>/dev/null && break; sleep 0.1; done
copy=$(copies)
[ -n "$copy" ] && grep -q "^MaxError=7" "$copy/zarvane.INI" ||
  fail "the waiting run's copy of the settings: '$copy'"

# Another run on the same profile, which ends: its own copy goes, the
# first run's stays.
"$zarvane" --profile "$profile" receive --overwrite --dir in --line "exec:true" 2>second.log
[ "$(copies)" = "$copy" ] || fail "after a second run, the copies are '$(copies)', not the first run's '$copy'"

kill -9 "$first"
wait "$first" 2>/dev/null
[ -z "$(ls -A "$TMPDIR")" ] || fail "left in \$TMPDIR after kill -9: $(ls -A "$TMPDIR")"
# The next run with a choice takes the killed run's copy away.
"$zarvane" --profile "$profile" receive --resume --dir in --line "exec:true" 2>third.log
[ -z "$(copies)" ] || fail "the killed run's copy outlived the next run: $(copies)"
cmp -s ini.before "$profile/zarvane.INI" || fail "the profile's INI changed: $(diff ini.before "$profile/zarvane.INI")"

[ $failed -eq 0 ] && echo "no run's settings outlive it"
exit $failed
