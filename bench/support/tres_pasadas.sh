#!/usr/bin/env bash
# Runs a benchmark of the service three times in a row, as root, with the test
# command's Firebird settings (a server already listening is reused, else one is
# started and stopped at the end), each run on databases of its own. Prints each
# run's report, the machine's load average before it, and the min/median/max of
# the three runs' "servicio/sql" ratios and of their times.
#
#   sudo bench/support/tres_pasadas.sh build/bench/crm/bench_acciones
#   sudo bench/support/tres_pasadas.sh build/bench/partes/bench_clientes
#
# Build them first: cmake --build build --target bench_acciones bench_clientes
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

[ $# -eq 1 ] && [ -x "$1" ] || die "usage: $0 <benchmark program>"
PROGRAM="$(realpath "$1")"

DIR=""
cleanup() {
  fb_stop_if_started
  [ -z "$DIR" ] || rm -rf "$DIR"
}
trap cleanup EXIT

fb_ensure_running
fb_export_settings

RESUMEN="$(mktemp)"
SALIDA="$(mktemp)"
for run in 1 2 3; do
  DIR="$(mktemp -d /tmp/tavenor-bench.XXXXXX)"
  make_firebird_folder "$DIR"
  echo "== run $run, load average $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
  TAVENOR_TEST_DB_DIR="$DIR" "$PROGRAM" --benchmark_color=false > "$SALIDA" 2>/dev/null || die "run $run failed"
  cat "$SALIDA"
  grep 'servicio/sql' "$SALIDA" >> "$RESUMEN" || die "run $run printed no ratio"
  rm -rf "$DIR"
  DIR=""
done
rm -f "$SALIDA"

# "<name>: per <unit> servicio S ms, sql Q ms, servicio/sql = R"; the unit may be
# several words ("1,000 lines"). One summary per name, for a program that
# measures several calls.
tres() {  # 1 name, 2 field (1 servicio, 2 sql, 3 ratio): "min / median / max" of that value over the runs
  grep -F "$1: per " "$RESUMEN" |
    sed -E 's/.*: per .* servicio ([0-9.]+) ms, sql ([0-9.]+) ms, servicio\/sql = ([0-9.]+).*/\1 \2 \3/' |
    awk '{ print $'"$2"' }' | sort -g | paste -sd' ' | awk '{ printf "%s / %s / %s", $1, $int((NF + 1) / 2), $NF }'
}
sed -E 's/: per .*//' "$RESUMEN" | awk '!seen[$0]++' | while IFS= read -r nombre; do
  echo "$(grep -F -m1 "$nombre: per " "$RESUMEN" | sed -E 's/: per (.*) servicio [0-9.]+ ms.*/, per \1/')" \
    "(min / median / max of 3 runs): servicio/sql $(tres "$nombre" 3); servicio $(tres "$nombre" 1) ms;" \
    "sql $(tres "$nombre" 2) ms"
done
rm -f "$RESUMEN"
