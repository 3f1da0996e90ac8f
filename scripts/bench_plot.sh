#!/usr/bin/env bash
# Draws the plots of a scripts/bench.sh table (TSV) with gnuplot:
#   bench-efficiency.png  efficiency of each one-way variant at 115200 bps
#   bench-ber.png         goodput against the bit error rate, per tool and variant
#   bench-line-fit.png    the line-fit cases: Zarvane new and old, lrzsz's better way
# Usage: scripts/bench_plot.sh RESULTS.tsv OUTDIR
set -euo pipefail

if (($# != 2)); then
  echo "usage: scripts/bench_plot.sh RESULTS.tsv OUTDIR" >&2
  exit 2
fi
results=$1
out=$2
command -v gnuplot > /dev/null || { echo "bench_plot: gnuplot is missing (apt-get install gnuplot-nox)" >&2; exit 3; }
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# Column numbers by name, so the table may grow.
column_of() {
  head -n1 "$results" | tr '\t' '\n' | grep -nx "$1" | cut -d: -f1
}
section=$(column_of section)
tool=$(column_of tool)
variant=$(column_of variant)
ber=$(column_of ber)
goodput=$(column_of goodput_Bps)
efficiency=$(column_of efficiency_pct)
file_bytes=$(column_of file_bytes)
rate=$(column_of rate_bps)

# "1 MiB" or "256 KiB": the file size of a section's first row.
size_of() {
  awk -F'\t' -v s="$section" -v want="$1" -v f="$file_bytes" '
    NR > 1 && $s == want { b = $f; print (b % 1048576 == 0 ? b / 1048576 " MiB" : b / 1024 " KiB"); exit }' "$results"
}
rate_of() {
  awk -F'\t' -v s="$section" -v want="$1" -v r="$rate" 'NR > 1 && $s == want { print $r; exit }' "$results"
}

# One-way efficiency: one bar per variant, labelled "tool: variant".
awk -F'\t' -v s="$section" -v t="$tool" -v v="$variant" -v e="$efficiency" \
  'NR > 1 && $s == "one-way" { printf "\"%s: %s\"\t%s\n", $t, $v, $e }' "$results" > "$data/efficiency.dat"

gnuplot <<EOF
set terminal pngcairo size 900,500 font "sans,10"
set output "$out/bench-efficiency.png"
set title "One way, $(size_of one-way) at $(rate_of one-way) bps: file bytes per second / (rate / 10)"
set style data histograms
set style fill solid 0.8 border -1
set boxwidth 0.7
set ylabel "efficiency (%)"
set yrange [0:110]
set ytics 0,20,100
set grid ytics
set bmargin 7
set rmargin 12
set xtics rotate by -25 left
set key off
set datafile separator "\t"
plot "$data/efficiency.dat" using 2:xtic(1) linecolor rgb "#3a6ea5", \
     "" using 0:2:(sprintf("%.1f", \$2)) with labels offset 0,0.8
EOF

# Goodput against the bit error rate: the mean over seeds, one line per
# tool and variant, and the error-free one-way run of the same variant at 0.
awk -F'\t' -v s="$section" -v t="$tool" -v v="$variant" -v b="$ber" -v g="$goodput" '
  NR > 1 && $s == "ber" { key = $t ": " $v; sum[key, $b] += $g; n[key, $b]++; keys[key] = 1; bers[$b] = 1 }
  END {
    for (key in keys) {
      file = key; gsub(/[^A-Za-z0-9]+/, "_", file)
      print key > "'"$data"'/series.txt"
      for (r in bers) if ((key, r) in n) printf "%s\t%.0f\n", r, sum[key, r] / n[key, r] > "'"$data"'/" file ".dat"
    }
  }' "$results"

plot_lines=""
while IFS= read -r key; do
  file=$(printf '%s' "$key" | sed 's/[^A-Za-z0-9][^A-Za-z0-9]*/_/g')
  sort -g "$data/$file.dat" -o "$data/$file.dat"
  plot_lines+="${plot_lines:+, }\"$data/$file.dat\" using 1:2 with linespoints linewidth 2 pointsize 1.5 title \"$key\""
done < <(sort "$data/series.txt")

gnuplot <<EOF
set terminal pngcairo size 900,500 font "sans,10"
set output "$out/bench-ber.png"
set title "Goodput against bit error rate, $(size_of ber) at $(rate_of ber) bps (mean of the seeds;\\na run that broke off at its time-out counts the bytes it had delivered)"
set logscale x
set xrange [5e-6:2e-4]
set format x "%.0e"
set xlabel "bit error rate"
set ylabel "goodput (file bytes/s)"
set yrange [0:$(( $(rate_of ber) / 10 * 11 / 10 ))]
set grid
set key top right
set datafile separator "\t"
plot $plot_lines, $(rate_of ber)/10 with lines dashtype 2 linecolor rgb "gray" title "line rate ($(( $(rate_of ber) / 10 )) bytes/s)"
EOF

# Line fit: per case (the variant up to its last comma), the mean goodput of
# Zarvane and of the old build, and the better of lrzsz's two ways.
awk -F'\t' -v s="$section" -v t="$tool" -v v="$variant" -v g="$goodput" '
  NR > 1 && $s == "line-fit" {
    c = $v; sub(/, [^,]*$/, "", c); sub(/, default settings$/, "", c)
    if (!(c in seen)) { seen[c] = 1; order[++n] = c }
    key = c SUBSEP $t SUBSEP $v
    if (!(key in count)) ways[c, $t] = ways[c, $t] "|" $v
    sum[key] += $g; count[key]++
  }
  END {
    split("zarvane zarvane-old lrzsz", tools, " ")
    for (i = 1; i <= n; i++) {
      c = order[i]; printf "\"%s\"", c
      for (j = 1; j <= 3; j++) {
        best = 0; m = split(ways[c, tools[j]], vs, "|")
        for (k = 2; k <= m; k++) {
          key = c SUBSEP tools[j] SUBSEP vs[k]; mean = sum[key] / count[key]
          if (mean > best) best = mean
        }
        printf "\t%.0f", best
      }
      printf "\n"
    }
  }' "$results" > "$data/line-fit.dat"

if [ -s "$data/line-fit.dat" ]; then
  gnuplot <<EOF
set terminal pngcairo size 1000,520 font "sans,10"
set output "$out/bench-line-fit.png"
set title "Default settings where errors, a round trip or an overrun decide\\n(mean goodput; lrzsz: the better of sz -b and sz -b -w 8192)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set logscale y
set yrange [100:*]
set ylabel "goodput (file bytes/s, log scale)"
set grid ytics
set bmargin 7
set xtics rotate by -20 left
set key top left
set datafile separator "\t"
plot "$data/line-fit.dat" using 2:xtic(1) title "Zarvane" linecolor rgb "#3a6ea5", \
     "" using 3 title "Zarvane before (ca42660)" linecolor rgb "#a0b8d8", \
     "" using 4 title "lrzsz" linecolor rgb "#c0504d"
EOF
fi

echo "bench_plot: wrote $out/bench-efficiency.png, $out/bench-ber.png and (with line-fit rows) $out/bench-line-fit.png"
