#!/usr/bin/env bash
# Requests per second of the service's GET /api/v1/auth/status next to nginx serving a small
# static JSON file, both on loopback with the same wrk settings. Prints figures; not a test.
#
#   bench/service.sh                 (after building: cmake --build build)
#   BENCH_SECONDS=20 BENCH_CONNECTIONS=64 bench/service.sh
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-32}"
threads="${BENCH_THREADS:-2}"
service_port="${BENCH_SERVICE_PORT:-18931}"
nginx_port="${BENCH_NGINX_PORT:-18932}"
service=${LX_BUILD_DIR:-build}/bin/zo-zoradovu-service

if [[ ! -x "$service" ]]; then
  echo "bench: $service is missing; build it first (cmake --build build --target zo-zoradovu-service)" >&2
  exit 1
fi

missing=()
command -v nginx >/dev/null 2>&1 || [[ -x /usr/sbin/nginx ]] || missing+=(nginx)
command -v wrk >/dev/null 2>&1 || missing+=(wrk)
if ((${#missing[@]})); then
  echo "bench: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

wait_for() {
  for _ in $(seq 1 100); do
    curl -fsS -o /dev/null "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "bench: nothing answers at $1" >&2
  exit 1
}

# The service on a scratch store, its access log going to a file like nginx's.
"$service" --listen "127.0.0.1:$service_port" --data "$work/data" --web "$work/no-web" \
  2>"$work/service.log" &
pids+=($!)

# nginx with a static file of the same size as the service's answer.
mkdir -p "$work/nginx/html"
wait_for "http://127.0.0.1:$service_port/api/v1/auth/status"
curl -fsS "http://127.0.0.1:$service_port/api/v1/auth/status" >"$work/nginx/html/status.json"
chmod -R a+rX "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx/access.log combined buffer=64k;
  keepalive_requests 1000;
  default_type application/json;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/html;
  }
}
CONF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>>"$work/nginx/error.log" &
pids+=($!)
wait_for "http://127.0.0.1:$nginx_port/status.json"

run_wrk() {
  wrk -t"$threads" -c"$connections" -d2s "$1" >/dev/null  # warm-up
  wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "$1"
}
figure() { awk '/^Requests\/sec:/ { print $2 }' <<<"$1"; }
p99() { awk '$1 == "99%" { print $2 }' <<<"$1"; }
errors() { awk '/Non-2xx|Socket errors/ { print }' <<<"$1"; }

service_out="$(run_wrk "http://127.0.0.1:$service_port/api/v1/auth/status")"
nginx_out="$(run_wrk "http://127.0.0.1:$nginx_port/status.json")"

service_rps="$(figure "$service_out")"
nginx_rps="$(figure "$nginx_out")"
echo "GET over loopback, keep-alive; wrk -t$threads -c$connections -d${seconds}s; $(nproc) cores"
printf '%-44s %12s %10s\n' "target" "requests/s" "p99"
printf '%-44s %12s %10s\n' "service GET /api/v1/auth/status" "$service_rps" "$(p99 "$service_out")"
printf '%-44s %12s %10s\n' "nginx static status.json" "$nginx_rps" "$(p99 "$nginx_out")"
awk -v s="$service_rps" -v n="$nginx_rps" 'BEGIN { printf "service / nginx: %.2fx (target >= 0.50x)\n", s / n }'
for out in "$service_out" "$nginx_out"; do errors "$out"; done
