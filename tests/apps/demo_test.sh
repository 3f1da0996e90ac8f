#!/usr/bin/env bash
# `zarvane demo` works in a directory of its own that nobody could prepare:
# a link planted where an old demo of the same process id would have put
# its directory leads to another user's file, and that file stays as it
# was while the demo still ends with every file identical.
set -uo pipefail
zarvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/planted/alice/outbox"
echo "someone else's file" > "$work/victim"
cp "$work/victim" "$work/victim.before"
ln -s "$work/victim" "$work/planted/alice/outbox/alice1.bin"
failed=0
# The subshell's process id is the demo's once it execs.
out=$(TMPDIR="$work/tmp" bash -c 'ln -s "$1/planted" "$1/tmp/zarvane-demo-$$"; exec "$2" demo' _ "$work" "$zarvane" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || ! grep -q "every file identical" <<<"$out"; then
  echo "FAIL: demo exit $rc"; echo "$out"; failed=1
fi
# One side speaks on the terminal, the other's result is named as his;
# never two unlabelled result lines.
results=$(grep -c "^zarvane: transfer complete" <<<"$out")
if [ "$results" -ne 1 ] || ! grep -q "^  bob's result: transfer complete: 3 files sent, 3 received" <<<"$out"; then
  echo "FAIL: $results unlabelled result lines, and bob's: $(grep "bob's result" <<<"$out")"; failed=1
fi
if grep -E "(^|[^0-9])1 seconds" <<<"$out"; then
  echo "FAIL: '1 seconds'"; failed=1
fi
if ! cmp -s "$work/victim" "$work/victim.before"; then
  echo "FAIL: the demo wrote through a planted link"; failed=1
fi
[ -z "$(ls "$work/tmp" | grep -v '^zarvane-demo-[0-9]*$')" ] || { echo "FAIL: the demo left its directory behind"; failed=1; }
[ "$failed" -eq 0 ] && echo "demo checked"
exit "$failed"
