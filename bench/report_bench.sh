#!/usr/bin/env bash
# Runs the report engine benchmark and the same table through ReportLab
# (Debian's python3-reportlab, run with /usr/bin/python3), then prints the
# ratios. Times are process CPU times on both sides.
#
#   bench/report_bench.sh [PAGES] [BUILD DIR]      (defaults: 10000, build/release)
set -euo pipefail
pages="${1:-10000}"
build="${2:-build/release}"
here="$(cd "$(dirname "$0")" && pwd)"
bin="$build/bench/bench_report"
[ -x "$bin" ] || { echo "no $bin: build the bench_report target first" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

engine="$("$bin" "$pages" "$out/engine.pdf" 2>/dev/null)"
echo "$engine"
peer="$(/usr/bin/python3 "$here/report_reportlab.py" "$pages" "$out/reportlab.pdf")"
echo "$peer"

value() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
gen="$(value "$engine" generate_pages_per_second)"
pdf="$(value "$engine" engine_pages_per_second)"
rl="$(value "$peer" pages_per_second)"
awk -v g="$gen" -v p="$pdf" -v r="$rl" 'BEGIN {
  printf "ratio_generate_vs_reportlab=%.1f\n", g / r
  printf "ratio_generate_and_pdf_vs_reportlab=%.1f\n", p / r
}'
