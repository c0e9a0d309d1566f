#!/usr/bin/env bash
# Saves pictures of the control panel's windows (main window beside the running
# service, settings dialog, update form during a download, About window) and of
# the desktop components under Xvfb into the folder given (default:
# build/screenshots). Not part of CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

OUT="${1:-$TAVENOR_BUILD_DIR/screenshots}"
"$TAVENOR_ROOT/scripts/install-deps.sh"
command -v xvfb-run >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null; }
"$TAVENOR_ROOT/scripts/build.sh"

DB_DIR=""
cleanup() {
  fb_stop_if_started
  [ -z "$DB_DIR" ] || rm -rf "$DB_DIR"
}
trap cleanup EXIT
fb_ensure_running
fb_export_settings
DB_DIR="$(mktemp -d /tmp/tavenor-shots.XXXXXX)"
make_firebird_folder "$DB_DIR"
export TAVENOR_TEST_DB_DIR="$DB_DIR"

mkdir -p "$OUT"
xvfb-run -a -s "-screen 0 1280x1024x24" "$TAVENOR_BUILD_DIR/tests/panel/panel_capturas" "$OUT"
xvfb-run -a -s "-screen 0 1280x1024x24" "$TAVENOR_BUILD_DIR/tests/desktop/desktop_capturas" "$OUT"
log "screenshots in $OUT"
