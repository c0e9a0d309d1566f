#!/usr/bin/env bash
# Checks that business/, methods/ and json/ take the time only from the one clock
# (RelojActual(), which the remote-method frame and the tests set): no plain
# Now()/Today() of the RTL and no system clock of their own.
#   scripts/check-clock.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# A clock call that is not a member call (RelojActual().Now() is), and the
# system's own clocks.
pattern='(^|[^A-Za-z0-9_.>:])(Now|Today)[[:space:]]*\(|SystemClock[[:space:]]*\(|std::chrono::(system|steady|high_resolution)_clock|(^|[^A-Za-z0-9_.>:])(std::)?(time|gettimeofday|clock_gettime|localtime(_r)?|gmtime(_r)?)[[:space:]]*\('

hits="$(cd "$root" && grep -rnE "$pattern" business methods json --include='*.h' --include='*.cpp' |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' || true)"
if [ -n "$hits" ]; then
  echo "$hits"
  echo "check-clock: take the time from RelojActual() (platform/rtl/clock.h), not from the lines above"
  exit 1
fi
echo "check-clock: business/, methods/ and json/ take the time from the one clock"
