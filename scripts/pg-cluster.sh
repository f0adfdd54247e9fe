#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for ./run and the tests, in a folder of the
# checkout:
#   scripts/pg-cluster.sh start DIR   creates (initdb) and starts the cluster
#                                     of DIR when it is not running; prints
#                                     the tools' libpq connection URI, also
#                                     kept in DIR/uri: login role orvex, no
#                                     superuser (the host's set-up gives it
#                                     the suite's rights). DIR/admin-uri is
#                                     the superuser's (postgres), for set-up
#                                     only: databases, schemas, roles.
#   scripts/pg-cluster.sh start-pair DIR
#                                     the same cluster as the primary of a
#                                     streaming hot standby (pg_basebackup -R)
#                                     and, when PgBouncer is installed, two
#                                     poolers in front of the primary (session
#                                     and transaction pooling); their URIs go
#                                     to DIR/standby-uri, DIR/session-pool-uri
#                                     and DIR/transaction-pool-uri
#   scripts/pg-cluster.sh stop DIR    stops it (with its standby and poolers)
#                                     and removes it
# The server listens on a Unix socket only (no TCP port), in a private
# folder under /tmp (socket paths are short); connections on it are
# trusted, so only the cluster's own user (and root) can reach it. initdb
# refuses to run as root: as root the cluster runs as the unprivileged
# system user orvex-pg, created here when missing. When that user cannot
# enter DIR (a checkout under /root), the data folder goes to /tmp too.
set -euo pipefail

usage() { echo "usage: $0 start|start-pair|stop DIR" >&2; exit 2; }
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
standby_data=""
standby_socket=""
pool=""
[ -f "$state" ] && . "$state"

stop_server() { # DATA
  if [ -n "$1" ] && [ -f "$1/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$1" -m fast -w stop >/dev/null 2>&1 || true
  fi
}

stop_cluster() {
  if [ -n "$pool" ]; then
    for pidfile in "$pool"/*.pid; do
      if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; fi
    done
  fi
  stop_server "$standby_data"
  stop_server "$data"
  for d in "$data" "$standby_data"; do
    case "$d" in /tmp/orvex-pgdata.*) rm -rf "$d" ;; esac
  done
  for d in "$socket" "$standby_socket" "$pool"; do
    case "$d" in /tmp/orvex-pgsock.*) rm -rf "$d" ;; esac
  done
  rm -rf "$dir"
}

case "$action" in
stop)
  stop_cluster
  exit 0
  ;;
start | start-pair) ;;
*) usage ;;
esac

running() { [ -n "$1" ] && as_owner "$bindir/pg_ctl" -D "$1" status >/dev/null 2>&1; }
if running "$data" && { [ "$action" = start ] || running "$standby_data"; }; then
  cat "$dir/uri"
  exit 0
fi
stop_cluster # whatever half-made cluster is left

# An empty data folder DIR/NAME of the cluster's owner (in /tmp when the
# owner cannot write there); prints its path.
data_folder() { # NAME
  local folder=$dir/$1
  mkdir -p "$folder"
  chown "$owner" "$folder"
  chmod 700 "$folder"
  if ! as_owner test -w "$folder"; then
    rmdir "$folder"
    folder=$(mktemp -d /tmp/orvex-pgdata.XXXXXX)
    chown "$owner" "$folder"
  fi
  echo "$folder"
}
# A private folder of the owner's for sockets (their paths stay short).
socket_folder() {
  local folder
  folder=$(mktemp -d /tmp/orvex-pgsock.XXXXXX)
  chown "$owner" "$folder"
  chmod 700 "$folder"
  echo "$folder"
}

mkdir -p "$dir"
data=$(data_folder data)
socket=$(socket_folder)
printf 'data=%q\nsocket=%q\n' "$data" "$socket" >"$state"

# The cluster's superuser (initdb -U): set-up, the standby's copy and
# stream, and the poolers' look-up of login roles.
superuser=postgres
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! as_owner "$bindir/initdb" -D "$data" -U "$superuser" -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$log" 2>&1; then
  cat "$log" >&2
  echo "pg-cluster: initdb failed" >&2
  exit 1
fi
start_server() { # DATA SOCKET
  if ! as_owner "$bindir/pg_ctl" -D "$1" -l "$1/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$2' -c unix_socket_permissions=0700 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >"$log" 2>&1; then
    cat "$log" "$1/server.log" >&2 2>/dev/null || true
    echo "pg-cluster: the server did not start" >&2
    exit 1
  fi
}
start_server "$data" "$socket"
admin="postgresql:///postgres?host=$socket&user=$superuser"
if ! "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -d "$admin" -c "CREATE ROLE orvex LOGIN" >"$log" 2>&1; then
  cat "$log" >&2
  echo "pg-cluster: cannot create the tools' login role" >&2
  exit 1
fi
echo "$admin" >"$dir/admin-uri"
uri="postgresql:///postgres?host=$socket&user=orvex"
echo "$uri" >"$dir/uri"

if [ "$action" = start-pair ]; then
  # The standby: a copy of the primary that streams its changes (-R writes
  # primary_conninfo and standby.signal) and answers reads (hot_standby is
  # on by default).
  standby_data=$(data_folder standby-data)
  standby_socket=$(socket_folder)
  printf 'standby_data=%q\nstandby_socket=%q\n' "$standby_data" "$standby_socket" >>"$state"
  if ! as_owner "$bindir/pg_basebackup" -D "$standby_data" -R -X stream -c fast -h "$socket" -U "$superuser" >"$log" 2>&1; then
    cat "$log" >&2
    echo "pg-cluster: pg_basebackup failed" >&2
    exit 1
  fi
  start_server "$standby_data" "$standby_socket"
  echo "postgresql:///postgres?host=$standby_socket&user=orvex" >"$dir/standby-uri"

  # PgBouncer in front of the primary, one per pooling mode, on sockets of
  # their own; each database of the server under its own name, users
  # looked up on the server (auth_query as the superuser). Their folder lets in
  # only the cluster's own user, as the server's does.
  if command -v pgbouncer >/dev/null 2>&1; then
    pool=$(socket_folder)
    printf 'pool=%q\n' "$pool" >>"$state"
    echo "\"$superuser\" \"\"" >"$pool/users.txt"
    echo "local all all trust" >"$pool/hba.conf"
    port=6432
    for mode in session transaction; do
      printf '%s\n' "[databases]" "* = host=$socket port=5432" "[pgbouncer]" "listen_addr =" \
        "listen_port = $port" "unix_socket_dir = $pool" "unix_socket_mode = 0700" "auth_type = hba" "auth_hba_file = $pool/hba.conf" \
        "auth_file = $pool/users.txt" "auth_user = $superuser" "pool_mode = $mode" "max_client_conn = 200" \
        "default_pool_size = 60" "logfile = $pool/$mode.log" "pidfile = $pool/$mode.pid" >"$pool/$mode.ini"
      chown "$owner" "$pool/$mode.ini" "$pool/users.txt" "$pool/hba.conf"
      if ! as_owner pgbouncer -d -q "$pool/$mode.ini" >"$log" 2>&1; then
        cat "$log" "$pool/$mode.log" >&2 2>/dev/null || true
        echo "pg-cluster: PgBouncer ($mode pooling) did not start" >&2
        exit 1
      fi
      echo "postgresql:///postgres?host=$pool&port=$port&user=orvex" >"$dir/$mode-pool-uri"
      port=$((port + 1))
    done
  fi
fi
echo "$uri"
