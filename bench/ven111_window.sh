#!/usr/bin/env bash
# VEN111 as the user runs it, on demo data of 1M invoice items: the time from
# the click on "&Visualiza" to the preview's first painted page, to its last
# page (the run ended) and to the whole PDF (the preview's print button,
# printing to file), for a month and for the year of the largest company
# (company 1, 45% of the orders), against the floor: the window's checks and
# the detail statement (what the first page needs), then the summary's
# statement, read to their end. The first page is there once the detail
# statement has run and the first page is laid out (the goal: no later than
# the detail statement's own time + 100 ms); the summary's statement runs
# while the pages before it show. Each figure runs in its own process (its
# peak memory is the process's VmHWM); floor and window runs alternate;
# medians of RUNS runs. Last, "Cancelar" clicked while the year's statements
# run: how long until the window answers again.
#
#   bench/ven111_window.sh [BUILD DIR] [RUNS]       (defaults: build/release, 3)
#
# The database is built once (orvex-demo-data --scale 250 --seed 1, a few
# seconds) at $ORVEX_BENCH_VEN111_DB, by default build/bench-data/ven111_1m.db,
# and reused. The window runs offscreen; under Xvfb:
#   xvfb-run -a env QT_QPA_PLATFORM=xcb bench/ven111_window.sh
set -euo pipefail
build="${1:-build/release}"
runs="${2:-3}"
bin="$build/bench/bench_ven111_window"
[ -x "$bin" ] || { echo "no $bin: build the bench_ven111_window target first" >&2; exit 1; }
db="${ORVEX_BENCH_VEN111_DB:-build/bench-data/ven111_1m.db}"
if [ ! -f "$db" ]; then
  mkdir -p "$(dirname "$db")"
  "$build/host/orvex-demo-data" --out "$db" --scale 250 --seed 1
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

value() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for period in "month 01/05/2024 31/05/2024" "year 01/01/2024 31/12/2024"; do
  read -r name from to <<<"$period"
  : >"$out/floor" && : >"$out/window"
  for _ in $(seq "$runs"); do
    "$bin" queries "$db" 1 "$from" "$to" 2>/dev/null | tee -a "$out/floor"
    "$bin" window "$db" 1 "$from" "$to" "$out/report.pdf" 2>/dev/null | tee -a "$out/window"
  done
  pdf_pages="$(pdfinfo "$out/report.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')"
  col() { while read -r line; do value "$line" "$2"; done <"$out/$1" | median; }
  awk -v name="$name" -v rows="$(col floor rows)" -v pages="$(col window pages)" -v pdfpages="${pdf_pages:-?}" \
    -v pdfbytes="$(stat -c %s "$out/report.pdf")" \
    -v dw="$(col floor detail_wall_ms)" -v dc="$(col floor detail_cpu_ms)" \
    -v ow="$(col floor open_wall_ms)" -v oc="$(col floor open_cpu_ms)" \
    -v qw="$(col floor queries_wall_ms)" -v qc="$(col floor queries_cpu_ms)" \
    -v sw="$(col window shown_wall_ms)" -v sc="$(col window shown_cpu_ms)" \
    -v fw="$(col window first_page_wall_ms)" -v fc="$(col window first_page_cpu_ms)" \
    -v lw="$(col window last_page_wall_ms)" -v lc="$(col window last_page_cpu_ms)" \
    -v pw="$(col window whole_pdf_wall_ms)" -v pc="$(col window whole_pdf_cpu_ms)" \
    -v qm="$(col floor peak_rss_mb)" -v wm="$(col window peak_rss_mb)" 'BEGIN {
      printf "%s (median of runs): %d rows, %d pages (PDF %s pages, %.0f KB)\n", name, rows, pages, pdfpages, pdfbytes / 1024
      printf "  floor: checks + detail statement       wall %6.0f ms  cpu %6.0f ms\n", dw, dc
      printf "  floor: + summary statement             wall %6.0f ms  cpu %6.0f ms\n", ow, oc
      printf "  floor: both read to their end          wall %6.0f ms  cpu %6.0f ms\n", qw, qc
      printf "  click -> preview shown (detail run)    wall %6.0f ms  cpu %6.0f ms\n", sw, sc
      printf "  click -> first page painted            wall %6.0f ms  cpu %6.0f ms\n", fw, fc
      printf "  click -> last page (run ended)         wall %6.0f ms  cpu %6.0f ms\n", lw, lc
      printf "  click -> whole PDF written             wall %6.0f ms  cpu %6.0f ms\n", pw, pc
      printf "  first page after the detail statement: %+.0f ms wall against the floor (goal: at most +100), %+.0f ms after the preview showed\n",
        fw - dw, fw - sw
      printf "  peak memory (VmHWM): floor %.1f MB, window + preview + PDF %.1f MB\n", qm, wm
    }'
done
# "Cancelar" while the year's statements run (clicked 1 s after the click
# on "&Visualiza"): until the window answers again.
: >"$out/cancel"
for _ in $(seq "$runs"); do
  "$bin" cancel "$db" 1 01/01/2024 31/12/2024 1000 2>/dev/null | tee -a "$out/cancel"
done
echo "Cancelar -> window answers (median): $(while read -r line; do value "$line" cancel_to_back_ms; done <"$out/cancel" | median) ms wall"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
