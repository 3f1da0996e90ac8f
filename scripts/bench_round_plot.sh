#!/usr/bin/env bash
# Draws one round's goals against lrzsz (docs/bench-round4.tsv: row, ratio,
# goal, what) as bars of Zarvane's figure over lrzsz's, each beside its goal.
# Usage: scripts/bench_round_plot.sh ROUND.tsv OUT.png
set -euo pipefail
if (($# != 2)); then
  echo "usage: scripts/bench_round_plot.sh ROUND.tsv OUT.png" >&2
  exit 2
fi
command -v gnuplot > /dev/null || { echo "bench_round_plot: gnuplot is missing (apt-get install gnuplot-nox)" >&2; exit 3; }
data=$(mktemp)
trap 'rm -f "$data"' EXIT
# Rows from the top down: the last row of the table is drawn lowest.
tail -n +2 "$1" | awk -F'\t' '{ n = NR; row[n] = $1; ratio[n] = $2; goal[n] = $3 }
  END { for (i = 1; i <= n; i++) printf "%d\t%s\t%s\t\"%s\"\n", n - i, ratio[i], goal[i], row[i] }' > "$data"
gnuplot <<GNUPLOT
set terminal pngcairo size 1000,640 font ",10"
set output "$2"
set title "Fourth round: Zarvane over lrzsz (1 = level; bars past their goal's mark meet it)"
set logscale x 10
set xrange [0.008:40]
set xlabel "Zarvane's figure over lrzsz's (log scale)"
set ytics nomirror
set yrange [-0.7:*]
set grid xtics
set style fill solid 0.6
unset key
plot "$data" using (sqrt(\$2 * 0.008)):1:(0.008):(\$2):(\$1 - 0.35):(\$1 + 0.35):ytic(4) with boxxyerror lc rgb "#3b7dd8", \
     "$data" using 3:1 with points pt 7 ps 1.2 lc rgb "#d62728", \
     "$data" using (\$2 * 1.15):1:(sprintf("%g", \$2)) with labels left
GNUPLOT
