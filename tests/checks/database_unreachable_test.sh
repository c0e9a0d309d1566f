#!/usr/bin/env bash
# A database test that cannot reach its server is a failure in CTest's report,
# never a skip or a pass: a suite whose set-up cannot attach and a test that
# attaches in its own body, run by ctest against a port where nothing listens.
#   database_unreachable_test.sh <ctest> <build folder>
set -uo pipefail
ctest="$1"
build="$2"
tests='^(UsuarioTest\.AdministratorLogsInWithProfileAdmAndNoDefaults|DatabaseTest\.CreatesTheDatabaseWithPageSizeAndDefaultCharacterSet)$'

out="$(TAVENOR_FB_HOST=127.0.0.1 TAVENOR_FB_PORT=1 "$ctest" --test-dir "$build" -R "$tests" \
        --output-on-failure 2>&1)"
rc=$?
echo "$out"
status=0
[ $rc -ne 0 ] || { echo "FAILED: ctest exited 0 against a closed port"; status=1; }
grep -q '0 tests failed out of 2' <<<"$out" && { echo "FAILED: a test passed"; status=1; }
grep -q '2 tests failed out of 2' <<<"$out" || { echo "FAILED: the two tests are not both reported failed"; status=1; }
grep -qE '\*\*\*Skipped|Not Run|did not run' <<<"$out" && { echo "FAILED: a test was reported skipped"; status=1; }
exit $status
