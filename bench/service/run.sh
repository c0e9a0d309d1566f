#!/usr/bin/env bash
# Logins and seller lists over HTTP beside their own statements replayed alone
# (service_bench.cpp), run by hand as root: BENCH_REPEAT rounds (3) of every cell
# at 1, 16 and 64 clients, each HTTP run right before its replay's, and per cell
# min/median/max of the rates and of the ratio of each run's HTTP rate to its
# replay's rate (a call with no statements, the floor, alone), with the load
# average, and per cell of a call (service − floor) ÷ replay: the time a call
# takes beyond a "Conectado" call over the same client at the same number of
# clients in the same round, over its statements' replay. It builds into
# build-bench/ (TAVENOR_BENCH_BUILD_DIR; BENCH_NO_BUILD=1 uses what is built) and
# uses the local Firebird as the test command does. Further arguments go to the
# program (e.g. --benchmark_filter='threads:(1|16)$').
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
source "$TAVENOR_ROOT/bench/lib/loopback.sh"
require_root

REPEAT="${BENCH_REPEAT:-3}"
WORK=""
cleanup() {
  fb_stop_if_started
  [ -z "$WORK" ] || rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

build_bench bench_service
fb_ensure_running
fb_export_settings
WORK="$(mktemp -d /tmp/tavenor-bench-service.XXXXXX)"
chmod 0755 "$WORK"
make_firebird_folder "$WORK/bd"
export TAVENOR_TEST_DB_DIR="$WORK/bd"

machine_line
echo "Command: BENCH_REPEAT=$REPEAT bench/service/run.sh"
LOAD_BEFORE="$(load_average)"
"$BENCH_BUILD_DIR/bench/service/bench_service" --rounds="$REPEAT" --benchmark_format=csv "$@" \
  2>/dev/null >"$WORK/runs.csv"
# Rows "BM_<What><Http|Reproducidas>/min_time:2.000/real_time/threads:<n>", one per run.
awk -F, -v before="$LOAD_BEFORE" -v after="$(load_average)" '
  function sorted(list, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t } }
  function mmm(list, n, fmt) { sorted(list, n); return sprintf(fmt "/" fmt "/" fmt, list[1], list[int((n + 1) / 2)], list[n]) }
  $1 ~ /^"BM_/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/"); what = part[1]; sub(/^BM_/, "", what)
    threads = name; sub(/.*threads:/, "", threads)
    http = what ~ /Http$/; sub(/(Http|Reproducidas)$/, "", what)
    key = what " " threads
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    if (http) { h[key, ++nh[key]] = $7 } else { s[key, ++ns[key]] = $7 }
  }
  END {
    printf "%-12s %7s  %-22s %-22s %-22s %s\n", "call", "clients", "HTTP/s min/med/max", "SQL/s min/med/max",
      "HTTP/SQL min/med/max", "(HTTP-floor)/SQL min/med/max"
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, p, " "); n = nh[key]; floor = "Conectado " p[2]
      for (i = 1; i <= n; i++) {
        a[i] = h[key, i]; b[i] = s[key, i]; r[i] = (s[key, i] > 0 ? h[key, i] / s[key, i] : 0)
        # Times a call: 1/HTTP − 1/floor over 1/SQL.
        e[i] = (s[key, i] > 0 && h[key, i] > 0 && h[floor, i] > 0) ? s[key, i] / h[key, i] - s[key, i] / h[floor, i] : 0
      }
      if (!ns[key]) { printf "%-12s %7s  %-22s %-22s %s\n", p[1], p[2], mmm(a, n, "%.0f"), "-", "- (no statements)"; continue }
      printf "%-12s %7s  %-22s %-22s %-22s %s\n", p[1], p[2], mmm(a, n, "%.0f"), mmm(b, n, "%.0f"), mmm(r, n, "%.2f"),
        mmm(e, n, "%.2f")
    }
    printf "load average before %s, after %s\n", before, after
  }' "$WORK/runs.csv"
