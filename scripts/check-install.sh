#!/bin/bash
# Installs the built package on this machine as a user would (apt-get install ./quillmarsh_….deb,
# its dependencies from Debian), starts the program with its menu entry's command, and removes it
# again: `dpkg -r` leaves no file of the package but its conffile, `dpkg -P` not that either, and
# the user's data folder stays. Needs root, and is skipped (said so) when quillmarsh is installed
# here already, so that nothing of the machine's own installation is touched.
#   usage: scripts/check-install.sh [BUILD_DIR]   (after scripts/check-package.sh made the package)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
fail() { echo "check-install: $*" >&2; exit 1; }
deb=$(ls "$build"/quillmarsh_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package in $build (run scripts/check-package.sh first)"
if [ "$(id -u)" != 0 ]; then echo "check-install: skipped (needs root)"; exit 0; fi
if dpkg -s quillmarsh >/dev/null 2>&1; then echo "check-install: skipped (quillmarsh is installed on this machine)"; exit 0; fi

work=$(mktemp -d)
trap 'dpkg -P quillmarsh >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "the package does not install"; }
dpkg -L quillmarsh | while read -r f; do [ -f "$f" ] && echo "$f"; done | sort >"$work/files"
grep -qx /usr/bin/quillmarsh "$work/files" || fail "dpkg -L does not list /usr/bin/quillmarsh"
conffile=/etc/quillmarsh/services.ini
[ -f "$conffile" ] || fail "$conffile was not installed"
echo "installed: $(wc -l <"$work/files") files"

# The menu entry's command, as a desktop starts it: a first start builds the databases (from a
# data folder that already holds extracted files, so nothing is downloaded).
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/quillmarsh.desktop | head -1)
[ -n "$exec_line" ] || fail "the menu entry has no Exec line"
home="$work/home"
data="$home/.local/share/Quillmarsh"
mkdir -p "$data"
"$build/bin/make-sample-data" "$work/sample" --scale small --zips dist/postal_update.csv --no-archives >/dev/null
cp -r "$work/sample/AMAT" "$work/sample/GMRS" "$work/sample/CADN" "$data/"
(cd "$work" && env -u QM_DIST_DIR HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
        $1 >"$2/quillmarsh.log" 2>&1 &
        pid=$!
        for _ in $(seq 120); do
            n=$(sqlite3 "$3/FCCdata.db" "select count(*) from FCC_EN" 2>/dev/null || echo 0)
            [ "${n:-0}" -gt 0 ] && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.5
        done
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true' _ "$exec_line" "$work" "$data")
n=$(sqlite3 "$data/FCCdata.db" "select count(*) from FCC_EN" 2>/dev/null || echo 0)
[ "${n:-0}" -gt 0 ] || { cat "$work/quillmarsh.log"; fail "the menu entry's command ($exec_line) did not start the program"; }
echo "started from the menu entry's command ($exec_line): ok"

dpkg -r quillmarsh >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r failed"; }
left=$(while read -r f; do [ -e "$f" ] && [ "$f" != "$conffile" ] && echo "$f"; done <"$work/files" || true)
[ -z "$left" ] || fail "dpkg -r left files of the package: $left"
[ -f "$conffile" ] || fail "dpkg -r removed the conffile (only a purge should)"
dpkg -P quillmarsh >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg -P failed"; }
[ ! -e "$conffile" ] && [ ! -e /etc/quillmarsh ] || fail "dpkg -P left $conffile"
[ -f "$data/FCCdata.db" ] || fail "removing the package removed the user's data"
echo "dpkg -r left only the conffile, dpkg -P nothing, the data folder stays: ok"
