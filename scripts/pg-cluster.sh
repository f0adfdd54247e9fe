#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for ./run and the tests, in a folder of the
# checkout:
#   scripts/pg-cluster.sh start DIR   creates (initdb) and starts the cluster
#                                     of DIR when it is not running; prints
#                                     its libpq connection URI, also kept in
#                                     DIR/uri
#   scripts/pg-cluster.sh stop DIR    stops it and removes it
# The server listens on a Unix socket only (no TCP port), in a private
# folder under /tmp (socket paths are short); connections on it are
# trusted, so only the cluster's own user (and root) can reach it. initdb
# refuses to run as root: as root the cluster runs as the unprivileged
# system user orvex-pg, created here when missing. When that user cannot
# enter DIR (a checkout under /root), the data folder goes to /tmp too.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$(realpath -m "$2")

bindir=$(pg_config --bindir 2>/dev/null || true)
if [ ! -x "$bindir/initdb" ]; then
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
[ -x "$bindir/initdb" ] || { echo "pg-cluster: PostgreSQL's server programs are not installed (scripts/install-deps.sh)" >&2; exit 1; }

owner=$(id -un)
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  owner=orvex-pg
  if ! id -u "$owner" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
  fi
  as_owner() { runuser -u "$owner" -- "$@"; }
fi

# The settings of a cluster made earlier: data and socket folders.
state=$dir/cluster.env
data=""
socket=""
[ -f "$state" ] && . "$state"

stop_cluster() {
  if [ -n "$data" ] && [ -f "$data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  case "$data" in /tmp/orvex-pgdata.*) rm -rf "$data" ;; esac
  case "$socket" in /tmp/orvex-pgsock.*) rm -rf "$socket" ;; esac
  rm -rf "$dir"
}

case "$action" in
stop)
  stop_cluster
  exit 0
  ;;
start) ;;
*) usage ;;
esac

if [ -n "$data" ] && as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  cat "$dir/uri"
  exit 0
fi
stop_cluster # whatever half-made cluster is left

mkdir -p "$dir"
data=$dir/data
mkdir -p "$data"
chown "$owner" "$data"
chmod 700 "$data"
if ! as_owner test -w "$data"; then
  rmdir "$data"
  data=$(mktemp -d /tmp/orvex-pgdata.XXXXXX)
  chown "$owner" "$data"
fi
socket=$(mktemp -d /tmp/orvex-pgsock.XXXXXX)
chown "$owner" "$socket"
chmod 700 "$socket"
printf 'data=%q\nsocket=%q\n' "$data" "$socket" >"$state"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! as_owner "$bindir/initdb" -D "$data" -U orvex -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$log" 2>&1; then
  cat "$log" >&2
  echo "pg-cluster: initdb failed" >&2
  exit 1
fi
if ! as_owner "$bindir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$socket' -c unix_socket_permissions=0700 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >"$log" 2>&1; then
  cat "$log" "$data/server.log" >&2 2>/dev/null || true
  echo "pg-cluster: the server did not start" >&2
  exit 1
fi
uri="postgresql:///postgres?host=$socket&user=orvex"
echo "$uri" >"$dir/uri"
echo "$uri"
