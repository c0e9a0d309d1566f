#!/usr/bin/env bash
# Installs every Debian package the project needs. Runs apt-get update only when
# something is missing, so a second run costs nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
require_root

# The default of the service's database-administrator password setting.
DEFAULT_SYSDBA_PASSWORD="vortexgum"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libpoco-dev nlohmann-json3-dev libssl-dev zlib1g-dev libjpeg-dev libpng-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev xdg-utils
  openssl curl iproute2 util-linux
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  log "all packages present"
  exit 0
fi

log "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ ! -e /etc/firebird/3.0/SYSDBA.password ]; then
  # First install: the SYSDBA password becomes the setting's default.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $DEFAULT_SYSDBA_PASSWORD" |
    debconf-set-selections
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
log "packages installed"
