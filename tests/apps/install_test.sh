#!/usr/bin/env bash
# `cmake --install` lays out a tree that works on its own: the program in
# bin, the module and the platform library in lib/zarvane, and a first run
# makes the profile's link to the installed module, whatever lies nearby.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
libdir=$(cd "$work/usr" && ls -d lib*/zarvane | head -n 1)
for f in bin/zarvane bin/zvlinesim "$libdir/zarvane.dlp" "$libdir/libzvplatform.so" share/man/man1/zarvane.1 \
         share/man/man1/zvlinesim.1; do
  [ -e "$work/usr/$f" ] || fail "not installed: $f"
done
# Modules lying about where an old lookup went (a build tree's place
# relative to the program, beside the program) are never the one loaded.
mkdir -p "$work/src"
cp "$work/usr/$libdir/libzvplatform.so" "$work/src/zarvane.dlp"
cp "$work/usr/$libdir/libzvplatform.so" "$work/usr/bin/zarvane.dlp"
export HOME="$work/home" XDG_CONFIG_HOME=
unset ZARVANE_MODULE
zarvane="$work/usr/bin/zarvane"
"$zarvane" settings >/dev/null || fail "settings on a fresh profile"
link="$HOME/.config/zarvane/zarvane.dlp"
[ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$work/usr/$libdir/zarvane.dlp")" ] ||
  fail "the profile's link does not lead to the installed module"
# A transfer with the installed tree alone.
mkdir -p "$work/a" "$work/b"
head -c 40000 /dev/urandom > "$work/a/x.bin"
"$zarvane" --quiet send "$work/a/x.bin" --dir "$work/a" \
  --line "exec:$zarvane --quiet --profile $work/bprofile receive --dir $work/b --line stdio 2>/dev/null" 2>/dev/null ||
  fail "transfer with the installed program: exit $?"
cmp -s "$work/a/x.bin" "$work/b/x.bin" || fail "the file did not arrive identical"
[ "$failures" -eq 0 ] && echo "installed tree works"
exit "$failures"
