#!/usr/bin/env bash
# Checks that the business areas include one another one way only, each above
# those it uses, in the order of TAVENOR_BUSINESS_AREAS in business/CMakeLists.txt.
# An include from an area into one above it fails unless business/upward-includes.txt
# lists it (file and included header) under a reason; a listed include that is gone
# fails too, so the list only shrinks. Areas on one level (written "a|b") may use
# one another one way, never both.
#   scripts/check-layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cmakelists="$root/business/CMakeLists.txt"
allowed="$root/business/upward-includes.txt"

order_line="$(grep -E '^set\(TAVENOR_BUSINESS_AREAS ' "$cmakelists" || true)"
[ -n "$order_line" ] || { echo "check-layers: no set(TAVENOR_BUSINESS_AREAS ...) in $cmakelists" >&2; exit 2; }
declare -A rank=()
level=0
for entry in $(sed -E 's/^set\(TAVENOR_BUSINESS_AREAS ([^)]*)\).*/\1/' <<<"$order_line"); do
  IFS='|' read -ra same <<<"$entry"
  for area in "${same[@]}"; do rank[$area]=$level; done
  level=$((level + 1))
done

# The listed upward includes: "file -> header" lines, each after a "# reason" line.
declare -A listed=() used=()
if [ -f "$allowed" ]; then
  reason=""
  while IFS= read -r line; do
    case "$line" in
      '') reason="" ;;
      '#'*) reason="${line#\#}" ;;
      *)
        if [ -z "${reason// /}" ]; then
          echo "check-layers: $allowed: '$line' has no reason above it" >&2
          exit 1
        fi
        listed["$line"]=1 ;;
    esac
  done <"$allowed"
fi

status=0
declare -A arrow=()
while IFS=: read -r file include; do
  from="${file#"$root"/business/}"; from="${from%%/*}"
  header="${include#*\"}"; header="${header%\"*}"
  to="${header#business/}"; to="${to%%/*}"
  [ "$from" != "$to" ] || continue
  for area in "$from" "$to"; do
    [ -n "${rank[$area]+x}" ] || { echo "check-layers: area '$area' is not in TAVENOR_BUSINESS_AREAS" >&2; status=1; continue 2; }
  done
  arrow["$from>$to"]=1
  if [ "${rank[$from]}" -lt "${rank[$to]}" ]; then
    entry="${file#"$root"/} -> $header"
    if [ -n "${listed[$entry]+x}" ]; then
      used["$entry"]=1
    else
      echo "upward include: $entry ($from is below $to; declare a hook in $from instead)"
      status=1
    fi
  fi
done < <(grep -rHoE '^#include "business/[a-z_]+/[^"]+"' "$root/business" --include='*.h' --include='*.cpp' | sort)

for key in "${!arrow[@]}"; do
  from="${key%>*}"; to="${key#*>}"
  if [ "${rank[$from]}" -eq "${rank[$to]}" ] && [ -n "${arrow[$to>$from]+x}" ] && [[ "$from" < "$to" ]]; then
    echo "two-way: $from and $to include each other"
    status=1
  fi
done

for entry in "${!listed[@]}"; do
  if [ -z "${used[$entry]+x}" ]; then
    echo "stale entry in business/upward-includes.txt: $entry (no longer included: remove it)"
    status=1
  fi
done

[ $status -eq 0 ] && echo "check-layers: business areas include one another one way (${#used[@]} listed exceptions)"
exit $status
