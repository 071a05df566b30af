# Sourced by the service benchmarks: a scratch directory removed at exit (with the service
# started in it), and starting the service with the demo data.

scratch=$(mktemp -d)
service_pid=""
cleanup() {
  stop_pid "$service_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT

# wait_until_up PORT LOG: returns once the service on PORT answers; shows LOG when it never does.
wait_until_up() {
  local port=$1 log=$2
  for _ in $(seq 1 300); do
    curl -fs "http://127.0.0.1:$port/api/v1/auth/status" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the service did not start:" >&2
  cat "$log" >&2
  return 1
}

# start_demo_service BUILD PORT PASSWORD: the service on a scratch store with the demo data (each
# demo user's password PASSWORD), answering once this returns; its log in $scratch/service.log.
start_demo_service() {
  local build=$1 port=$2 password=$3
  XDG_CONFIG_HOME="$scratch" "$build/bin/zo-zoradovu-service" --data "$scratch/data" \
    --web "$scratch/no-web" --listen "127.0.0.1:$port" --demo --demo-password "$password" \
    --admin-password Bench-admin-1 2>"$scratch/service.log" &
  service_pid=$!
  wait_until_up "$port" "$scratch/service.log"
}

# start_store_service BUILD PORT DATA [options…]: the service on a store already seeded in DATA,
# answering on PORT once this returns; its pid in $started, its log in $scratch/service-PORT.log.
start_store_service() {
  local build=$1 port=$2 data=$3
  shift 3
  "$build/bin/zo-zoradovu-service" --data "$data" --web "$scratch/no-web" \
    --listen "127.0.0.1:$port" "$@" >/dev/null 2>"$scratch/service-$port.log" &
  started=$!
  wait_until_up "$port" "$scratch/service-$port.log"
}

# stop_pid PID: stops a service started here (nothing when PID is empty).
stop_pid() {
  if [ -n "$1" ]; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi
}

# start_scratch_postgres: a scratch PostgreSQL cluster for the run, its URL (without a database)
# in $pg_url; stop_scratch_postgres removes it. Its directory sits outside $scratch, which only
# its owner may enter.
start_scratch_postgres() {
  pg_parent=$(mktemp -d)
  chmod 755 "$pg_parent"
  pg_url=$(scripts/pg-scratch.sh start "$pg_parent/cluster")
}
stop_scratch_postgres() {
  if [ -n "${pg_parent:-}" ]; then
    scripts/pg-scratch.sh stop "$pg_parent/cluster"
    rm -rf "$pg_parent"
  fi
}
# pg_database create|drop NAME: a database of the scratch cluster.
pg_database() {
  psql -XqAt "$pg_url/postgres" -c "${1^^} DATABASE $2" >/dev/null
}
