#!/bin/bash
# Installs the built package as a user would (apt-get install ./quillmarsh_….deb, its
# dependencies from Debian) on a clean Debian 12 root made with mmdebstrap, starts the program
# there with its menu entry's command, and removes it again: `dpkg -r` leaves no file of the
# package but its conffile, `dpkg -P` not that either, and the user's data folder stays.
# Needs root. When no clean root can be made (no mmdebstrap, or Debian's mirror cannot be
# reached), the same checks run on this machine instead, said so, and are skipped when
# quillmarsh is installed here already, so that nothing of the machine's own installation is
# touched.
#   usage: scripts/check-install.sh [BUILD_DIR]   (after scripts/check-package.sh made the package)
#   QM_INSTALL_ROOT=host  skips the clean root
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
fail() { echo "check-install: $*" >&2; exit 1; }
deb=$(ls "$build"/quillmarsh_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package in $build (run scripts/check-package.sh first)"
if [ "$(id -u)" != 0 ]; then echo "check-install: skipped (needs root)"; exit 0; fi

work=$(mktemp -d)
root=""          # the clean root; empty: this machine
cleanup() {
    if [ -n "$root" ]; then
        umount "$root/proc" 2>/dev/null || true
    else
        dpkg -P quillmarsh >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ "${QM_INSTALL_ROOT:-}" != host ] && command -v mmdebstrap >/dev/null &&
    mmdebstrap --variant=apt bookworm "$work/root" http://deb.debian.org/debian >"$work/mmdebstrap.log" 2>&1; then
    root="$work/root"
    mount -t proc proc "$root/proc" || fail "cannot mount /proc in the clean root"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    cp "$deb" "$root/tmp/"
    echo "a clean Debian 12 root: $(chroot "$root" dpkg-query -W -f='${binary:Package}\n' | wc -l) packages"
else
    [ -f "$work/mmdebstrap.log" ] && tail -n 3 "$work/mmdebstrap.log"
    echo "check-install: no clean root could be made; checking on this machine"
    if dpkg -s quillmarsh >/dev/null 2>&1; then echo "check-install: skipped (quillmarsh is installed on this machine)"; exit 0; fi
fi
# Runs a command in the root (or here); paths of the root's files are "$root$path" from outside.
inside() { if [ -n "$root" ]; then chroot "$root" "$@"; else "$@"; fi; }

package_file="/tmp/$(basename "$deb")"
[ -n "$root" ] || package_file=$deb
inside sh -c "apt-get update -q >/dev/null 2>&1 || true; DEBIAN_FRONTEND=noninteractive apt-get install -y -q '$package_file'" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the package does not install"; }
inside dpkg -L quillmarsh | while read -r f; do [ -f "$root$f" ] && echo "$f"; done | sort >"$work/files"
grep -qx /usr/bin/quillmarsh "$work/files" || fail "dpkg -L does not list /usr/bin/quillmarsh"
conffile=/etc/quillmarsh/services.ini
[ -f "$root$conffile" ] || fail "$conffile was not installed"
echo "installed: $(wc -l <"$work/files") files"

# The menu entry's command, as a desktop starts it: a first start builds the databases (from a
# data folder that already holds extracted files, so nothing is downloaded). The clean root has
# no X server: there the program draws off screen.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/quillmarsh.desktop" | head -1)
[ -n "$exec_line" ] || fail "the menu entry has no Exec line"
home=/tmp/user-home
[ -n "$root" ] || home="$work/home"
data="$home/.local/share/Quillmarsh"
mkdir -p "$root$data"
"$build/bin/make-sample-data" "$work/sample" --scale small --zips dist/postal_update.csv --no-archives >/dev/null
cp -r "$work/sample/AMAT" "$work/sample/GMRS" "$work/sample/CADN" "$root$data/"
display=(xvfb-run -a -s '-screen 0 1280x1024x24')
[ -z "$root" ] || display=(env QT_QPA_PLATFORM=offscreen)
# The shell that becomes the program notes its process number first.
pidfile="$home/quillmarsh.pid"
(inside env -u QM_DIST_DIR HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    "${display[@]}" sh -c 'echo $$ >"$1" && cd "$HOME" && exec $0' "$exec_line" "$pidfile" >"$work/quillmarsh.log" 2>&1) &
pid=$!
for _ in $(seq 120); do
    n=$(sqlite3 "$root$data/FCCdata.db" "select count(*) from FCC_EN" 2>/dev/null || echo 0)
    [ "${n:-0}" -gt 0 ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.5
done
[ -f "$root$pidfile" ] && kill "$(cat "$root$pidfile")" 2>/dev/null || true
wait $pid 2>/dev/null || true
n=$(sqlite3 "$root$data/FCCdata.db" "select count(*) from FCC_EN" 2>/dev/null || echo 0)
[ "${n:-0}" -gt 0 ] || { cat "$work/quillmarsh.log"; fail "the menu entry's command ($exec_line) did not start the program"; }
echo "started from the menu entry's command ($exec_line): ok"

inside dpkg -r quillmarsh >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r failed"; }
left=$(while read -r f; do [ -e "$root$f" ] && [ "$f" != "$conffile" ] && echo "$f"; done <"$work/files" || true)
[ -z "$left" ] || fail "dpkg -r left files of the package: $left"
[ -f "$root$conffile" ] || fail "dpkg -r removed the conffile (only a purge should)"
inside dpkg -P quillmarsh >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg -P failed"; }
[ ! -e "$root$conffile" ] && [ ! -e "$root/etc/quillmarsh" ] || fail "dpkg -P left $conffile"
[ -f "$root$data/FCCdata.db" ] || fail "removing the package removed the user's data"
echo "dpkg -r left only the conffile, dpkg -P nothing, the data folder stays: ok"
