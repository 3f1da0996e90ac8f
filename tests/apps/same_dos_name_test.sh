#!/usr/bin/env bash
# Crash recovery between two zarvane processes, with two long names that
# shorten to the same DOS name, sent one transfer after the other: the file
# that arrived first is no part of the second, so it is kept under the
# numbered DOS name and the second arrives whole beside it. Both sides keep
# to the plain protocol (Extensions=0): between two zarvanes the real names
# would never clash.
set -euo pipefail
zarvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p a/out a/in b/in
head -c 30000 /dev/urandom > a/out/longname_alpha.txt
head -c 20000 /dev/urandom > a/out/longname_beta.txt
for side in a b; do
  "$zarvane" --profile "$side/profile" settings --set CrashRecovery=1 Extensions=0 "ErrorLogFile=$work/$side/error.log" >/dev/null
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

send() {  # file
  "$zarvane" --quiet --profile a/profile send "a/out/$1" --dir a/in \
    --line "exec:$zarvane --quiet --profile b/profile receive --dir b/in --line stdio 2>>b/stderr" 2>>a/stderr ||
    fail "sending $1: exit $?"
}

send longname_alpha.txt
cmp -s a/out/longname_alpha.txt b/in/LONGNAME.TXT || fail "first transfer: LONGNAME.TXT"
send longname_beta.txt
cmp -s a/out/longname_beta.txt b/in/LONGNAME.TXT || fail "second transfer: LONGNAME.TXT is not the second file"
cmp -s a/out/longname_alpha.txt b/in/LONGNA~1.TXT || fail "second transfer: the first file was not kept"
grep -q "Another file is here as '$work/b/in/LONGNAME.TXT': kept as '$work/b/in/LONGNA~1.TXT'" b/error.log ||
  fail "the receiver did not name both files: $(cat b/error.log)"
[ "$(ls b/in | wc -l)" -eq 2 ] || fail "files in the download directory: $(ls b/in)"

echo "$failures failed"
[ "$failures" -eq 0 ]
