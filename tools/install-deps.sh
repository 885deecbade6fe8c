#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when all are
# present it does nothing. While another install holds apt's or dpkg's lock
# it waits for it, up to KVX_APT_LOCK_WAIT seconds (600). With --bench it also installs the packages that
# only the benchmarks use. The servers that the integration tests start on
# loopback with configurations of their own come with system services of
# their packages; those that this script installs are stopped and disabled,
# so that no FTP, web, proxy or SSH service answers on the machine afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

lists=("$here/packages.txt")
[ "${1:-}" = "--bench" ] && lists+=("$here/packages-bench.txt")

mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | awk 'NF {print $1}')

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done

# The SSH server that the tests start needs its separation folder when it
# runs as root; the folder lives in /run, which a restart empties.
if [ "$(id -u)" -eq 0 ] && [ -x /usr/sbin/sshd ] && [ ! -d /run/sshd ]; then
  mkdir -p -m 0755 /run/sshd
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#wanted[@]} packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo="sudo"
fi

# How long to wait, in seconds, while another install holds apt's or dpkg's
# lock (an unattended upgrade, a package manager window, a second run).
lock_wait=${KVX_APT_LOCK_WAIT:-600}

# Runs apt-get with the arguments. While another install holds apt's or
# dpkg's lock, apt-get ends with 100 saying so: it is tried again every 2 s
# until the lock is free or lock_wait has passed (apt-get waits for dpkg's
# own lock itself within that time). Any other failure ends it at once.
apt_get() {
  local deadline=$((SECONDS + lock_wait)) errors status told=""
  errors=$(mktemp)
  while :; do
    status=0
    $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$((deadline - SECONDS)) "$@" 2>"$errors" || status=$?
    if [ $status -eq 100 ] && [ $SECONDS -lt $deadline ] &&
      grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$errors"; then
      [ -n "$told" ] || echo "install-deps: another install holds apt's lock; waiting for it (at most $lock_wait s)" >&2
      told=1
      sleep 2
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return $status
  done
}

echo "install-deps: installing ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"

# Packages whose system service the tests never use.
services=(vsftpd:vsftpd lighttpd:lighttpd tinyproxy:tinyproxy openssh-server:ssh)
for entry in "${services[@]}"; do
  pkg=${entry%%:*} service=${entry#*:}
  [[ " ${missing[*]} " == *" $pkg "* ]] || continue
  if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
    $sudo systemctl disable --now "$service" >/dev/null 2>&1 || true
  else
    $sudo update-rc.d "$service" disable >/dev/null 2>&1 || true
    $sudo invoke-rc.d "$service" stop >/dev/null 2>&1 || true
  fi
  echo "install-deps: the system service $service is stopped and disabled (the tests start their own)"
done
if [ "$(id -u)" -eq 0 ] && [ -x /usr/sbin/sshd ] && [ ! -d /run/sshd ]; then
  mkdir -p -m 0755 /run/sshd
fi
