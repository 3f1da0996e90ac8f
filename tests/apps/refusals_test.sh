#!/usr/bin/env bash
# What was refused or left out is heard: a tree to a remote that takes no
# trees names each refused entry and ends with status 6, what the tree
# leaves out is counted in one line, directories are counted apart from
# files, every file refused by the receiver is 6 on both sides with the
# receiver's reasons shown, and an --allow no caller could satisfy is
# refused at the start.
set -euo pipefail
zarvane=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has() { grep -qF -- "$2" "$1" || fail "$1 lacks '$2': $(cat "$1")"; }

# 4 files and 6 directories, with 2 hidden names and a link left out.
mkdir -p tree/a/b tree/c/d tree/e in back
for f in tree/f1 tree/a/f2 tree/a/b/f3 tree/c/f4; do echo "$f" > "$f"; done
echo h > tree/.hidden
mkdir tree/.config && echo x > tree/.config/y
ln -s f1 tree/link

run() {   # run NAME SENDER-ARGS -- RECEIVER-ARGS; statuses in NAME.rc
  local name=$1; shift
  local sender=() receiver=()
  while [ "$1" != -- ]; do sender+=("$1"); shift; done
  shift
  receiver=("$@")
  set +e
  timeout 60 "$zarvane" --profile a send "${sender[@]}" --dir back \
    --line "exec:$zarvane --profile b receive ${receiver[*]} --line stdio 2>$work/$name.b.err; echo \$? >$work/$name.b.rc" \
    2>"$name.a.err"
  echo $? >"$name.a.rc"
  set -e
}

run notrees -r tree -- --no-extensions --dir in
[ "$(cat notrees.a.rc)" = 6 ] || fail "a tree refused whole ended with $(cat notrees.a.rc), not 6"
has notrees.a.err "zarvane: left out: 2 hidden, 1 link; --hidden takes hidden ones"
[ "$(grep -c "': the remote does not take directory trees" notrees.a.err)" = 10 ] ||
  fail "not each of the 10 entries named: $(cat notrees.a.err)"
has notrees.a.err "Not sending '$work/tree/a/b/f3': the remote does not take directory trees"
has notrees.a.err "zarvane: some files were skipped or refused: 0 of 4 files and 0 of 6 directories sent, 0 received (exit code 6)"

run tree -r tree -- --dir in
[ "$(cat tree.a.rc)" = 0 ] || fail "the tree: status $(cat tree.a.rc): $(cat tree.a.err)"
has tree.a.err "zarvane: transfer complete: 4 files and 6 directories sent, 0 received (exit code 0)"
has tree.b.err "zarvane: transfer complete: 0 files sent, 4 files and 6 directories received (exit code 0)"
[ "$(cat in/tree/a/b/f3)" = tree/a/b/f3 ] || fail "the tree did not arrive"

# Every file refused by the receiver: a link and a directory stand under
# their names, which no setting replaces.
mkdir in2
echo one >one.txt
echo two >two.txt
ln -s /etc/passwd in2/one.txt
mkdir in2/two.txt
for overwrite in "" --overwrite; do
  run refused one.txt two.txt -- $overwrite --dir in2
  [ "$(cat refused.a.rc)" = 6 ] || fail "sender, all refused ($overwrite): status $(cat refused.a.rc), not 6"
  [ "$(cat refused.b.rc)" = 6 ] || fail "receiver, all refused ($overwrite): status $(cat refused.b.rc), not 6"
  has refused.a.err "0 of 2 files sent, 0 received (exit code 6)"
  has refused.b.err "0 files sent, 0 of 2 received (exit code 6)"
  has refused.b.err "Not receiving '$work/in2/one.txt': a symbolic link of that name is there; only a file is ever replaced (rename or remove it to let the file in)"
  has refused.b.err "Not receiving '$work/in2/two.txt': a directory of that name is there; only a file is ever replaced"
done
[ "$(readlink in2/one.txt)" = /etc/passwd ] || fail "the link was touched"

# Listening where no allowed caller can come from is refused at once.
set +e
timeout 10 "$zarvane" --profile b receive --dir in --line listen:127.0.0.1:47391 --allow 10.9.9.9 2>allow.err
status=$?
set -e
[ "$status" = 3 ] || fail "--allow that lets in no one: status $status, not 3"
has allow.err "zarvane: --allow 10.9.9.9 lets in no one: listening on 127.0.0.1 only this machine can connect (from 127.0.0.1); listen:0.0.0.0:PORT listens beyond it"

[ "$failures" -eq 0 ] || exit 1
echo "refusals: each one heard, counted and ended with its status"
