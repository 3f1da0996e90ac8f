#!/usr/bin/env bash
# Bad input gets a clear message and a non-zero exit.
set -uo pipefail
zarvane=$1
foreign=$2   # a shared library that is not our module
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
expect() {   # expect "what the message must say" command...
  local want=$1
  shift
  local out
  out=$("$@" 2>&1)
  local rc=$?
  if [ $rc -eq 0 ] || ! grep -q -- "$want" <<<"$out"; then
    echo "FAIL: $* -> rc $rc: $out"
    failed=$((failed + 1))
  fi
}
# Bad command lines: status 3, and the message names what was wrong. The
# general options work after the subcommand as well as before it.
usage() {   # usage "word the message must name" arguments...
  local want=$1
  shift
  local out rc
  out=$("$zarvane" --profile p "$@" 2>&1)
  rc=$?
  if [ $rc -ne 3 ] || ! grep -q -- "$want" <<<"$out"; then
    echo "FAIL: usage error $* -> rc $rc: $out"
    failed=$((failed + 1))
  fi
}
usage "frob" frob
usage "--bogus" --bogus receive --line stdio
usage "--bogus" receive --bogus --line stdio
usage "--bogus" --bogus
usage "name a subcommand" --quiet
usage "--rate" demo --rate 12
usage "--rate" receive --line stdio --rate
usage "FILE" send --line stdio
usage "--dir" receive --line stdio --dir
usage "--set" settings --set
usage "--plain" receive --line stdio --plain --screen
# Keys in any case; values checked against what the settings dialog can
# show, for --set and for the choices of one run alike.
usage "--set BlockSize: the value is missing" settings --set BlockSize
usage "unknown setting 'Bogus'" settings --set Bogus=1
usage "Debug takes 0 to 3, not '9'" settings --set debug=9
usage "BlockSize takes 256, 1024, 2048 or 4096, not '512'" settings --set BLOCKSIZE=512
usage "AckWindow takes 0 to 1000, not '1001'" settings --set AckWindow=1001
usage "MaxError takes 1 to 255, not '0'" settings --set MaxError=0
usage "ErrorLogFile cannot hold a line break" settings --set $'ErrorLogFile=a\nb'
usage "--block-size: BlockSize takes 256, 1024, 2048 or 4096, not '64'" receive --line stdio --block-size 64
usage "--window: AckWindow takes 0 to 1000, not '-1'" receive --line stdio --window -1
usage "--block-size" send --line stdio --block-size
usage "--window excludes --stream" receive --line stdio --window 4 --stream
"$zarvane" settings --profile p --plain >/dev/null ||
  { echo "FAIL: --profile after the subcommand"; failed=$((failed + 1)); }
expect "no such file" "$zarvane" --profile p send missing.bin --line stdio
expect "unknown line" "$zarvane" --profile p receive --line bogus
expect "does not exist" "$zarvane" --profile p receive --line stdio --dir nowhere
expect "cannot connect" "$zarvane" --profile p receive --line tcp:127.0.0.1:1
expect "not writable" "$zarvane" --profile p receive --line stdio --dir /proc/self
expect "cannot open /dev/nonexistent" "$zarvane" --profile p receive --line /dev/nonexistent:9600
expect "not a serial device" "$zarvane" --profile p receive --line /dev/null
expect "unsupported rate" "$zarvane" --profile p receive --line /dev/null:12345
expect "say which line" "$zarvane" --profile p receive
expect "not a Zarvane module\|cannot load\|not found\|No such" env ZARVANE_MODULE=/nonexistent/zarvane.dlp "$zarvane" --profile m receive --line stdio
# A full disk (a file-size limit): the big file is skipped with a clear
# report, the small one arrives, and both sides end with 6, not 0.
mkdir -p fd/out fd/in
head -c 3000000 /dev/urandom > fd/out/big.bin
head -c 20000 /dev/urandom > fd/out/small.bin
port=$((20000 + RANDOM % 12000))
(ulimit -f 1000; exec "$zarvane" --quiet --profile fd/b receive --dir fd/in --line "listen:127.0.0.1:$port" 2>fd/b.log) &
receiver=$!
for i in $(seq 50); do
  rc=0
  "$zarvane" --quiet --profile fd/a send fd/out/big.bin fd/out/small.bin --line "tcp:127.0.0.1:$port" 2>fd/a.log || rc=$?
  [ "$rc" -ne 3 ] && break
  sleep 0.1
done
rc_receiver=0; wait "$receiver" || rc_receiver=$?
if [ "$rc" -ne 6 ] || [ "$rc_receiver" -ne 6 ] || ! grep -q "Disk write failure!" fd/b.log ||
   ! grep -q "File skipped by remote!" fd/a.log || ! cmp -s fd/out/small.bin fd/in/small.bin || [ -e fd/in/big.bin ]; then
  echo "FAIL: full disk: sender $rc, receiver $rc_receiver"; cat fd/a.log fd/b.log; failed=$((failed + 1))
fi
# A line that only echoes is no remote: exit 5, said in plain words, and
# no file written (the program would otherwise receive its own file).
mkdir -p echo/in
head -c 20000 /dev/urandom > echo/mine.bin
cp echo/mine.bin echo/orig.bin
rc=0
out=$(timeout 60 "$zarvane" --profile echo/p send echo/mine.bin --dir echo/in --line exec:cat 2>&1) || rc=$?
if [ "$rc" -ne 5 ] || ! grep -q "The line echoes this side's packets back: is Zarvane running at the other end?" <<<"$out" ||
   [ -n "$(ls -A echo/in)" ] || ! cmp -s echo/mine.bin echo/orig.bin; then
  echo "FAIL: echoing line: rc $rc, in/: $(ls -A echo/in): $out"; failed=$((failed + 1))
fi
# A remote that speaks ZMODEM (sz's first words, then rz's) is named at
# once, not waited for: exit 5 within seconds.
for start in 'rz\r**\030B00000000000000\r\212\021' '**\030B0100000023be50\r\212\021'; do
  rc=0
  began=$SECONDS
  out=$(timeout 60 "$zarvane" --profile echo/p receive --dir echo/in \
        --line "exec:printf '$start'; exec sleep 30" 2>&1) || rc=$?
  if [ "$rc" -ne 5 ] || ! grep -q "The remote speaks ZMODEM, not Zarvane" <<<"$out" ||
     [ $((SECONDS - began)) -gt 20 ]; then
    echo "FAIL: ZMODEM remote: rc $rc after $((SECONDS - began)) s: $out"; failed=$((failed + 1))
  fi
done
# A port that is taken.
port=$((20000 + RANDOM % 12000))   # below the ephemeral ports: no self-connection
socat "TCP-LISTEN:$port,bind=127.0.0.1,fork" /dev/null &
holder=$!
for i in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
expect "cannot listen" timeout 5 "$zarvane" --profile p receive --line "listen:127.0.0.1:$port"
kill $holder 2>/dev/null
expect "not a Zarvane module" env ZARVANE_MODULE="$foreign" "$zarvane" --profile q receive --line stdio
# A profile, module link or module another user could change is refused,
# as ssh refuses such files, with what to do about it.
mkdir -m 0775 shared
expect "profile directory shared is writable by others (mode 0775): chmod go-w shared" \
  "$zarvane" --profile shared receive --line stdio
cp "$foreign" open.dlp
chmod 0666 open.dlp
expect "module $PWD/open.dlp is writable by others" env ZARVANE_MODULE="$PWD/open.dlp" "$zarvane" --profile p settings
if [ "$(id -u)" -eq 0 ]; then
  mkdir theirs mine
  chown nobody theirs
  expect "profile directory theirs belongs to another user" "$zarvane" --profile theirs settings
  ln -s "$foreign" mine/zarvane.dlp
  chown -h nobody mine/zarvane.dlp
  expect "module link mine/zarvane.dlp belongs to another user" "$zarvane" --profile mine settings
fi
# Good settings land in the profile's INI file under the module's names.
"$zarvane" --profile p settings --set blocksize=2048 ACKWINDOW=0 >/dev/null &&
  grep -q '^BlockSize=2048' p/zarvane.INI && grep -q '^AckWindow=0' p/zarvane.INI ||
  { echo "FAIL: settings --set did not write the INI: $(cat p/zarvane.INI)"; failed=$((failed + 1)); }
# A settings file anyone may have edited: its values are shown, not obeyed.
mkdir -p edited
printf '[Settings]\r\nErrorLogFile=log\033]0;owned\007\342\200\256txt\r\n' > edited/zarvane.INI
shown=$("$zarvane" --plain --profile edited settings | grep ErrorLogFile)
[ "$shown" = 'ErrorLogFile=log\x1B]0;owned\x07\u202Etxt' ] ||
  { echo "FAIL: settings shows: $(cat -v <<<"$shown")"; failed=$((failed + 1)); }
# Under umask 077 the profile and the settings file are the user's alone.
(umask 077; "$zarvane" --profile private/p settings --set Debug=1 >/dev/null)
modes="$(stat -c %a private/p) $(stat -c %a private/p/zarvane.INI)"
[ "$modes" = "700 600" ] || { echo "FAIL: profile and INI under umask 077: $modes"; failed=$((failed + 1)); }
[ $failed -eq 0 ] && echo "all passed"
exit $failed
