#!/usr/bin/env bash
# Installs what is missing, builds, makes sure Firebird runs and creates the demo
# ERP: a system database and two company databases with demo data.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

DEMO_DIR="${TAVENOR_DEMO_DIR:-/var/lib/tavenor/demo}"

"$TAVENOR_ROOT/scripts/install-deps.sh"
"$TAVENOR_ROOT/scripts/build.sh"
fb_ensure_running
fb_export_settings

make_firebird_folder "$DEMO_DIR"
if [ -e "$DEMO_DIR/ZOVOREVURO.SISTEMA.FDB" ]; then
  log "demo databases already in $DEMO_DIR (kept)"
else
  "$TAVENOR_BUILD_DIR/erp/tavenor-erpdb" demo --dir "$DEMO_DIR"
fi
log "system database: $FB_HOST:$DEMO_DIR/ZOVOREVURO.SISTEMA.FDB"
ls "$DEMO_DIR"/*.FDB
