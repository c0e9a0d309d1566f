#!/usr/bin/env bash
# Benchmark of the service over HTTP and HTTPS on loopback, beside nginx, run by
# hand as root:
#  1. requests per second of Conectado with 1, 16 and 64 concurrent clients:
#     plain HTTP on kept-alive connections and on a new connection per request (as
#     the Android connector calls), with wrk; HTTPS kept alive, on a new connection
#     that resumes its TLS session, and on a new connection with a full handshake,
#     with tavenor-http-load. nginx serves a static file of the same body, on the
#     same certificate, with its session cache and tickets on;
#  2. the service's private memory (RssAnon + VmSwap, what its memory watch reads)
#     over 1,000,000 calls that never send their session back, while a logged-in
#     client keeps calling in its session (it must never get a 403).
# It builds into build-bench/ (TAVENOR_BENCH_BUILD_DIR), installs nginx, wrk and
# apache2-utils when missing, and stops everything it started on exit.
#
# Settings (environment): BENCH_DURATION seconds per load run (5), BENCH_REPEAT
# runs per cell, the median is reported (3), BENCH_CLIENTS ("1 16 64"),
# BENCH_MEMORY_CALLS (1000000), BENCH_KEEP=1 keeps the work folder,
# BENCH_NO_BUILD=1 uses the programs already in the build folder (BENCH_LOAD names
# another tavenor-http-load, e.g. to measure an older build), BENCH_PERF=1
# records a perf profile of the service during the new-connection runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

BUILD_DIR="${TAVENOR_BENCH_BUILD_DIR:-$TAVENOR_ROOT/build-bench}"
DURATION="${BENCH_DURATION:-5}"
REPEAT="${BENCH_REPEAT:-3}"
CLIENTS="${BENCH_CLIENTS:-1 16 64}"
MEMORY_CALLS="${BENCH_MEMORY_CALLS:-1000000}"
RUTA=/datasnap/rest/THolvaneTavenorServerMethods
EXPECTED='{"result":[true]}'

[[ "$DURATION" =~ ^[0-9]+$ && "$DURATION" -ge 1 && "$DURATION" -le 60 ]] || die "BENCH_DURATION: 1 to 60"
[[ "$REPEAT" =~ ^[0-9]+$ && "$REPEAT" -ge 1 && "$REPEAT" -le 9 ]] || die "BENCH_REPEAT: 1 to 9"
[[ "$MEMORY_CALLS" =~ ^[0-9]+$ && "$MEMORY_CALLS" -ge 100000 && "$MEMORY_CALLS" -le 10000000 ]] ||
  die "BENCH_MEMORY_CALLS: 100000 to 10000000"
for c in $CLIENTS; do
  [[ "$c" =~ ^[0-9]+$ && "$c" -ge 1 && "$c" -le 256 ]] || die "BENCH_CLIENTS: numbers from 1 to 256"
done

WORK=""
SERVICE_PID=""
NGINX_PID=""
WATCH_PID=""

stop_pid() {  # pid, signal: waits up to 10 s, then SIGKILL
  local pid="$1" signal="$2"
  kill -0 "$pid" 2>/dev/null || return 0
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.2
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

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

# A loopback port nobody listens on, below the ephemeral range the clients use.
free_port() {
  local port
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 12000))
    [ -z "$(ss -Hltn "sport = :$port")" ] && { echo "$port"; return 0; }
  done
  die "no free port found"
}

wait_http() {  # url: waits up to 30 s for an answer
  for _ in $(seq 1 150); do
    curl -kfsS -m 2 -o /dev/null "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Private memory of a process in KB: what the service's memory watch reads.
private_kb() {
  awk '/^(RssAnon|VmSwap):/ { kb += $2 } END { print kb + 0 }' "/proc/$1/status"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# --- set-up -----------------------------------------------------------------

missing=()
command -v nginx >/dev/null || missing+=(nginx)
command -v wrk >/dev/null || missing+=(wrk)
command -v ab >/dev/null || missing+=(apache2-utils)
if [ "${#missing[@]}" -gt 0 ]; then
  log "installing ${missing[*]}"
  apt-get install -y "${missing[@]}" >/dev/null
fi

if [ "${BENCH_NO_BUILD:-0}" = 1 ]; then
  log "using the programs already built in $BUILD_DIR"
else
  log "building into $BUILD_DIR"
  cmake -S "$TAVENOR_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$BUILD_DIR" -j4 --target TavenorServerSvc tavenor-make-version-exe tavenor-erpdb tavenor-http-load >/dev/null
fi
for program in service/TavenorServerSvc platform/os/tavenor-make-version-exe erp/tavenor-erpdb; do
  [ -x "$BUILD_DIR/$program" ] || die "$BUILD_DIR/$program is missing"
done
LOAD="${BENCH_LOAD:-$BUILD_DIR/bench/service_http/tavenor-http-load}"

fb_ensure_running
fb_export_settings

WORK="$(mktemp -d /tmp/tavenor-bench-http.XXXXXX)"
chmod 0755 "$WORK"  # the firebird user opens the databases, nginx's workers read the files
PROGRAM="$WORK/prog"
mkdir -p "$PROGRAM/Cert" "$WORK/run"
make_firebird_folder "$WORK/bd"
"$BUILD_DIR/erp/tavenor-erpdb" demo --dir "$WORK/bd" >/dev/null
cp "$BUILD_DIR/service/TavenorServerSvc" "$PROGRAM/"
"$BUILD_DIR/platform/os/tavenor-make-version-exe" --out "$PROGRAM/Holvane_ERP.exe" \
  --file-version 9.1.0.0 --product-version 9.1.0.0 --translation 0C0A04E4 \
  --string "ProductName=Holvane ERP" --string "FileDescription=Holvane ERP" --string "CompanyName=Holvane"
# One certificate for the service and nginx.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$PROGRAM/Cert/tavenor_server.key" -out "$PROGRAM/Cert/tavenor_server.cer" 2>/dev/null
chmod a+r "$PROGRAM/Cert/tavenor_server.key"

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

# nginx with its own configuration: a static file with the same body as Conectado's,
# over plain HTTP and over HTTPS with the service's certificate.
NGINX_PORT="$(free_port)"
NGINX_TLS_PORT="$(free_port)"
NGINX_DIR="$WORK/nginx"
mkdir -p "$NGINX_DIR/www" "$NGINX_DIR/tmp"
printf '%s' "$EXPECTED" >"$NGINX_DIR/www/conectado.json"
chmod -R a+rX "$NGINX_DIR/www"
cat >"$NGINX_DIR/nginx.conf" <<EOF
worker_processes auto;
pid $NGINX_DIR/nginx.pid;
error_log $NGINX_DIR/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $NGINX_DIR/tmp/body;
  proxy_temp_path $NGINX_DIR/tmp/proxy;
  fastcgi_temp_path $NGINX_DIR/tmp/fastcgi;
  uwsgi_temp_path $NGINX_DIR/tmp/uwsgi;
  scgi_temp_path $NGINX_DIR/tmp/scgi;
  default_type application/json;
  ssl_certificate $PROGRAM/Cert/tavenor_server.cer;
  ssl_certificate_key $PROGRAM/Cert/tavenor_server.key;
  ssl_protocols TLSv1.2 TLSv1.3;
  ssl_session_cache shared:SSL:10m;
  ssl_session_tickets on;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $NGINX_DIR/www;
  }
  server {
    listen 127.0.0.1:$NGINX_TLS_PORT ssl;
    root $NGINX_DIR/www;
  }
}
EOF
NGINX_URL="http://127.0.0.1:$NGINX_PORT/conectado.json"
start_nginx() {
  nginx -e "$NGINX_DIR/error.log" -p "$NGINX_DIR" -c "$NGINX_DIR/nginx.conf" -g 'daemon off;' &
  NGINX_PID=$!
  wait_http "$NGINX_URL" || die "nginx does not answer"
  [ "$(curl -kfsS -m 5 "https://127.0.0.1:$NGINX_TLS_PORT/conectado.json")" = "$EXPECTED" ] ||
    die "unexpected answer from nginx"
}

# --- throughput -------------------------------------------------------------

# One run; prints "rps errors resumed". kind: http-keep, http-new (wrk), tls-keep,
# tls-resume, tls-full (tavenor-http-load).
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
      [ "$kind" = tls-resume ] && args+=(--resume)
      for h in "$@"; do args+=(--header "$h"); done
      out="$(timeout $((DURATION + 30)) "$LOAD" "${args[@]}")" || { echo "$out" >&2; die "load client failed"; }
      sed -n 's/.*rps=\([0-9]*\) errors=\([0-9]*\) resumed=\([0-9]*\).*/\1 \2 \3/p' <<<"$out"
      ;;
  esac
}

THROUGHPUT_ROWS=()
measure() {  # kinds...
  local kind clients r svc ngx errors resumed_svc resumed_ngx s n ratio label
  for clients in $CLIENTS; do
    for kind in "$@"; do
      svc=(); ngx=(); errors=0; resumed_svc=0; resumed_ngx=0
      # Alternated so that both servers see the same background load.
      for r in $(seq 1 "$REPEAT"); do
        read -r rps err res <<<"$(run_load "$SERVICE_PORT" "$RUTA/Conectado/" "$clients" "$kind" "$PRAGMA")"
        svc+=("$rps"); errors=$((errors + err)); resumed_svc=$((resumed_svc + res))
        local nport=$([[ "$kind" == tls-* ]] && echo "$NGINX_TLS_PORT" || echo "$NGINX_PORT")
        read -r rps err res <<<"$(run_load "$nport" /conectado.json "$clients" "$kind")"
        ngx+=("$rps"); errors=$((errors + err)); resumed_ngx=$((resumed_ngx + res))
      done
      s="$(printf '%s\n' "${svc[@]}" | median)"
      n="$(printf '%s\n' "${ngx[@]}" | median)"
      ratio="$(awk -v s="$s" -v n="$n" 'BEGIN { printf "%.2f", (n > 0 ? s / n : 0) }')"
      THROUGHPUT_ROWS+=("$(printf '%7s  %-12s %10s %10s %6s   %-24s %-24s %s/%s %s' "$clients" "$kind" "$s" "$n" "$ratio" \
        "$(IFS=/; echo "${svc[*]}")" "$(IFS=/; echo "${ngx[*]}")" "$resumed_svc" "$resumed_ngx" "$errors")")
      log "$clients clients, $kind: service $s/s, nginx $n/s"
    done
  done
}

log "service on 127.0.0.1:$SERVICE_PORT, nginx on 127.0.0.1:$NGINX_PORT and :$NGINX_TLS_PORT"
start_nginx
start_service 0
PRAGMA="$(session_header)"
SERVICE_ANSWER_BYTES="$(curl -fsS -m 5 -D - -H "$PRAGMA" "$SERVICE_URL" | wc -c)"
NGINX_ANSWER_BYTES="$(curl -fsS -m 5 -D - "$NGINX_URL" | wc -c)"
if [ "${BENCH_PERF:-0}" = 1 ] && command -v perf >/dev/null; then
  perf record -g -o "$WORK/perf-http-new.data" -p "$SERVICE_PID" -- sleep "$DURATION" >/dev/null 2>&1 &
  perf_pid=$!
  run_load "$SERVICE_PORT" "$RUTA/Conectado/" 16 http-new "$PRAGMA" >/dev/null
  wait "$perf_pid" || true
  (perf report -i "$WORK/perf-http-new.data" --no-children --stdio --percent-limit 1 2>/dev/null || true) \
    >"$WORK/perf-http-new.txt"
  log "perf profile of new connections: $WORK/perf-http-new.txt"
fi
measure http-keep http-new
stop_service
start_service 1
PRAGMA="$(session_header)"
measure tls-keep tls-resume tls-full
stop_service

# --- memory: a million calls without a session ------------------------------

MEMORY_ROWS=()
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

# --- report -----------------------------------------------------------------

echo
echo "Machine: $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p' | sed -n 1p)), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Conectado on loopback, ${DURATION} s per run, median of $REPEAT runs"
echo "(answer with headers: service $SERVICE_ANSWER_BYTES bytes, nginx $NGINX_ANSWER_BYTES bytes; body ${#EXPECTED} bytes)"
echo
printf '%7s  %-12s %10s %10s %6s   %-24s %-24s %s %s\n' clients kind "service/s" "nginx/s" ratio "service runs" "nginx runs" "resumed s/n" errors
for row in "${THROUGHPUT_ROWS[@]}"; do echo "$row"; done
echo
echo "Private memory of the service (RssAnon + VmSwap, KB) over calls without a session, 16 at a time"
printf '%12s %12s\n' calls KB
for row in "${MEMORY_ROWS[@]}"; do echo "$row"; done
echo "logged-in client meanwhile: $WATCH_OK answers, $WATCH_REFUSED refused"
