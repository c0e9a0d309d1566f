#!/usr/bin/env bash
# The source checks fail on what they exist to catch and pass on what they allow:
# each case builds a small source tree and runs a check on it.
#   checks_test.sh <scripts folder>
set -uo pipefail
scripts="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# tree <name>: a fresh tree with three areas, core below documents below ledger.
tree() {
  local t="$work/$1"
  mkdir -p "$t/business/core" "$t/business/documents" "$t/business/ledger" "$t/methods" "$t/json"
  echo 'set(TAVENOR_BUSINESS_AREAS core documents ledger)' >"$t/business/CMakeLists.txt"
  echo '#include "business/core/base.h"' >"$t/business/documents/documento.cpp"
  echo '#include "business/documents/documento.h"' >"$t/business/ledger/cartera.cpp"
  echo "$t"
}

# expect <pass|fail> <description> <command...>
expect() {
  local want="$1" what="$2"; shift 2
  local out rc
  out="$("$@" 2>&1)"; rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; }; then
    echo "FAILED: $what (expected the check to $want, exit $rc)"; echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

t="$(tree clean)"
expect pass "includes downward only" "$scripts/check-layers.sh" "$t"

t="$(tree upward)"
echo '#include "business/ledger/cartera.h"' >>"$t/business/documents/documento.cpp"
expect fail "a new upward include" "$scripts/check-layers.sh" "$t"

t="$(tree listed)"
echo '#include "business/ledger/cartera.h"' >>"$t/business/documents/documento.cpp"
printf '# a reason\nbusiness/documents/documento.cpp -> business/ledger/cartera.h\n' >"$t/business/upward-includes.txt"
expect pass "an upward include the list names with a reason" "$scripts/check-layers.sh" "$t"

t="$(tree noreason)"
echo '#include "business/ledger/cartera.h"' >>"$t/business/documents/documento.cpp"
printf 'business/documents/documento.cpp -> business/ledger/cartera.h\n' >"$t/business/upward-includes.txt"
expect fail "a listed include without a reason" "$scripts/check-layers.sh" "$t"

t="$(tree stale)"
printf '# a reason\nbusiness/documents/documento.cpp -> business/ledger/cartera.h\n' >"$t/business/upward-includes.txt"
expect fail "a listed include that is gone" "$scripts/check-layers.sh" "$t"

t="$(tree sideways)"
echo 'set(TAVENOR_BUSINESS_AREAS core documents|ledger)' >"$t/business/CMakeLists.txt"
expect pass "one level, one way" "$scripts/check-layers.sh" "$t"
echo '#include "business/ledger/cartera.h"' >>"$t/business/documents/documento.cpp"
expect fail "one level, both ways" "$scripts/check-layers.sh" "$t"

for line in 'd.Fecha = Now();' 'x = Today() + 1;' 'auto t = std::chrono::system_clock::now();' \
            'std::time_t t = time(nullptr);' 'const TClock& c = SystemClock();'; do
  t="$(tree "clock$RANDOM")"
  echo "$line" >"$t/business/documents/documento.cpp"
  expect fail "clock: $line" "$scripts/check-clock.sh" "$t"
done
for line in 'd.Fecha = RelojActual().Now();' '// Now() is the frame'"'"'s clock' 'FechaHoraNow();' 'reloj->Now();'; do
  t="$(tree "clock$RANDOM")"
  echo "$line" >"$t/methods/metodo.cpp"
  expect pass "clock: $line" "$scripts/check-clock.sh" "$t"
done

exit $((failures > 0))
