#!/usr/bin/env bash
# Both VEN111 statements on PostgreSQL, on the same demo data as
# bench_ven111 (orvex-demo-data --scale 250 --seed 1: 1,000,000 invoice
# items), for a month (May 2024) and the whole year 2024 of company 1, user
# ORVEX, all agents, no team filter; three runs each, the server's time
# (psql \timing, rows read by psql), and the plan of the year's detail run.
#
#   bench/ven111_pg.sh BUILD_DIR            a throwaway cluster in
#                                           BUILD_DIR/pg-bench, removed after
#   ORVEX_BENCH_PG=URI bench/ven111_pg.sh BUILD_DIR   an existing database
#                                           (loaded when it has no host schema)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: bench/ven111_pg.sh BUILD_DIR}
scale=${ORVEX_BENCH_SCALE:-250}

uri=${ORVEX_BENCH_PG:-}
setup=$uri
if [ -z "$uri" ]; then
  cluster=$build/pg-bench
  trap 'scripts/pg-cluster.sh stop "$cluster"' EXIT
  uri=$(scripts/pg-cluster.sh start "$cluster") # the login of user ORVEX
  setup=$(cat "$cluster/admin-uri")
fi
if [ -z "$(psql "$uri" -Atc "select 1 from pg_namespace where nspname = 'orvex'")" ]; then
  "$build/host/orvex-demo-data" --db "$setup" --scale "$scale" --seed 1
fi

run() { # statement, first day, last day
  psql "$uri" -q -o /dev/null -v ON_ERROR_STOP=1 -v codigo_empresa=1 -v codigo_representante=0 -v filtrar_equipe=0 \
    -v data_inicial="$2" -v data_final="$3" -c "select orvex.iniciar_sessao()" -c '\timing on' \
    -f "bench/ven111_pg_$1.sql" -f "bench/ven111_pg_$1.sql" -f "bench/ven111_pg_$1.sql" |
    grep -o 'Time: [0-9.]* ms' | tr '\n' ' '
}
for statement in detail summary; do
  echo "$statement, month: $(run "$statement" 2024-05-01 2024-05-31)"
  echo "$statement, year:  $(run "$statement" 2024-01-01 2024-12-31)"
done
echo
echo "Plan of the year's detail statement:"
{
  echo "select orvex.iniciar_sessao();"
  echo "explain (analyze, costs off, timing off, summary on)"
  cat bench/ven111_pg_detail.sql
} | psql "$uri" -q -v codigo_empresa=1 -v codigo_representante=0 -v filtrar_equipe=0 \
    -v data_inicial=2024-01-01 -v data_final=2024-12-31
