#!/usr/bin/env bash
# Both VEN111 statements on PostgreSQL, on the same demo data as
# bench_ven111 (orvex-demo-data --scale 250 --seed 1: 1,000,000 invoice
# items), for a month (May 2024) and the whole year 2024 of company 1, user
# ORVEX, all agents, no team filter: the engine's own runs (bench_ven111)
# and, in the same run, the peer a user would reach for: psql running the
# statements as the engine translates them (bench_ven111 prints them),
# PREPARE and three EXECUTEs with the parameters typed as the engine binds
# them, the server's default settings (parallel workers allowed). Then the
# plan of the year's detail statement.
#
# Figures: wall time (psql's \timing; bench_ven111's Time) and the server's
# CPU time (its backend's and its parallel workers', read from /proc: the
# server must run on this machine).
#
#   bench/ven111_pg.sh BUILD_DIR            a throwaway cluster in
#                                           BUILD_DIR/pg-bench, removed after
#   ORVEX_BENCH_PG=URI bench/ven111_pg.sh BUILD_DIR   an existing database
#                                           (loaded when it has no host schema)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: bench/ven111_pg.sh BUILD_DIR}
scale=${ORVEX_BENCH_SCALE:-250}

work=$(mktemp -d)
cluster=""
trap 'rm -rf "$work"; [ -z "$cluster" ] || scripts/pg-cluster.sh stop "$cluster"' EXIT
uri=${ORVEX_BENCH_PG:-}
setup=$uri
if [ -z "$uri" ]; then
  cluster=$build/pg-bench
  uri=$(scripts/pg-cluster.sh start "$cluster") # the login of user ORVEX
  setup=$(cat "$cluster/admin-uri")
fi
if [ -z "$(psql -X "$uri" -Atc "select 1 from pg_namespace where nspname = 'orvex'")" ]; then
  "$build/host/orvex-demo-data" --db "$setup" --scale "$scale" --seed 1
fi

# The statements as the engine runs them: a comment per parameter slot
# ("-- $1 codigo_empresa"), then the text.
for statement in detail summary; do
  ORVEX_BENCH_VEN111_DB=$uri ORVEX_BENCH_VEN111_PRINT=$statement "$build/bench/bench_ven111" >"$work/$statement.txt"
done

# prepare.sql and execute.sql: psql text preparing a statement and running
# it, the parameters of each slot typed as the engine binds them (whole
# numbers that fit as integer, dates as timestamp).
prepared() { # statement, first day, last day
  awk -v from="$2" -v to="$3" '
    /^-- \$[0-9]+ / {
      name = $3
      if (name == "data_inicial") { type = "timestamp"; value = "'\''" from " 00:00:00'\''" }
      else if (name == "data_final") { type = "timestamp"; value = "'\''" to " 00:00:00'\''" }
      else if (name == "codigo_empresa") { type = "integer"; value = "1" }
      else { type = "integer"; value = "0" } # codigo_representante, filtrar_equipe
      types = types (types == "" ? "" : ", ") type
      values = values (values == "" ? "" : ", ") value
      next
    }
    { body = body $0 "\n" }
    END {
      print "PREPARE ven111(" types ") AS\n" body ";" > (work "/prepare.sql")
      print "EXECUTE ven111(" values ");" > (work "/execute.sql")
    }' work="$work" "$work/$1.txt"
}

# The server's CPU time of this session so far, in clock ticks: its
# backend's and, counted in the postmaster once they end, its parallel
# workers'.
cpu='\! awk -v b="$(cut -d")" -f2- /proc/$PGPID/stat)" '\''BEGIN { split(b, f, " "); getline s < ("/proc/" f[2] "/stat"); sub(/.*\) /, "", s); split(s, p, " "); print "cpu", f[12] + f[13] + p[14] + p[15] }'\'''

peer() { # statement, first day, last day
  {
    echo "select orvex.iniciar_sessao();"
    echo "select pg_backend_pid() as pid \\gset"
    echo "\\setenv PGPID :pid"
    prepared "$1" "$2" "$3"
    cat "$work/prepare.sql"
    echo '\timing on'
    for _ in 1 2 3; do
      echo "$cpu"
      cat "$work/execute.sql"
    done
    echo "$cpu"
  } | psql -X -q -o /dev/null -v ON_ERROR_STOP=1 "$uri" |
    awk -v tck="$(getconf CLK_TCK)" '
      /^cpu/ { if (last != "") printf " %.0f ms wall, %.0f ms server CPU;", wall, ($2 - last) * 1000 / tck; last = $2 }
      /^Time:/ { wall = $2 }'
}

echo "psql peer (PREPARE, EXECUTE x3, server defaults):"
for statement in detail summary; do
  echo "  $statement, month:$(peer "$statement" 2024-05-01 2024-05-31)"
  echo "  $statement, year: $(peer "$statement" 2024-01-01 2024-12-31)"
done
echo
echo "engine (bench_ven111; Time is wall, server_cpu_ms the server's CPU per run):"
ORVEX_BENCH_VEN111_DB=$uri "$build/bench/bench_ven111" --benchmark_filter='(Month|Year)/' 2>/dev/null | grep '^BM_'
echo
echo "Plan of the year's detail statement (psql, server defaults):"
{
  echo "select orvex.iniciar_sessao();"
  prepared detail 2024-01-01 2024-12-31
  cat "$work/prepare.sql"
  echo "explain (analyze, costs off, timing off, summary on) $(cat "$work/execute.sql")"
} | psql -X -q -v ON_ERROR_STOP=1 "$uri"
