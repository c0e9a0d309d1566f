#!/usr/bin/env bash
# Benchmark of the service over plain HTTP on loopback, run by hand as root:
#  1. requests per second of Conectado with 1, 16 and 64 concurrent clients, on
#     kept-alive connections and on a new connection per request (as the Android
#     connector calls), beside nginx serving a static file of the same body size;
#  2. the service's private memory (RssAnon + VmSwap, what its memory watch reads)
#     after 1,000 and after 100,000 calls.
# It builds into build-bench/ (TAVENOR_BENCH_BUILD_DIR), installs nginx, wrk and
# apache2-utils when missing, and stops everything it started on exit.
#
# Settings (environment): BENCH_DURATION seconds per load run (5), BENCH_REPEAT
# runs per cell, the median is reported (3), BENCH_CLIENTS ("1 16 64"),
# BENCH_MEMORY_CALLS (100000), BENCH_KEEP=1 keeps the work folder, BENCH_NO_BUILD=1
# uses the programs already in the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

BUILD_DIR="${TAVENOR_BENCH_BUILD_DIR:-$TAVENOR_ROOT/build-bench}"
DURATION="${BENCH_DURATION:-5}"
REPEAT="${BENCH_REPEAT:-3}"
CLIENTS="${BENCH_CLIENTS:-1 16 64}"
MEMORY_CALLS="${BENCH_MEMORY_CALLS:-100000}"
FIRST_CALLS=1000
PATH_CONECTADO=/datasnap/rest/THolvaneTavenorServerMethods/Conectado/
EXPECTED='{"result":[true]}'

[[ "$DURATION" =~ ^[0-9]+$ && "$DURATION" -ge 1 && "$DURATION" -le 60 ]] || die "BENCH_DURATION: 1 to 60"
[[ "$REPEAT" =~ ^[0-9]+$ && "$REPEAT" -ge 1 && "$REPEAT" -le 9 ]] || die "BENCH_REPEAT: 1 to 9"
[[ "$MEMORY_CALLS" =~ ^[0-9]+$ && "$MEMORY_CALLS" -gt "$FIRST_CALLS" && "$MEMORY_CALLS" -le 1000000 ]] ||
  die "BENCH_MEMORY_CALLS: $((FIRST_CALLS + 1)) to 1000000"
for c in $CLIENTS; do
  [[ "$c" =~ ^[0-9]+$ && "$c" -ge 1 && "$c" -le 256 ]] || die "BENCH_CLIENTS: numbers from 1 to 256"
done

WORK=""
SERVICE_PID=""
NGINX_PID=""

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
    curl -fsS -m 2 -o /dev/null "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Private memory of a process in KB: what the service's memory watch reads.
private_kb() {
  awk '/^(RssAnon|VmSwap):/ { kb += $2 } END { print kb + 0 }' "/proc/$1/status"
}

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
  cmake --build "$BUILD_DIR" --target TavenorServerSvc tavenor-make-version-exe tavenor-erpdb >/dev/null
fi
for program in service/TavenorServerSvc platform/os/tavenor-make-version-exe erp/tavenor-erpdb; do
  [ -x "$BUILD_DIR/$program" ] || die "$BUILD_DIR/$program is missing"
done

fb_ensure_running
fb_export_settings

WORK="$(mktemp -d /tmp/tavenor-bench-http.XXXXXX)"
chmod 0755 "$WORK"  # the firebird user opens the database, nginx's workers read the file
PROGRAM="$WORK/prog"
COMMON="$WORK/common"
DATA="$COMMON/Varenko lomvera/Holvane ERP"
mkdir -p "$PROGRAM" "$DATA" "$WORK/run"
make_firebird_folder "$WORK/bd"
"$BUILD_DIR/erp/tavenor-erpdb" system --dir "$WORK/bd" >/dev/null

cp "$BUILD_DIR/service/TavenorServerSvc" "$PROGRAM/"
"$BUILD_DIR/platform/os/tavenor-make-version-exe" --out "$PROGRAM/Holvane_ERP.exe" \
  --file-version 9.1.0.0 --product-version 9.1.0.0 --translation 0C0A04E4 \
  --string "ProductName=Holvane ERP" --string "FileDescription=Holvane ERP" --string "CompanyName=Holvane"

SERVICE_PORT="$(free_port)"
printf '[Sistema]\r\nIPServidor=%s\r\nPortServidor=%s\r\nRutaBD=%s\r\n' "$FB_HOST" "$FB_PORT" "$WORK/bd" \
  >"$DATA/HOLV.ini"
(umask 077
 printf '[Firebird]\r\nUsuario=SYSDBA\r\nPassword=%s\r\n[DataSnap Server]\r\nHttpPort=%s\r\nHabilitar https=0\r\nDireccionEscucha=127.0.0.1\r\n' \
   "$TAVENOR_FB_PASSWORD" "$SERVICE_PORT" >"$DATA/Quenvar.ini")

SERVICE_URL="http://127.0.0.1:$SERVICE_PORT$PATH_CONECTADO"

start_service() {
  TAVENOR_COMMON_APPDATA="$COMMON" TAVENOR_RUN_DIR="$WORK/run" XDG_DATA_HOME="$WORK/user" \
    "$PROGRAM/TavenorServerSvc" >>"$WORK/service.out" 2>&1 &
  SERVICE_PID=$!
  wait_http "$SERVICE_URL" || { tail -n 20 "$WORK/service.out" "$DATA/Log/Quenvar.log" >&2 || true; die "the service does not answer"; }
  [ "$(curl -fsS -m 5 "$SERVICE_URL")" = "$EXPECTED" ] || die "unexpected answer from the service"
}

stop_service() {
  stop_pid "$SERVICE_PID" TERM
  SERVICE_PID=""
}

# nginx with its own configuration: a static file with the same body as Conectado's.
NGINX_PORT="$(free_port)"
while [ "$NGINX_PORT" = "$SERVICE_PORT" ]; do NGINX_PORT="$(free_port)"; done
NGINX_DIR="$WORK/nginx"
mkdir -p "$NGINX_DIR/www" "$NGINX_DIR/tmp"
printf '%s' "$EXPECTED" >"$NGINX_DIR/www/conectado.json"
chmod -R a+rX "$NGINX_DIR/www"
cat >"$NGINX_DIR/nginx.conf" <<EOF
worker_processes auto;
pid $NGINX_DIR/nginx.pid;
error_log $NGINX_DIR/error.log warn;
events { worker_connections 1024; }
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
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $NGINX_DIR/www;
  }
}
EOF
NGINX_URL="http://127.0.0.1:$NGINX_PORT/conectado.json"

start_nginx() {
  nginx -e "$NGINX_DIR/error.log" -p "$NGINX_DIR" -c "$NGINX_DIR/nginx.conf" -g 'daemon off;' &
  NGINX_PID=$!
  wait_http "$NGINX_URL" || die "nginx does not answer"
  [ "$(curl -fsS -m 5 "$NGINX_URL")" = "$EXPECTED" ] || die "unexpected answer from nginx"
}

# The session id the service hands out; every call sends it back, as the clients do.
session_pragma() {
  local id
  id="$(curl -fsS -m 5 -D - -o /dev/null "$SERVICE_URL" | tr -d '\r' |
        sed -n 's/^[Pp]ragma: *dssession=\([^,]*\).*/\1/p')"
  [ -n "$id" ] || die "no session id in the service's answer"
  echo "dssession=$id"
}

# --- memory -----------------------------------------------------------------

# Calls on a new connection each, 16 at a time; fails on any error or wrong length.
ab_calls() {  # count, extra ab arguments...
  local count="$1"; shift
  local out
  out="$(timeout 600 ab -q -n "$count" -c 16 -s 10 "$@" "$SERVICE_URL" 2>&1)" || { echo "$out" >&2; die "ab failed"; }
  local done_ failed non2xx
  done_="$(awk '/^Complete requests:/ { print $3 }' <<<"$out")"
  failed="$(awk '/^Failed requests:/ { print $3 }' <<<"$out")"
  non2xx="$(awk '/^Non-2xx responses:/ { print $3 }' <<<"$out")"
  [ "$done_" = "$count" ] && [ "$failed" = 0 ] && [ -z "$non2xx" ] || { echo "$out" >&2; die "ab: failed calls"; }
}

memory_phase() {  # label, pragma ("" = no session sent back: a new session per call)
  local label="$1" pragma="$2" start first last
  local args=()
  [ -n "$pragma" ] && args=(-H "Pragma: $pragma")
  start="$(private_kb "$SERVICE_PID")"
  ab_calls "$FIRST_CALLS" "${args[@]}"
  sleep 1
  first="$(private_kb "$SERVICE_PID")"
  ab_calls "$((MEMORY_CALLS - FIRST_CALLS))" "${args[@]}"
  sleep 1
  last="$(private_kb "$SERVICE_PID")"
  MEMORY_ROWS+=("$(printf '%-34s %10s %10s %10s %+10s' "$label" "$start" "$first" "$last" "$((last - first))")")
}

MEMORY_ROWS=()
log "service on 127.0.0.1:$SERVICE_PORT, nginx on 127.0.0.1:$NGINX_PORT"
start_service
PRAGMA="$(session_pragma)"
log "memory: $MEMORY_CALLS calls with the session sent back"
memory_phase "session sent back" "$PRAGMA"

# --- throughput -------------------------------------------------------------

# One wrk run; prints "rps errors" (errors: socket errors plus non-2xx answers).
wrk_run() {  # url, clients, mode (keep|new), extra headers...
  local url="$1" clients="$2" mode="$3"; shift 3
  local threads=$(( clients < 4 ? clients : 4 ))
  local args=(-t "$threads" -c "$clients" -d "${DURATION}s" --timeout 5s)
  [ "$mode" = new ] && args+=(-H "Connection: close")  # wrk reconnects after every answer
  for h in "$@"; do args+=(-H "$h"); done
  local out
  out="$(timeout $((DURATION + 30)) wrk "${args[@]}" "$url" 2>&1)" || { echo "$out" >&2; die "wrk failed"; }
  awk '/^Requests\/sec:/ { rps = $2 }
       /Socket errors:/ { gsub(",", ""); errors += $4 + $6 + $8 + $10 }
       /Non-2xx or 3xx responses:/ { errors += $5 }
       /requests in/ { total = $1 }
       END { printf "%.0f %d %d\n", rps, errors, total }' <<<"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

start_nginx
SERVICE_ANSWER_BYTES="$(curl -fsS -m 5 -D - -H "Pragma: $PRAGMA" "$SERVICE_URL" | wc -c)"
NGINX_ANSWER_BYTES="$(curl -fsS -m 5 -D - "$NGINX_URL" | wc -c)"

THROUGHPUT_ROWS=()
THROUGHPUT_CALLS=0
for clients in $CLIENTS; do
  for mode in keep new; do
    svc=(); ngx=(); errors=0
    # Alternated so that both servers see the same background load.
    for r in $(seq 1 "$REPEAT"); do
      res="$(wrk_run "$SERVICE_URL" "$clients" "$mode" "Pragma: $PRAGMA")"
      read -r rps err total <<<"$res"
      svc+=("$rps"); errors=$((errors + err)); THROUGHPUT_CALLS=$((THROUGHPUT_CALLS + total))
      res="$(wrk_run "$NGINX_URL" "$clients" "$mode")"
      read -r rps err total <<<"$res"
      ngx+=("$rps"); errors=$((errors + err))
    done
    s="$(printf '%s\n' "${svc[@]}" | median)"
    n="$(printf '%s\n' "${ngx[@]}" | median)"
    ratio="$(awk -v s="$s" -v n="$n" 'BEGIN { printf "%.2f", (n > 0 ? s / n : 0) }')"
    label=$([ "$mode" = keep ] && echo keep-alive || echo "new connection")
    THROUGHPUT_ROWS+=("$(printf '%7s  %-15s %10s %10s %6s   %-26s %-26s %s' "$clients" "$label" "$s" "$n" "$ratio" \
      "$(IFS=/; echo "${svc[*]}")" "$(IFS=/; echo "${ngx[*]}")" "$errors")")
    log "$clients clients, $label: service $s/s, nginx $n/s"
  done
done
AFTER_LOAD_KB="$(private_kb "$SERVICE_PID")"
# Once more the memory run's calls: what keeps growing after all that is per call.
ab_calls "$MEMORY_CALLS" -H "Pragma: $PRAGMA"
sleep 1
AFTER_MORE_KB="$(private_kb "$SERVICE_PID")"
stop_service

# A client that never sends the session back gets a new session on every call;
# each one lives for the idle time (CaducidadSesion, one hour by default).
log "memory: $MEMORY_CALLS calls without the session"
start_service
memory_phase "no session sent (one per call)" ""
stop_service

# --- report -----------------------------------------------------------------

echo
echo "Machine: $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p' | head -n 1)), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Conectado over plain HTTP on loopback, wrk, ${DURATION} s per run, median of $REPEAT runs"
echo "(answer with headers: service $SERVICE_ANSWER_BYTES bytes, nginx $NGINX_ANSWER_BYTES bytes; body ${#EXPECTED} bytes)"
echo
printf '%7s  %-15s %10s %10s %6s   %-26s %-26s %s\n' clients connection "service/s" "nginx/s" ratio "service runs" "nginx runs" errors
for row in "${THROUGHPUT_ROWS[@]}"; do echo "$row"; done
echo
echo "Private memory of the service (RssAnon + VmSwap, KB), calls on a new connection each, 16 at a time"
printf '%-34s %10s %10s %10s %10s\n' "" "at start" "$FIRST_CALLS" "$MEMORY_CALLS" "growth"
for row in "${MEMORY_ROWS[@]}"; do echo "$row"; done
echo "session sent back, after the throughput runs (~$((THROUGHPUT_CALLS + MEMORY_CALLS)) calls in all): $AFTER_LOAD_KB KB;" \
  "after $MEMORY_CALLS more: $AFTER_MORE_KB KB"
