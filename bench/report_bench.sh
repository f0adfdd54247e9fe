#!/usr/bin/env bash
# Runs the report engine benchmark and the same table through ReportLab
# (Debian's python3-reportlab, run with /usr/bin/python3), then prints the
# ratios. Times are process CPU times on both sides.
#
#   bench/report_bench.sh [PAGES] [BUILD DIR] [all]   (defaults: 10000, build/release)
#
# With "all", the PDF writers measured against the report's own (QPdfWriter,
# Cairo) write the same pages too; each file is checked with qpdf --check
# and its first and last pages are compared with the report's own, rendered
# by pdftoppm at 100 dpi (pixels differing by more than 25 %).
set -euo pipefail
pages="${1:-10000}"
build="${2:-build/release}"
here="$(cd "$(dirname "$0")" && pwd)"
bin="$build/bench/bench_report"
[ -x "$bin" ] || { echo "no $bin: build the bench_report target first" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

engine="$("$bin" "$pages" "$out/engine.pdf" ${3:-} 2>/dev/null)"
echo "$engine"
if [ "${3:-}" = all ]; then
  for f in engine engine-qpdfwriter engine-cairo; do
    qpdf --check "$out/$f.pdf" >/dev/null 2>&1 && ok=clean || ok=errors
    fonts="$(pdffonts "$out/$f.pdf" | tail -n +3 | awk '{print $(NF-4) "/" $(NF-3)}' | sort -u | tr '\n' ' ')"
    echo "$f qpdf_check=$ok fonts_embedded/subset=$fonts"
    for p in 1 "$pages"; do
      pdftoppm -r 100 -f "$p" -l "$p" -png -singlefile "$out/$f.pdf" "$out/$f-$p"
    done
  done
  for f in engine-qpdfwriter engine-cairo; do
    for p in 1 "$pages"; do
      px="$(compare -metric AE -fuzz 25% "$out/engine-$p.png" "$out/$f-$p.png" null: 2>&1 || true)"
      echo "$f page_$p pixels_differing_from_engine=$px"
    done
  done
fi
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
