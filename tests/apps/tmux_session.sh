# What every screen test sets up the same way, sourced by each:
#   . "$(dirname "$0")/tmux_session.sh" [PROGRAM...]
# The test is skipped (77) when tmux or one of the PROGRAMs it also needs is
# missing. It runs in a scratch directory, $work, with a tmux server of its
# own there (no user configuration, UTF-8 panes) that `tmx` drives; when the
# test ends the server, whatever the test left in the background and the
# directory go.
for program in tmux "$@"; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done
work=$(mktemp -d)
tmx() { tmux -u -f /dev/null -S "$work/tmux.sock" "$@"; }
trap 'tmx kill-server 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work" || exit 1
