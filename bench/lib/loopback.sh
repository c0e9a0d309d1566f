# Shared by the benchmarks that run the service program and nginx side by side on
# loopback (bench/service_http, bench/hostile). Sourced after scripts/lib/common.sh.

BENCH_BUILD_DIR="${TAVENOR_BENCH_BUILD_DIR:-$TAVENOR_ROOT/build-bench}"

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

# "min/median/max" of the numbers on standard input.
min_median_max() {
  sort -n | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

machine_line() {
  echo "Machine: $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p' | sed -n 1p)), load average now $(load_average)"
}

# nginx, wrk and ab from Debian's packages when missing.
install_load_tools() {
  local missing=()
  command -v nginx >/dev/null || missing+=(nginx)
  command -v wrk >/dev/null || missing+=(wrk)
  command -v ab >/dev/null || missing+=(apache2-utils)
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing ${missing[*]}"
    apt-get install -y "${missing[@]}" >/dev/null
  fi
}

# Builds the named targets into $BENCH_BUILD_DIR (RelWithDebInfo) unless
# BENCH_NO_BUILD=1.
build_bench() {
  if [ "${BENCH_NO_BUILD:-0}" = 1 ]; then
    log "using the programs already built in $BENCH_BUILD_DIR"
    return 0
  fi
  log "building into $BENCH_BUILD_DIR"
  cmake -S "$TAVENOR_ROOT" -B "$BENCH_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$BENCH_BUILD_DIR" -j4 --target "$@" >/dev/null
}

# A certificate for 127.0.0.1 in $1/Cert, as the service reads it.
make_certificate() {
  mkdir -p "$1/Cert"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$1/Cert/tavenor_server.key" -out "$1/Cert/tavenor_server.cer" 2>/dev/null
  chmod a+r "$1/Cert/tavenor_server.key"
}

# The service's program folder under $1: the program, the ERP's executable
# beside it, and one certificate (also nginx's) in Cert/.
make_program_folder() {
  local program="$1"
  mkdir -p "$program"
  cp "$BENCH_BUILD_DIR/service/TavenorServerSvc" "$program/"
  "$BENCH_BUILD_DIR/platform/os/tavenor-make-version-exe" --out "$program/Holvane_ERP.exe" \
    --file-version 9.1.0.0 --product-version 9.1.0.0 --translation 0C0A04E4 \
    --string "ProductName=Holvane ERP" --string "FileDescription=Holvane ERP" --string "CompanyName=Holvane"
  make_certificate "$program"
}

# nginx in $1 serving $2 (a body) as /conectado.json over plain HTTP on port $3
# and HTTPS on port $4 with the certificate in $5/Cert, with its session cache and
# tickets on, one listening socket per worker (reuseport) and the same time-outs
# as the service's defaults unless told otherwise ($6: keep-alive time-out in s).
start_nginx() {
  local dir="$1" body="$2" port="$3" tls_port="$4" program="$5" keepalive="${6:-10}"
  mkdir -p "$dir/www" "$dir/tmp"
  printf '%s' "$body" >"$dir/www/conectado.json"
  chmod -R a+rX "$dir/www"
  cat >"$dir/nginx.conf" <<EOF
worker_processes auto;
worker_rlimit_nofile 20000;
pid $dir/nginx.pid;
error_log $dir/error.log crit;
events { worker_connections 20000; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout ${keepalive}s;
  client_header_timeout 10s;
  client_body_timeout 10s;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  default_type application/json;
  ssl_certificate $program/Cert/tavenor_server.cer;
  ssl_certificate_key $program/Cert/tavenor_server.key;
  ssl_protocols TLSv1.2 TLSv1.3;
  ssl_session_cache shared:SSL:10m;
  ssl_session_tickets on;
  server {
    listen 127.0.0.1:$port reuseport;
    root $dir/www;
  }
  server {
    listen 127.0.0.1:$tls_port ssl reuseport;
    root $dir/www;
  }
}
EOF
  nginx -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" -g 'daemon off;' &
  NGINX_PID=$!
  wait_http "http://127.0.0.1:$port/conectado.json" || die "nginx does not answer"
  [ "$(curl -kfsS -m 5 "https://127.0.0.1:$tls_port/conectado.json")" = "$body" ] || die "unexpected answer from nginx"
}
