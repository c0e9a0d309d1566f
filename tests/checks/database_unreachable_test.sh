#!/usr/bin/env bash
# A database test that cannot reach its server is a failure in CTest's report,
# never a skip, a pass or a crash: a suite whose set-up cannot attach, a test
# that attaches in its own body, and one whose fixture's tear-down reaches for
# the database, run by ctest against a port where nothing listens. Each says
# why in its output.
#   database_unreachable_test.sh <ctest> <build folder>
set -uo pipefail
ctest="$1"
build="$2"
tests='^(UsuarioTest\.AdministratorLogsInWithProfileAdmAndNoDefaults|DatabaseTest\.CreatesTheDatabaseWithPageSizeAndDefaultCharacterSet|PuntoGuardadoTest\.ARefusedDuplicateIsCaughtAndTheUnitGoesOn)$'

out="$(TAVENOR_FB_HOST=127.0.0.1 TAVENOR_FB_PORT=1 "$ctest" --test-dir "$build" -R "$tests" \
        --output-on-failure 2>&1)"
rc=$?
echo "$out"
status=0
[ $rc -ne 0 ] || { echo "FAILED: ctest exited 0 against a closed port"; status=1; }
grep -q '0 tests failed out of 3' <<<"$out" && { echo "FAILED: a test passed"; status=1; }
grep -q '3 tests failed out of 3' <<<"$out" || { echo "FAILED: the three tests are not all reported failed"; status=1; }
grep -qE '\*\*\*Skipped|Not Run|did not run' <<<"$out" && { echo "FAILED: a test was reported skipped"; status=1; }
grep -qE '\*\*\*Exception|SegFault|Child aborted|\(SEGFAULT\)|\(Subprocess aborted\)' <<<"$out" &&
  { echo "FAILED: a test crashed instead of failing"; status=1; }
# The server's refusal, or the missing setting when the run has none.
refusals="$(grep -cE 'Unable to complete network request|is not set: database tests need' <<<"$out")"
[ "$refusals" -ge 3 ] || { echo "FAILED: not every test said why ($refusals refusals)"; status=1; }
exit $status
