#!/usr/bin/env bash
# Only the files the user named leave: a case variant and a link beside a
# named file stay home, and a name holding '*' is not matched again. The
# receiving side warns when others may write in its download directory.
set -euo pipefail
zarvane=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p shared in back
echo mine > shared/notes.txt
echo secret > secret
ln -s ../secret shared/NOTES.txt
echo star > 'shared/a*.txt'
echo ab > shared/ab.txt
chmod 1777 in

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The '\*' keeps the host's expansion to the one file of that name.
"$zarvane" --profile a send shared/notes.txt 'shared/a\*.txt' --dir back \
  --line "exec:$zarvane --profile b receive --dir in --line stdio 2>$work/b.err" 2> a.err ||
  fail "send ended with $?: $(cat a.err)"
[ "$(ls in | sort | tr '\n' ' ')" = "a*.txt notes.txt " ] || fail "received: $(ls in | tr '\n' ' ')"
[ "$(cat in/notes.txt 2>/dev/null)" = mine ] || fail "notes.txt is not the named file"
[ "$(cat in/a*.txt 2>/dev/null)" = star ] || fail "a*.txt is not the named file"
grep -q "other users can create files in the download directory $work/in" b.err ||
  fail "no warning of the shared directory: $(cat b.err)"
grep -q "other users can create files" a.err && fail "a private directory was warned of"

[ "$failures" -eq 0 ] || exit 1
echo "exact names: only the named files were sent"
