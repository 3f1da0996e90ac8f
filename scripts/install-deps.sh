#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zarvane needs.
# Runs as root on Debian 12; asks apt only when something is missing, and
# keeps apt's own output in a log that is shown only when it fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libcli11-dev socat iproute2
  libdeflate-dev
  libncurses-dev tmux picocom
  libgif-dev libchafa-dev libglib2.0-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing ${#missing[@]} Debian packages that building and testing Zarvane needs (compilers, CMake, test and terminal libraries): ${missing[*]} ..."
  log=$(mktemp "${TMPDIR:-/tmp}/zarvane-apt-XXXXXX.log")
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps.sh: apt-get failed (its output above, also in $log)" >&2
    exit 1
  fi
  rm -f "$log"
fi
