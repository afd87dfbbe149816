#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests, on 127.0.0.1 only.
#   test-postgres.sh start STATE   makes a cluster in a new temporary folder, starts it on a
#                                  free port and writes STATE/env (PGHOST, PGPORT, PGUSER,
#                                  PGPASSWORD) for the tests to read
#   test-postgres.sh stop STATE    stops it and removes its folder
# PostgreSQL refuses to run as root: as root the cluster runs as the user "postgres".
set -euo pipefail
action="${1:?start or stop}"
state="${2:?state folder}"
bin="${KEIFUNA_PG_BIN:-/usr/lib/postgresql/15/bin}"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  if [ ! -x "$bin/initdb" ]; then
    echo "test-postgres: $bin/initdb is missing; run scripts/install-deps.sh" >&2
    exit 1
  fi
  mkdir -p "$state"
  if [ -f "$state/folder" ]; then
    "$0" stop "$state" || true
  fi
  folder="$(mktemp -d /tmp/keifuna-pg.XXXXXX)"
  echo "$folder" >"$state/folder"
  password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  printf '%s\n' "$password" >"$folder/password"
  # A throwaway self-signed certificate, so that the tests meet the server over TLS and
  # check it against the certificate an invitation carries.
  openssl req -new -x509 -days 2 -nodes -subj "/CN=127.0.0.1" -keyout "$folder/server.key" \
    -out "$folder/server.crt" >/dev/null 2>&1
  chmod 600 "$folder/server.key"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$folder"
  fi
  as_owner "$bin/initdb" -D "$folder/data" -U postgres --auth=scram-sha-256 \
    --pwfile="$folder/password" -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log"
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  cat >>"$folder/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$folder'
password_encryption = 'scram-sha-256'
fsync = off
ssl = on
ssl_cert_file = '$folder/server.crt'
ssl_key_file = '$folder/server.key'
max_connections = 40
CONF
  cat >"$folder/data/pg_hba.conf" <<CONF
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
CONF
  as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w start >/dev/null
  {
    echo "PGHOST=127.0.0.1"
    echo "PGPORT=$port"
    echo "PGUSER=postgres"
    echo "PGPASSWORD=$password"
    echo "KEIFUNA_PG_FOLDER=$folder"
    echo "KEIFUNA_PG_CERTIFICATE=$folder/server.crt"
  } >"$state/env"
  echo "test-postgres: started on 127.0.0.1:$port ($folder)"
  ;;
stop)
  if [ -f "$state/folder" ]; then
    folder="$(cat "$state/folder")"
    if [ -d "$folder/data" ]; then
      as_owner "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null || true
    fi
    case "$folder" in /tmp/keifuna-pg.*) rm -rf "$folder" ;; esac
    rm -f "$state/folder" "$state/env"
  fi
  ;;
*)
  echo "test-postgres: start or stop" >&2
  exit 2
  ;;
esac
