#!/usr/bin/env bash
# Installs what is missing, makes sure Firebird runs and answers, builds, creates
# the test databases, runs every test and stops the server it started. Exits
# non-zero on any failure, and at once, saying why, when the server cannot be
# attached to. Extra arguments go to ctest (e.g. -R platform_db).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

"$TAVENOR_ROOT/scripts/install-deps.sh"

TEST_DB_DIR=""
cleanup() {
  fb_stop_if_started
  [ -z "$TEST_DB_DIR" ] || rm -rf "$TEST_DB_DIR"
}
trap cleanup EXIT

fb_ensure_running
fb_export_settings
fb_check_attach

"$TAVENOR_ROOT/scripts/build.sh"

if [ "${TAVENOR_SANITIZE:-OFF}" = ON ]; then
  # The Firebird client keeps a few allocations for the life of the process.
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS="suppressions=$TAVENOR_ROOT/tests/lsan.supp"
fi

TEST_DB_DIR="$(mktemp -d /tmp/tavenor-testdb.XXXXXX)"
make_firebird_folder "$TEST_DB_DIR"
export TAVENOR_TEST_DB_DIR="$TEST_DB_DIR"
export TAVENOR_TEST_DEMO_DIR="$TEST_DB_DIR/demo"
make_firebird_folder "$TAVENOR_TEST_DEMO_DIR"
log "creating the test databases in $TAVENOR_TEST_DEMO_DIR"
"$TAVENOR_BUILD_DIR/erp/tavenor-erpdb" demo --dir "$TAVENOR_TEST_DEMO_DIR"

cd "$TAVENOR_BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
