#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the site tests.
#   eval "$(scripts/pg-test-cluster.sh start)"   prints the export lines of its connection settings
#   scripts/pg-test-cluster.sh stop DIR           stops the cluster in DIR and removes DIR
#   scripts/pg-test-cluster.sh pause DIR          stops its server, keeping the cluster (a server restart)
#   scripts/pg-test-cluster.sh resume DIR         starts the server again on the same port
# The cluster lives in a temporary directory, listens on a free local port and on a socket in that
# directory, and runs as an unprivileged user (postgres when called as root: initdb and the server
# refuse to run as root). It holds the database portena_test with the site schema loaded, and two
# desk roles in portena_desk whose passwords are only in the PGPASSFILE it writes, as on a real site.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bin=""
for dir in /usr/lib/postgresql/*/bin; do [ -x "$dir/initdb" ] && bin="$dir"; done
[ -n "$bin" ] || { echo "$0: PostgreSQL server binaries are missing (scripts/install-deps.sh)" >&2; exit 1; }

as_owner=()
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as_owner=(runuser -u postgres --)
fi

free_port() {
  local port
  for port in $(seq 55432 55632); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "$0: no free port in 55432-55632" >&2
  return 1
}

start() {
  local dir port password
  dir="$(mktemp -d /tmp/portena-pg.XXXXXX)"
  chmod 755 "$dir"
  [ "$owner" = "$(id -un)" ] || chown "$owner" "$dir"
  port="$(free_port)"
  {
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U "$owner" -A trust -E UTF8 --no-locale
    # Unix socket: trust (the tests' owner connection); TCP: passwords, read from the PGPASSFILE.
    printf 'local all all trust\nhost all all 127.0.0.1/32 scram-sha-256\n' | "${as_owner[@]}" tee "$dir/data/pg_hba.conf"
    echo "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" >"$dir/server.opts"
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$(cat "$dir/server.opts")" start
  } >"$dir/setup.log" 2>&1 || { cat "$dir/setup.log" >&2; exit 1; }

  password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  local psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U "$owner")
  {
    "${psql[@]}" -d postgres -c "CREATE ROLE portena_desk NOLOGIN"
    for desk in desk1 desk2; do
      "${psql[@]}" -d postgres -c "CREATE ROLE $desk LOGIN PASSWORD '$password' IN ROLE portena_desk"
    done
    "${psql[@]}" -d postgres -c "CREATE DATABASE portena_test"
    "${psql[@]}" -d portena_test -f "$root/portena/schema/site-postgresql.sql"
  } >>"$dir/setup.log" 2>&1 || { cat "$dir/setup.log" >&2; "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" stop -m immediate >/dev/null; exit 1; }
  (umask 077 && printf '127.0.0.1:%s:portena_test:desk1:%s\n127.0.0.1:%s:portena_test:desk2:%s\n' \
    "$port" "$password" "$port" "$password" >"$dir/pgpass")

  cat <<ENV
export PORTENA_PG_CLUSTER='$dir'
export PORTENA_PG_HOST=127.0.0.1
export PORTENA_PG_PORT=$port
export PORTENA_PG_DATABASE=portena_test
export PORTENA_PG_DESKS='desk1 desk2'
export PORTENA_PG_OWNER='$owner'
export PORTENA_PG_SOCKET='$dir'
export PGPASSFILE='$dir/pgpass'
ENV
}

pause() {
  local dir="${1:-${PORTENA_PG_CLUSTER:-}}"
  [ -n "$dir" ] && [ -d "$dir/data" ] || { echo "$0: no cluster directory given" >&2; exit 2; }
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1 || return 0
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -w stop -m fast >/dev/null
}

resume() {
  local dir="${1:-${PORTENA_PG_CLUSTER:-}}"
  [ -n "$dir" ] && [ -f "$dir/server.opts" ] || { echo "$0: no cluster directory given" >&2; exit 2; }
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1 && return 0
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$(cat "$dir/server.opts")" start >/dev/null
}

stop() {
  local dir="${1:-${PORTENA_PG_CLUSTER:-}}"
  [ -n "$dir" ] && [ -d "$dir/data" ] || { echo "$0: no cluster directory given" >&2; exit 2; }
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -w stop -m fast >/dev/null 2>&1 || true
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  pause) pause "${2:-}" ;;
  resume) resume "${2:-}" ;;
  *) echo "usage: $0 start | stop [DIR] | pause [DIR] | resume [DIR]" >&2; exit 2 ;;
esac
