#!/usr/bin/env bash
# A throwaway PostgreSQL cluster from Debian's packages, for tests and benchmarks.
#   pg-scratch.sh start DIR   makes a cluster in DIR (which must not exist yet) on a free
#                             loopback port and prints its URL (postgresql://lx@127.0.0.1:PORT)
#   pg-scratch.sh stop DIR    stops it and removes DIR
# Nothing is written outside DIR. The server runs as the `postgres` user when started by root
# (PostgreSQL refuses to run as root). Durability is switched off: the data is scratch.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[[ -n "$bin" ]] || { echo "pg-scratch: PostgreSQL is not installed (make setup)" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Below the kernel's ephemeral range (32768 up), so that no outgoing connection of the tests
# holds the port while nothing listens on it.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "pg-scratch: no free port found" >&2
  exit 1
}

case "${1:-}" in
  start)
    dir=${2:?usage: pg-scratch.sh start DIR}
    mkdir "$dir"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U lx --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # A port taken between the look and the start is given up for another.
    for attempt in 1 2 3 4 5; do
      port=$(free_port)
      if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o \
        "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off \
         -c full_page_writes=off -c max_connections=400 -c shared_buffers=256MB" >/dev/null; then
        echo "postgresql://lx@127.0.0.1:$port"
        exit 0
      fi
      [[ $attempt -lt 5 ]] || { cat "$dir/server.log" >&2; exit 1; }
    done
    ;;
  stop)
    dir=${2:?usage: pg-scratch.sh stop DIR}
    if [[ -f "$dir/data/postmaster.pid" ]]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: pg-scratch.sh start DIR | stop DIR" >&2
    exit 2
    ;;
esac
