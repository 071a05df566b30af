# Sourced by the service benchmarks: a scratch directory removed at exit (with the service
# started in it), and starting the service with the demo data.

scratch=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_demo_service BUILD PORT PASSWORD: the service on a scratch store with the demo data (each
# demo user's password PASSWORD), answering once this returns; its log in $scratch/service.log.
start_demo_service() {
  local build=$1 port=$2 password=$3
  XDG_CONFIG_HOME="$scratch" "$build/bin/zo-zoradovu-service" --data "$scratch/data" \
    --web "$scratch/no-web" --listen "127.0.0.1:$port" --demo --demo-password "$password" \
    --admin-password Bench-admin-1 2>"$scratch/service.log" &
  service_pid=$!
  for _ in $(seq 1 300); do
    curl -fs "http://127.0.0.1:$port/api/v1/auth/status" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the service did not start:" >&2
  cat "$scratch/service.log" >&2
  return 1
}
