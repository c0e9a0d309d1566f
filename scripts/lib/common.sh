# Shared by the project's commands: paths and small helpers. Sourced, not run.

TAVENOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TAVENOR_BUILD_DIR="${TAVENOR_BUILD_DIR:-$TAVENOR_ROOT/build}"

log() { printf '==> %s\n' "$*" >&2; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

require_root() {
  [ "$(id -u)" -eq 0 ] || die "run this command as root (it installs packages and starts Firebird)"
}

# A folder that the firebird user can reach and write: the server opens the
# database files itself, so no parent folder may be closed to it.
make_firebird_folder() {
  local dir="$1"
  mkdir -p "$dir"
  chown firebird:firebird "$dir"
  chmod 0770 "$dir"
  local d="$dir"
  while [ "$d" != "/" ]; do
    d="$(dirname "$d")"
    if ! setpriv --reuid=firebird --regid=firebird --init-groups test -x "$d" 2>/dev/null; then
      die "the firebird user cannot reach $dir (folder $d is closed to it); choose another folder"
    fi
  done
}
