# Firebird server for the demo and the tests. Sourced, not run.
# fb_ensure_running reuses a server that listens on 127.0.0.1:3050 or starts one in
# the foreground as user firebird; fb_stop_if_started stops only the one it started.
# TAVENOR_FB_HOST and TAVENOR_FB_PORT name another server, which must be running.

FB_DEFAULT_HOST=127.0.0.1
FB_DEFAULT_PORT=3050
FB_HOST="${TAVENOR_FB_HOST:-$FB_DEFAULT_HOST}"
FB_PORT="${TAVENOR_FB_PORT:-$FB_DEFAULT_PORT}"
FB_STARTED_PID=""

fb_listening() {
  (exec 3<>"/dev/tcp/$FB_HOST/$FB_PORT") 2>/dev/null
}

# The SYSDBA password as the package keeps it.
fb_sysdba_password() {
  local file=/etc/firebird/3.0/SYSDBA.password
  [ -r "$file" ] || die "cannot read $file"
  ( set +u; source "$file"; printf '%s' "$ISC_PASSWORD" )
}

fb_ensure_running() {
  if fb_listening; then
    log "Firebird already listens on $FB_HOST:$FB_PORT"
    return 0
  fi
  if [ "$FB_HOST:$FB_PORT" != "$FB_DEFAULT_HOST:$FB_DEFAULT_PORT" ]; then
    die "no Firebird server listens on $FB_HOST:$FB_PORT (TAVENOR_FB_HOST, TAVENOR_FB_PORT)"
  fi
  install -d -o firebird -g firebird /run/firebird3.0 /tmp/firebird
  log "starting Firebird"
  setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird \
    >"${TMPDIR:-/tmp}/tavenor-firebird.log" 2>&1 &
  FB_STARTED_PID=$!
  for _ in $(seq 1 150); do
    fb_listening && { log "Firebird listens (pid $FB_STARTED_PID)"; return 0; }
    kill -0 "$FB_STARTED_PID" 2>/dev/null || break
    sleep 0.2
  done
  cat "${TMPDIR:-/tmp}/tavenor-firebird.log" >&2 || true
  die "Firebird did not start"
}

fb_stop_if_started() {
  [ -n "$FB_STARTED_PID" ] || return 0
  log "stopping Firebird (pid $FB_STARTED_PID)"
  kill "$FB_STARTED_PID" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$FB_STARTED_PID" 2>/dev/null || { FB_STARTED_PID=""; return 0; }
    sleep 0.2
  done
  kill -9 "$FB_STARTED_PID" 2>/dev/null || true
  FB_STARTED_PID=""
}

# Environment read by the erp tool, the tests and the benchmarks.
fb_export_settings() {
  export TAVENOR_FB_HOST="$FB_HOST" TAVENOR_FB_PORT="$FB_PORT" TAVENOR_FB_USER="${TAVENOR_FB_USER:-SYSDBA}"
  TAVENOR_FB_PASSWORD="${TAVENOR_FB_PASSWORD:-$(fb_sysdba_password)}"
  export TAVENOR_FB_PASSWORD
}

# Stops the command with the server's own answer unless the administrator can
# attach to the server's service manager (after fb_export_settings).
fb_check_attach() {
  local answer
  if ! answer="$(fbsvcmgr "$FB_HOST/$FB_PORT:service_mgr" -user "$TAVENOR_FB_USER" \
                   -password "$TAVENOR_FB_PASSWORD" -info_server_version 2>&1)"; then
    die "cannot attach to the Firebird server on $FB_HOST:$FB_PORT: $(tr '\n' ' ' <<<"$answer")"
  fi
  log "Firebird answers on $FB_HOST:$FB_PORT (${answer//$'\n'/ })"
}
