#!/usr/bin/env bash
# Benchmark of the service over HTTP and HTTPS on loopback, beside nginx, run by
# hand as root:
#  1. requests per second of Conectado with 1, 16 and 64 concurrent clients:
#     plain HTTP on kept-alive connections and on a new connection per request (as
#     the Android connector calls), with wrk; HTTPS kept alive, on a new connection
#     that resumes its TLS session with the newest ticket it was given (each used
#     once) or with the first one again and again, and on a new connection with a
#     full handshake, with tavenor-http-load. nginx serves a static file of the
#     same body, on the same certificate, with its session cache and tickets on and
#     a listening socket per worker (reuseport), as the service has per event loop.
#     Each cell runs service and nginx alternately BENCH_REPEAT times and reports
#     min/median/max of each and of the ratio of each pair, and the load average;
#  2. the service's private memory (RssAnon + VmSwap, what its memory watch reads)
#     over 1,000,000 calls that never send their session back, while a logged-in
#     client keeps calling in its session (it must never get a 403).
# It builds into build-bench/ (TAVENOR_BENCH_BUILD_DIR), installs nginx, wrk and
# apache2-utils when missing, and stops everything it started on exit.
#
# Settings (environment): BENCH_DURATION seconds per load run (5), BENCH_REPEAT
# runs per cell (3), BENCH_CLIENTS ("1 16 64"), BENCH_KINDS (all of them),
# BENCH_MEMORY_CALLS (1000000), BENCH_KEEP=1 keeps the work folder,
# BENCH_NO_BUILD=1 uses the programs already in the build folder (BENCH_LOAD names
# another tavenor-http-load, e.g. to measure an older build), BENCH_PERF=<kind>
# records a perf profile of the service during a 16-client run of that kind
# (BENCH_PERF=1: http-new).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
source "$TAVENOR_ROOT/bench/lib/loopback.sh"
require_root

BUILD_DIR="$BENCH_BUILD_DIR"
KINDS="${BENCH_KINDS:-http-keep http-new tls-keep tls-once tls-reuse tls-full}"
DURATION="${BENCH_DURATION:-5}"
REPEAT="${BENCH_REPEAT:-3}"
CLIENTS="${BENCH_CLIENTS:-1 16 64}"
MEMORY_CALLS="${BENCH_MEMORY_CALLS:-1000000}"
RUTA=/datasnap/rest/THolvaneTavenorServerMethods
EXPECTED='{"result":[true]}'

[[ "$DURATION" =~ ^[0-9]+$ && "$DURATION" -ge 1 && "$DURATION" -le 60 ]] || die "BENCH_DURATION: 1 to 60"
[[ "$REPEAT" =~ ^[0-9]+$ && "$REPEAT" -ge 1 && "$REPEAT" -le 9 ]] || die "BENCH_REPEAT: 1 to 9"
[[ "$MEMORY_CALLS" =~ ^[0-9]+$ && ( "$MEMORY_CALLS" -eq 0 || ( "$MEMORY_CALLS" -ge 100000 && "$MEMORY_CALLS" -le 10000000 ) ) ]] ||
  die "BENCH_MEMORY_CALLS: 0 (none) or 100000 to 10000000"
for c in $CLIENTS; do
  [[ "$c" =~ ^[0-9]+$ && "$c" -ge 1 && "$c" -le 256 ]] || die "BENCH_CLIENTS: numbers from 1 to 256"
done

WORK=""
SERVICE_PID=""
NGINX_PID=""
WATCH_PID=""

cleanup() {
  [ -n "$WATCH_PID" ] && stop_pid "$WATCH_PID" TERM
  [ -n "$SERVICE_PID" ] && stop_pid "$SERVICE_PID" TERM
  [ -n "$NGINX_PID" ] && stop_pid "$NGINX_PID" QUIT
  fb_stop_if_started
  if [ -n "$WORK" ]; then
    if [ "${BENCH_KEEP:-0}" = 1 ]; then log "work folder kept: $WORK"; else rm -rf "$WORK"; fi
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- set-up -----------------------------------------------------------------

install_load_tools
build_bench TavenorServerSvc tavenor-make-version-exe tavenor-erpdb tavenor-http-load
for program in service/TavenorServerSvc platform/os/tavenor-make-version-exe erp/tavenor-erpdb; do
  [ -x "$BUILD_DIR/$program" ] || die "$BUILD_DIR/$program is missing"
done
LOAD="${BENCH_LOAD:-$BUILD_DIR/bench/service_http/tavenor-http-load}"

fb_ensure_running
fb_export_settings

WORK="$(mktemp -d /tmp/tavenor-bench-http.XXXXXX)"
chmod 0755 "$WORK"  # the firebird user opens the databases, nginx's workers read the files
PROGRAM="$WORK/prog"
mkdir -p "$WORK/run"
make_firebird_folder "$WORK/bd"
"$BUILD_DIR/erp/tavenor-erpdb" demo --dir "$WORK/bd" >/dev/null
make_program_folder "$PROGRAM"

SERVICE_PORT="$(free_port)"
# A data folder per protocol: HTTPS is a setting of the service.
configure_service() {  # https (0|1): the common folder to run with
  local common="$WORK/common$1" data
  data="$common/Varenko lomvera/Holvane ERP"
  mkdir -p "$data"
  printf '[Sistema]\r\nIPServidor=%s\r\nPortServidor=%s\r\nRutaBD=%s\r\n' "$FB_HOST" "$FB_PORT" "$WORK/bd" \
    >"$data/HOLV.ini"
  (umask 077
   printf '[Firebird]\r\nUsuario=SYSDBA\r\nPassword=%s\r\n[DataSnap Server]\r\nHttpPort=%s\r\nHabilitar https=%s\r\nDireccionEscucha=127.0.0.1\r\nClaveCertificado=\r\n' \
     "$TAVENOR_FB_PASSWORD" "$SERVICE_PORT" "$1" >"$data/Quenvar.ini")
  echo "$common"
}
COMMON_HTTP="$(configure_service 0)"
COMMON_HTTPS="$(configure_service 1)"

start_service() {  # https (0|1)
  local common scheme
  common=$([ "$1" = 1 ] && echo "$COMMON_HTTPS" || echo "$COMMON_HTTP")
  scheme=$([ "$1" = 1 ] && echo https || echo http)
  SERVICE_URL="$scheme://127.0.0.1:$SERVICE_PORT$RUTA/Conectado/"
  TAVENOR_COMMON_APPDATA="$common" TAVENOR_RUN_DIR="$WORK/run" XDG_DATA_HOME="$WORK/user" \
    "$PROGRAM/TavenorServerSvc" >>"$WORK/service.out" 2>&1 &
  SERVICE_PID=$!
  wait_http "$SERVICE_URL" || { tail -n 20 "$WORK/service.out" >&2 || true; die "the service does not answer"; }
  [ "$(curl -kfsS -m 5 "$SERVICE_URL")" = "$EXPECTED" ] || die "unexpected answer from the service"
}

stop_service() {
  stop_pid "$SERVICE_PID" TERM
  SERVICE_PID=""
}

# The session id the service hands out; every call sends it back, as the clients do.
session_header() {
  local id
  id="$(curl -kfsS -m 5 -D - -o /dev/null "$SERVICE_URL" | tr -d '\r' |
        sed -n 's/^[Pp]ragma: *dssession=\([^,]*\).*/\1/p')"
  [ -n "$id" ] || die "no session id in the service's answer"
  echo "Pragma: dssession=$id"
}

NGINX_PORT="$(free_port)"
NGINX_TLS_PORT="$(free_port)"
NGINX_URL="http://127.0.0.1:$NGINX_PORT/conectado.json"

# --- throughput -------------------------------------------------------------

# One run; prints "rps errors resumed". kind: http-keep, http-new (wrk), tls-keep,
# tls-once, tls-reuse, tls-full (tavenor-http-load).
run_load() {  # port, path, clients, kind, extra header...
  local port="$1" path="$2" clients="$3" kind="$4"; shift 4
  local out
  case "$kind" in
    http-*)
      local threads=$(( clients < 4 ? clients : 4 ))
      local args=(-t "$threads" -c "$clients" -d "${DURATION}s" --timeout 5s)
      [ "$kind" = http-new ] && args+=(-H "Connection: close")  # wrk reconnects after every answer
      for h in "$@"; do args+=(-H "$h"); done
      out="$(timeout $((DURATION + 30)) wrk "${args[@]}" "http://127.0.0.1:$port$path" 2>&1)" ||
        { echo "$out" >&2; die "wrk failed"; }
      awk '/^Requests\/sec:/ { rps = $2 }
           /Socket errors:/ { gsub(",", ""); errors += $4 + $6 + $8 + $10 }
           /Non-2xx or 3xx responses:/ { errors += $5 }
           END { printf "%.0f %d 0\n", rps, errors }' <<<"$out"
      ;;
    tls-*)
      local args=(--port "$port" --path "$path" --clients "$clients" --seconds "$DURATION" --tls)
      [ "$kind" = tls-keep ] && args+=(--mode keep) || args+=(--mode new)
      [ "$kind" = tls-once ] && args+=(--resume)
      [ "$kind" = tls-reuse ] && args+=(--resume --reuse)
      for h in "$@"; do args+=(--header "$h"); done
      out="$(timeout $((DURATION + 30)) "$LOAD" "${args[@]}")" || { echo "$out" >&2; die "load client failed"; }
      sed -n 's/.*rps=\([0-9]*\) errors=\([0-9]*\) resumed=\([0-9]*\).*/\1 \2 \3/p' <<<"$out"
      ;;
  esac
}

THROUGHPUT_ROWS=()
measure() {  # kinds...
  local kind clients r svc ngx ratios errors_svc errors_ngx resumed_svc resumed_ngx nport load
  for clients in $CLIENTS; do
    for kind in "$@"; do
      svc=(); ngx=(); ratios=(); errors_svc=0; errors_ngx=0; resumed_svc=0; resumed_ngx=0
      load="$(cut -d' ' -f1 /proc/loadavg)"
      nport=$([[ "$kind" == tls-* ]] && echo "$NGINX_TLS_PORT" || echo "$NGINX_PORT")
      # Alternated so that both servers see the same background load.
      for r in $(seq 1 "$REPEAT"); do
        read -r rps_s err res <<<"$(run_load "$SERVICE_PORT" "$RUTA/Conectado/" "$clients" "$kind" "$PRAGMA")"
        svc+=("$rps_s"); errors_svc=$((errors_svc + err)); resumed_svc=$((resumed_svc + res))
        read -r rps_n err res <<<"$(run_load "$nport" /conectado.json "$clients" "$kind")"
        ngx+=("$rps_n"); errors_ngx=$((errors_ngx + err)); resumed_ngx=$((resumed_ngx + res))
        ratios+=("$(awk -v s="$rps_s" -v n="$rps_n" 'BEGIN { printf "%.2f", (n > 0 ? s / n : 0) }')")
      done
      load="$load-$(cut -d' ' -f1 /proc/loadavg)"
      THROUGHPUT_ROWS+=("$(printf '%7s  %-10s %-20s %-20s %-16s %-13s %-9s %s' "$clients" "$kind" \
        "$(printf '%s\n' "${svc[@]}" | min_median_max)" "$(printf '%s\n' "${ngx[@]}" | min_median_max)" \
        "$(printf '%s\n' "${ratios[@]}" | min_median_max)" "$resumed_svc/$resumed_ngx" "$errors_svc/$errors_ngx" "$load")")
      log "$clients clients, $kind: service ${svc[*]}/s, nginx ${ngx[*]}/s"
    done
  done
}

log "service on 127.0.0.1:$SERVICE_PORT, nginx on 127.0.0.1:$NGINX_PORT and :$NGINX_TLS_PORT"
start_nginx "$WORK/nginx" "$EXPECTED" "$NGINX_PORT" "$NGINX_TLS_PORT" "$PROGRAM"
start_service 0
PRAGMA="$(session_header)"
SERVICE_ANSWER_BYTES="$(curl -fsS -m 5 -D - -H "$PRAGMA" "$SERVICE_URL" | wc -c)"
NGINX_ANSWER_BYTES="$(curl -fsS -m 5 -D - "$NGINX_URL" | wc -c)"
PERF_KIND="${BENCH_PERF:-0}"
[ "$PERF_KIND" = 1 ] && PERF_KIND=http-new
profile() {  # kinds of the running service: profiles the one asked for
  [ "$PERF_KIND" != 0 ] && command -v perf >/dev/null || return 0
  [[ " $* " == *" $PERF_KIND "* ]] || return 0
  perf record -g -o "$WORK/perf-$PERF_KIND.data" -p "$SERVICE_PID" -- sleep "$DURATION" >/dev/null 2>&1 &
  local perf_pid=$!
  run_load "$SERVICE_PORT" "$RUTA/Conectado/" 16 "$PERF_KIND" "$PRAGMA" >/dev/null
  wait "$perf_pid" || true
  (perf report -i "$WORK/perf-$PERF_KIND.data" --no-children --stdio --percent-limit 1 2>/dev/null || true) \
    >"$WORK/perf-$PERF_KIND.txt"
  log "perf profile of $PERF_KIND: $WORK/perf-$PERF_KIND.txt"
}
HTTP_KINDS=(); TLS_KINDS=()
for kind in $KINDS; do
  case "$kind" in
    http-keep|http-new) HTTP_KINDS+=("$kind") ;;
    tls-keep|tls-once|tls-reuse|tls-full) TLS_KINDS+=("$kind") ;;
    *) die "BENCH_KINDS: unknown kind $kind" ;;
  esac
done
profile http-keep http-new
if [ "${#HTTP_KINDS[@]}" -gt 0 ]; then measure "${HTTP_KINDS[@]}"; fi
stop_service
if [ "${#TLS_KINDS[@]}" -gt 0 ]; then
  start_service 1
  PRAGMA="$(session_header)"
  profile tls-keep tls-once tls-reuse tls-full
  measure "${TLS_KINDS[@]}"
  stop_service
fi

# --- memory: a million calls without a session ------------------------------

MEMORY_ROWS=()
if [ "$MEMORY_CALLS" -gt 0 ]; then
start_service 0
# A logged-in client calls in its session every half second throughout.
LOGIN='{"FIELD_BD":"EMPRESA DEMO","FIELD_LOGIN":"ana","FIELD_PASS":"1tbZiIiJ"}'
LOGIN_PRAGMA="$(curl -fsS -m 10 -D - -o "$WORK/login.json" -X POST --data "$LOGIN" "http://127.0.0.1:$SERVICE_PORT$RUTA/%22LoginBDJSON%22/" |
                tr -d '\r' | sed -n 's/^[Pp]ragma: *\(dssession=[^,]*\).*/\1/p')"
grep -q '"result":\["",true\]' "$WORK/login.json" || die "the demo login failed: $(cat "$WORK/login.json")"
(
  ok=0; refused=0
  trap 'echo "$ok $refused" >"$WORK/watch.out"; exit 0' TERM
  while :; do
    code="$(curl -s -m 10 -o /dev/null -w '%{http_code}' -X POST -H "Pragma: $LOGIN_PRAGMA" \
            --data '{"_parameters":[{},""]}' "http://127.0.0.1:$SERVICE_PORT$RUTA/%22GetVendedoresJSON%22/")"
    if [ "$code" = 200 ]; then ok=$((ok + 1)); else refused=$((refused + 1)); fi
    sleep 0.5
  done
) &
WATCH_PID=$!

ab_calls() {  # count
  local out
  out="$(timeout 1800 ab -q -n "$1" -c 16 -s 10 "http://127.0.0.1:$SERVICE_PORT$RUTA/Conectado/" 2>&1)" ||
    { echo "$out" >&2; die "ab failed"; }
  awk '/^Failed requests:/ { f = $3 } /^Non-2xx responses:/ { n = $3 } END { if (f + n > 0) exit 1 }' <<<"$out" ||
    { echo "$out" >&2; die "ab: failed calls"; }
}
memory_row() { MEMORY_ROWS+=("$(printf '%12s %12s' "$1" "$(private_kb "$SERVICE_PID")")"); }
memory_row 0
done_calls=0
for step in 1000 99000 400000 $((MEMORY_CALLS - 500000)); do
  [ "$step" -gt 0 ] || continue
  log "memory: $step more calls without a session"
  ab_calls "$step"
  done_calls=$((done_calls + step))
  memory_row "$done_calls"
done
stop_pid "$WATCH_PID" TERM
WATCH_PID=""
read -r WATCH_OK WATCH_REFUSED <"$WORK/watch.out"
stop_service
fi

# --- report -----------------------------------------------------------------

echo
machine_line
echo "Conectado on loopback, ${DURATION} s per run, $REPEAT runs per cell (service and nginx alternately)"
echo "(answer with headers: service $SERVICE_ANSWER_BYTES bytes, nginx $NGINX_ANSWER_BYTES bytes; body ${#EXPECTED} bytes)"
echo "Command: BENCH_DURATION=$DURATION BENCH_REPEAT=$REPEAT BENCH_CLIENTS=\"$CLIENTS\" BENCH_KINDS=\"$KINDS\" BENCH_MEMORY_CALLS=$MEMORY_CALLS bench/service_http/run.sh"
echo
printf '%7s  %-10s %-20s %-20s %-16s %-13s %-9s %s\n' clients kind "service/s min/med/max" "nginx/s min/med/max" \
  "ratio min/med/max" "resumed s/n" "errors s/n" "load 1-min before-after"
for row in "${THROUGHPUT_ROWS[@]}"; do echo "$row"; done
if [ "${#MEMORY_ROWS[@]}" -gt 0 ]; then
  echo
  echo "Private memory of the service (RssAnon + VmSwap, KB) over calls without a session, 16 at a time"
  printf '%12s %12s\n' calls KB
  for row in "${MEMORY_ROWS[@]}"; do echo "$row"; done
  echo "logged-in client meanwhile: $WATCH_OK answers, $WATCH_REFUSED refused"
fi
