#!/usr/bin/env bash
# XLSX export of a query of 16 columns: exportar_excel2 against a bare
# sqlite3_step + libxlsxwriter loop writing the same cells, at two row
# counts, to show the time ratio and that memory stays flat. Times are
# process CPU times.
#
#   bench/xlsx_bench.sh [ROWS] [BUILD DIR]      (defaults: 1000000, build/release)
set -euo pipefail
rows="${1:-1000000}"
build="${2:-build/release}"
bin="$build/bench/bench_xlsx_export"
[ -x "$bin" ] || { echo "no $bin: build the bench_xlsx_export target first" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

"$bin" prepare "$out/linhas.db" "$rows"
quarter=$((rows / 4))
for n in "$quarter" "$rows"; do
  r="$("$bin" routine "$out/linhas.db" "$n" "$out/routine.xlsx" 2>/dev/null)"
  b="$("$bin" bare "$out/linhas.db" "$n" "$out/bare.xlsx")"
  echo "$r xlsx_bytes=$(stat -c %s "$out/routine.xlsx")"
  echo "$b xlsx_bytes=$(stat -c %s "$out/bare.xlsx")"
  value() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
  awk -v a="$(value "$r" seconds)" -v b="$(value "$b" seconds)" -v n="$n" \
    'BEGIN { printf "rows=%d ratio_routine_vs_bare=%.2f\n", n, a / b }'
done
