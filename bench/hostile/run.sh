#!/usr/bin/env bash
# The service program under the hostile traffic of nginx's class, run by hand as
# root: memory held by large bodies and objects of a million keys (against
# MaxMem), slow bodies holding the request memory, 10,000 slow heads, slow
# bodies and idle kept-alive connections (HTTP and HTTPS) beside nginx holding
# the same, a session store full of logins, and a stalled system database.
# Every case starts the service afresh with its default settings (a case names
# what it changes). It builds into build-bench/ (TAVENOR_BENCH_BUILD_DIR),
# installs nginx when missing and stops everything it started on exit.
#
#   sudo bench/hostile/run.sh                 # every case
#   BENCH_CASES="hold-idle-tls stall" sudo -E bench/hostile/run.sh
#
# Cases: bodies keys slow-bodies hold-heads hold-bodies hold-bodies-19000 hold-idle hold-idle-tls big-orders big-files
# sessions stall, and uploads:<connections>:<declared bytes>:<bytes a second>,
# order:<lines>[:<MaxMem MB>], count:<lines>[:<MaxMem MB>] (see
# bench/hostile/hostile_bench.cpp). BENCH_NO_BUILD=1 uses the programs already built.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
source "$TAVENOR_ROOT/bench/lib/loopback.sh"
require_root

WORK=""
NGINX_PID=""
cleanup() {
  [ -n "$NGINX_PID" ] && stop_pid "$NGINX_PID" QUIT
  fb_stop_if_started
  [ -z "$WORK" ] || rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

install_load_tools
build_bench TavenorServerSvc tavenor-hostile
fb_ensure_running
fb_export_settings

WORK="$(mktemp -d /tmp/tavenor-bench-hostile.XXXXXX)"
chmod 0755 "$WORK"
make_firebird_folder "$WORK/bd"
export TAVENOR_TEST_DB_DIR="$WORK/bd"
# The idle cases keep connections 60 s on both servers (the service's setting
# there is TiempoInactividad=60000), so that 10,000 are held at once. nginx starts
# afresh for each case that compares with it.
NGINX_PORT="$(free_port)"
NGINX_TLS_PORT="$(free_port)"
make_certificate "$WORK/nginx-cert"

# The clients and the servers each hold 10,000 connections and more.
ulimit -n "$(ulimit -Hn)"
CASES="${BENCH_CASES:-bodies keys slow-bodies hold-heads hold-bodies hold-idle hold-idle-tls big-orders big-files sessions stall}"
machine_line
echo "Command: BENCH_CASES=\"$CASES\" bench/hostile/run.sh"
for c in $CASES; do
  echo "  (load average before $c: $(load_average))"
  args=(--case "$c")
  if [[ "$c" == hold-* ]]; then
    rm -rf "$WORK/nginx"
    start_nginx "$WORK/nginx" '{"result":[true]}' "$NGINX_PORT" "$NGINX_TLS_PORT" "$WORK/nginx-cert" 60
    args+=(--nginx-port "$NGINX_PORT" --nginx-tls-port "$NGINX_TLS_PORT" --nginx-pid "$NGINX_PID")
  fi
  "$BENCH_BUILD_DIR/bench/hostile/tavenor-hostile" "${args[@]}" | grep -v '^- \|^Summary\|^$' || die "case $c failed"
  if [ -n "$NGINX_PID" ]; then stop_pid "$NGINX_PID" QUIT; NGINX_PID=""; fi
  echo "  (load average after it: $(load_average))"
done
machine_line
