#!/usr/bin/env bash
# Installs what is missing, builds, makes sure Firebird runs, creates the demo ERP
# (a system database and two company databases with demo data), writes what the
# service needs to start on it, and runs the service in the foreground (plain HTTP
# on port 8084) until Ctrl-C.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$TAVENOR_ROOT/scripts/lib/firebird.sh"
require_root

DEMO_DIR="${TAVENOR_DEMO_DIR:-/var/lib/tavenor/demo}"
COMMON_APPDATA="${TAVENOR_COMMON_APPDATA:-/var/lib}"
DATA_DIR="$COMMON_APPDATA/Varenko lomvera/Holvane ERP"
PROGRAM_DIR="$TAVENOR_BUILD_DIR/service"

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
# The shops' pictures and article folders, where the ERP has them on
# "C:\Holvane\Imagenes" and "C:\Holvane\Articulos" (mapped below).
FILES_DIR="$DEMO_DIR/Holvane"
[ -d "$FILES_DIR" ] || "$TAVENOR_BUILD_DIR/erp/tavenor-erpdb" files --dir "$FILES_DIR"

# The ERP's main program beside the service: the service reads the ERP's name and
# version from its version resource and refuses to start without it.
"$TAVENOR_BUILD_DIR/platform/os/tavenor-make-version-exe" --out "$PROGRAM_DIR/Holvane_ERP.exe" \
  --file-version 9.1.0.0 --product-version 9.1.0.0 --translation 0C0A04E4 \
  --string "ProductName=Holvane ERP" --string "FileDescription=Holvane ERP" --string "CompanyName=Holvane"

# The control panel beside the service, as an installation has it: it drives the
# TavenorServerSvc of its own folder.
install -m 0755 "$TAVENOR_BUILD_DIR/panel/TavenorServerGUI" "$PROGRAM_DIR/TavenorServerGUI"

mkdir -p "$DATA_DIR"
# The ERP's settings file: where its system database is.
if [ ! -e "$DATA_DIR/HOLV.ini" ]; then
  printf '[Sistema]\r\nIPServidor=%s\r\nPortServidor=%s\r\nRutaBD=%s\r\n' "$FB_HOST" "$FB_PORT" "$DEMO_DIR" \
    >"$DATA_DIR/HOLV.ini"
fi
# The service's settings: plain HTTP on 8084 and the database administrator.
if [ ! -e "$DATA_DIR/Quenvar.ini" ]; then
  (umask 077
   printf '[DataSnap Server]\r\nHttpPort=8084\r\nHabilitar https=0\r\n[Firebird]\r\nUsuario=SYSDBA\r\nPassword=%s\r\n' \
     "$TAVENOR_FB_PASSWORD" >"$DATA_DIR/Quenvar.ini"
   printf '[Rutas ERP]\r\nC:\\Holvane\\Imagenes=%s\r\nC:\\Holvane\\Articulos=%s\r\n' \
     "$FILES_DIR/Imagenes" "$FILES_DIR/Articulos" >>"$DATA_DIR/Quenvar.ini")
fi

log "settings in $DATA_DIR, log in $DATA_DIR/Log/Quenvar.log"
log "the service answers on http://127.0.0.1:8084/datasnap/rest/THolvaneTavenorServerMethods/Conectado/"
log "starting TavenorServerSvc (Ctrl-C stops it)"
exec "$PROGRAM_DIR/TavenorServerSvc"
