#!/usr/bin/env bash
# What the manual says the program does, the program does:
# - every range of values the man page gives an option or a setting
#   ("N to M", "A, B or C") is what the program takes: the ends and each
#   value listed are taken, the values just outside and one between listed
#   values are refused;
# - every outcome the program can print on its result line is in the man
#   page's EXIT STATUS and in --help under its number, and the result line
#   the program prints in each situation below is the form the man page
#   gives, "zarvane: OUTCOME...(exit code S)", with the words the man page
#   gives for S.
#   docs_match_test.sh ZARVANE ZVLINESIM DOCS_DIR RESULT_SOURCE
set -uo pipefail
zarvane=$(realpath "$1") zvlinesim=$(realpath "$2") docs=$(realpath "$3") result_source=$(realpath "$4")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# The page's source with roff's escapes for minus signs, font changes and
# zero-width breaks taken out.
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' "$docs/zarvane.1")

# paragraphs SECTION: one line per tagged paragraph of the section,
# "TAG<TAB>TEXT", the tag being the line after .TP and the text what
# follows it up to the next paragraph.
paragraphs() {
  awk -v section="$1" '
    /^\.SH/ { flush(); inside = ($0 ~ "^\\.SH \"?" section); next }
    !inside { next }
    /^\.(TP|PP|SS)/ { flush(); want_tag = ($1 == ".TP"); next }
    want_tag { tag = $0; want_tag = 0; next }
    tag != "" { text = text " " $0 }
    function flush() { if (tag != "") print tag "\t" text; tag = ""; text = "" }
    END { flush() }' <<<"$page"
}

# The values a documented range names: "LOW HIGH" for "N to M", or the
# listed values for "A, B or C"; nothing where the text gives neither.
range_of() {
  local text=$1 found
  # Numbers inside a longer word (U+202A, 8N1) are not values.
  found=$(grep -o -E '(^|[ (])[0-9]+ to [0-9]+([^0-9]|$)' <<<"$text" | head -1 | grep -o -E '[0-9]+' | tr '\n' ' ')
  [ -n "$found" ] && { echo "to $found"; return; }
  found=$(grep -o -E '(^|[ (])([0-9]+, )*[0-9]+ or [0-9]+([^0-9]|$)' <<<"$text" | head -1 | grep -o -E '[0-9]+' |
    tr '\n' ' ')
  [ -n "$found" ] && echo "list $found"
}

# values_to_check KIND VALUE...: "VALUE taken|refused" lines.
values_to_check() {
  local kind=$1
  shift
  local values=("$@") low=$1 high=${*: -1} value
  if [ "$kind" = to ]; then
    echo "$low taken"
    echo "$high taken"
  else
    for value in "${values[@]}"; do echo "$value taken"; done
    # A value between two listed ones that is not listed itself.
    local between=$((low + 1))
    [[ " ${values[*]} " == *" $between "* ]] || echo "$between refused"
  fi
  ((low > 0)) && echo "$((low - 1)) refused"
  echo "$((high + 1)) refused"
}

# Options: tried on a receive whose line cannot open, so a value taken
# gets as far as the line, and one refused stops as a usage error.
mkdir -p in
option_takes() {  # OPTION VALUE: 0 taken, 1 refused, 2 neither
  local out
  out=$("$zarvane" --profile "$work/p" receive --dir "$work/in" --line fd:99 "$1" "$2" 2>&1)
  grep -q "no open descriptor 99" <<<"$out" && return 0
  grep -q -- "^zarvane: $1: .*" <<<"$out" && grep -q "Run 'zarvane --help'" <<<"$out" && return 1
  echo "$out"
  return 2
}
setting_takes() {  # KEY VALUE
  "$zarvane" --profile "$work/p" settings --set "$1=$2" >/dev/null 2>&1 && return 0
  [ $? -eq 3 ] && return 1
  return 2
}

check_ranges() {  # WHAT ("option" or "setting"), then "NAME<TAB>TEXT" lines on stdin
  local what=$1 name text range value expected got checked=0
  while IFS=$'\t' read -r name text; do
    range=$(range_of "$text")
    [ -n "$range" ] || continue
    while read -r value expected; do
      "${what}_takes" "$name" "$value"
      case $? in 0) got=taken ;; 1) got=refused ;; *) got="neither taken nor refused" ;; esac
      [ "$got" = "$expected" ] || fail "$what $name $value: the man page says $expected, the program: $got"
      checked=$((checked + 1))
    done < <(values_to_check $range)
  done
  echo "$what ranges: $checked values checked"
}

# Options with a value: ".BI --name ARG".
paragraphs OPTIONS | sed -n -E 's/^\.BI (--[a-z-]+) "[^"]*"\t/\1\t/p' | check_ranges option
# Settings: ".B Key", or several keys on one ".BR A ", " B" line.
paragraphs SETTINGS | while IFS=$'\t' read -r tag text; do
  for key in $(sed -E 's/^\.BR? //; s/"[^"]*"//g' <<<"$tag"); do
    [[ $key =~ ^[A-Z][A-Za-z]+$ ]] && printf '%s\t%s\n' "$key" "$text"
  done
done | check_ranges setting
for key in BlockSize MaxError AckWindow Debug; do
  grep -q -E "^\.B $key$" <<<"$page" || fail "the man page's SETTINGS no longer give $key its own paragraph"
done

# The outcomes the program knows, from its own table.
exit_status=$(awk '/^\.SH EXIT STATUS/ { on = 1; next } /^\.(SH|PP)/ { on = 0 } on' <<<"$page" | tr '\n' ' ')
help_text=$("$zarvane" send --help 2>&1 | tr '\n' ' ')
outcomes=0
while IFS=$'\t' read -r code words; do
  outcomes=$((outcomes + 1))
  grep -q -F "$code $words" <<<"$exit_status" || fail "the man page's EXIT STATUS lacks \"$code $words\""
  grep -q -F "$code $words" <<<"$help_text" || fail "zarvane send --help lacks \"$code $words\""
done < <(sed -n -E 's/^ *case ([0-9]+): return "([^"]*)";.*/\1\t\2/p' "$result_source")
((outcomes >= 5)) || fail "found only $outcomes outcomes in $result_source"

# The words the man page gives for a status: what follows it up to the
# first comma, semicolon, colon or parenthesis.
documented_words() {
  grep -o -E "(^| )$1 [^;,:(]*" <<<"$exit_status" | head -1 | sed -E "s/^ ?$1 //; s/ +$//"
}
# check_result SITUATION STATUS LOG: the log's last line is the documented
# form with the documented words for its status, and the status the one
# the line names.
check_result() {
  local situation=$1 status=$2 line words
  line=$(tail -n 1 "$3")
  words=$(documented_words "$status")
  if [[ $line =~ ^zarvane:\ ([^:]+)(:\ .*)?\ \(exit\ code\ ([0-9]+)\)$ ]]; then
    [ "${BASH_REMATCH[3]}" = "$status" ] || fail "$situation: exit $status, the line says ${BASH_REMATCH[3]}: $line"
    [ "${BASH_REMATCH[1]}" = "$words" ] || fail "$situation: the line says '${BASH_REMATCH[1]}', the man page '$words'"
  else
    fail "$situation: the last line is not the documented form: $line"
  fi
}

# The result lines the man page, the README and --help quote as examples.
readme=$(dirname "$docs")/README.md
examples=$( (tr '\n' ' ' <<<"$page"; tr '\n' ' ' <"$readme"; echo "$help_text") |
  grep -o -E '"zarvane: [a-z][^"]*\(exit code [0-9]+\)"' | tr -d '"')
[ -n "$examples" ] || fail "the man page quotes no result line"
while read -r example; do
  printf '%s\n' "$example" >example.log
  check_result "the example \"$example\"" "$(sed -E 's/.*\(exit code ([0-9]+)\)$/\1/' example.log)" example.log
done <<<"$examples"

mkdir -p a/in b/in
printf 'hello\n' > hello.txt
remote_receive="exec:$zarvane --profile b/p receive --dir b/in --line stdio 2>/dev/null"
"$zarvane" --quiet --profile a/p send hello.txt --dir a/in --line "$remote_receive" 2>sent.log
check_result "a file sent" $? sent.log
"$zarvane" --quiet --profile a/p receive --dir a/in --line "$remote_receive" 2>nothing.log
check_result "both sides only receive" $? nothing.log
# The remote has the file already and may not overwrite it.
"$zarvane" --quiet --profile a/p send hello.txt --dir a/in --line "$remote_receive" 2>refused.log
check_result "the remote refuses the file" $? refused.log
"$zarvane" --quiet --profile a/p receive --dir a/in --line "exec:sleep 0.2" 2>lost.log
check_result "the line goes away" $? lost.log

# Cancelled on one side while a file is on its way: a slow line, and the
# sending side's pid known from its shell.
head -c 400000 /dev/zero > big.bin
"$zvlinesim" --quiet --rate 200000 --timeout 60 \
  --a "exec:echo \$\$ > sender.pid; exec $zarvane --profile a/p send big.bin --dir a/in --line stdio 2>cancelled.log" \
  --b "exec:exec $zarvane --profile b/p receive --dir b/in --line stdio 2>remote.log" &
simulator=$!
for _ in $(seq 300); do grep -q "^Bytes received" remote.log 2>/dev/null && break; sleep 0.1; done
kill -INT "$(cat sender.pid)" || fail "the sender ended before it was cancelled"
wait "$simulator"
for side in cancelled remote; do
  status=$(sed -n -E 's/.*\(exit code ([0-9]+)\)$/\1/p' $side.log | tail -1)
  check_result "cancelled, $side side" "${status:-none}" $side.log
done
grep -q "(exit code 1)$" cancelled.log || fail "the cancelled side: $(tail -n 1 cancelled.log)"
grep -q "(exit code 2)$" remote.log || fail "the remote of the cancelled side: $(tail -n 1 remote.log)"

[ $failed -eq 0 ] && echo "the man page and --help match the program"
exit $failed
