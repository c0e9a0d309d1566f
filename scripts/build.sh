#!/usr/bin/env bash
# Configures and builds everything into build/ (TAVENOR_BUILD_DIR overrides).
# ccache, when present, keeps objects across fresh clones of the repository.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

export CCACHE_BASEDIR="$TAVENOR_ROOT" CCACHE_NOHASHDIR=true
cmake -S "$TAVENOR_ROOT" -B "$TAVENOR_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DTAVENOR_SANITIZE="${TAVENOR_SANITIZE:-OFF}" >/dev/null
cmake --build "$TAVENOR_BUILD_DIR"
