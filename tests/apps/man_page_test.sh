#!/usr/bin/env bash
# The man pages are the whole manual: every long option that a program's
# --help and each of its subcommands' --help print appears in its page.
#   man_page_test.sh ZARVANE ZVLINESIM DOCS_DIR
set -uo pipefail
zarvane=$1 zvlinesim=$2 docs=$3
failed=0

# page_text PAGE: the page's source with roff's escaped minus signs and
# font changes taken out.
page_text() {
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"
}

# check PAGE HELP_COMMAND...: every --option the command prints is on PAGE.
check() {
  local page=$1 text option
  shift
  text=$(page_text "$page")
  for option in $("$@" 2>&1 | grep -o -E -- '--[a-z][a-z-]*[a-z]' | sort -u); do
    grep -q -E -- "$option([^a-z-]|$)" <<<"$text" ||
      { echo "FAIL: $option ($*) is not in $(basename "$page")"; failed=$((failed + 1)); }
  done
}

check "$docs/zarvane.1" "$zarvane" --help
for command in send receive term demo settings; do
  check "$docs/zarvane.1" "$zarvane" "$command" --help
done
check "$docs/zvlinesim.1" "$zvlinesim" --help
# A page named in SEE ALSO that is ours exists.
for page in $(page_text "$docs/zarvane.1" | grep -o -E '(zarvane|zvlinesim) \(1\)' | cut -d' ' -f1); do
  [ -e "$docs/$page.1" ] || { echo "FAIL: zarvane.1 refers to $page(1), which is missing"; failed=$((failed + 1)); }
done
[ $failed -eq 0 ] && echo "all options in the man pages"
exit $failed
