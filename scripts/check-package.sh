#!/bin/bash
# Makes the Debian package from a built build folder, has lintian check it (any error or warning
# fails), and checks it as installed into an empty root: the files it holds, its dependencies, the
# menu entry, the changelog's version, and that both installed programs, started from another
# current directory with no other copy in reach, find the files that come with them (the
# databases get created from fcc.sql and postal.sql and the zip table filled from
# postal_update.csv). Needs dpkg-dev, lintian, file, desktop-file-utils, sqlite3 and xvfb (the CI
# install scripts bring them).
#   usage: scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
fail() { echo "check-package: $*" >&2; exit 1; }

rm -f "$build"/quillmarsh_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; fail "cpack failed"; }
deb=$(ls "$build"/quillmarsh_*.deb)
echo "package: $(basename "$deb")"
echo "depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt runtime"
version=$(dpkg-deb -f "$deb" Version)

# Debian's own checks of the package. Infos (and pedantic notes) are shown, not fatal; the one
# override the package ships (dist/debian/lintian-overrides) says why it is there.
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$deb" || lintian_status=$?
[ "$lintian_status" = 0 ] || fail "lintian found errors or warnings (status $lintian_status)"
echo "lintian: no errors or warnings"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in bin/quillmarsh bin/quillmarsh-import bin/quillmarsh-lookup \
         share/quillmarsh/fcc.sql share/quillmarsh/postal.sql share/quillmarsh/postal_update.csv \
         share/quillmarsh/services.ini share/quillmarsh/NOTICE \
         share/applications/quillmarsh.desktop share/icons/hicolor/scalable/apps/quillmarsh.svg \
         share/icons/hicolor/16x16/apps/quillmarsh.png share/icons/hicolor/48x48/apps/quillmarsh.png \
         share/icons/hicolor/256x256/apps/quillmarsh.png \
         share/man/man1/quillmarsh.1.gz share/man/man1/quillmarsh-import.1.gz share/man/man1/quillmarsh-lookup.1.gz \
         share/doc/quillmarsh/copyright share/doc/quillmarsh/changelog.gz share/lintian/overrides/quillmarsh \
         share/metainfo/org.quillmarsh.quillmarsh.metainfo.xml \
         lib/systemd/user/quillmarsh-update.service lib/systemd/user/quillmarsh-update.timer; do
    [ -e "$root/usr/$f" ] || fail "the package lacks /usr/$f"
done
# The servers' configuration: in /etc, kept across upgrades as a conffile.
[ -f "$root/etc/quillmarsh/services.ini" ] || fail "the package lacks /etc/quillmarsh/services.ini"
ctl=$(mktemp -d)
dpkg-deb -e "$deb" "$ctl"
grep -qx '/etc/quillmarsh/services.ini' "$ctl/conffiles" 2>/dev/null || { rm -rf "$ctl"; fail "/etc/quillmarsh/services.ini is not a conffile"; }
rm -rf "$ctl"
# The daily update's units: the service runs the installed importer; both pass systemd's own check.
grep -q '^ExecStart=/usr/bin/quillmarsh-import --update --quiet$' "$root/usr/lib/systemd/user/quillmarsh-update.service" \
    || fail "quillmarsh-update.service does not run /usr/bin/quillmarsh-import --update --quiet"
if command -v systemd-analyze >/dev/null; then
    # verify looks for the command where the unit names it: the unpacked root stands in for /.
    units=$(mktemp -d)
    sed "s|ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$root/usr/lib/systemd/user/quillmarsh-update.service" >"$units/quillmarsh-update.service"
    cp "$root/usr/lib/systemd/user/quillmarsh-update.timer" "$units/"
    mkdir -m 700 "$units/run"
    out=$(cd "$units" && XDG_RUNTIME_DIR="$units/run" SYSTEMD_LOG_LEVEL=warning \
          systemd-analyze --user verify --man=no ./quillmarsh-update.service ./quillmarsh-update.timer 2>&1) \
        || { echo "$out"; rm -rf "$units"; fail "systemd-analyze verify refused the units"; }
    rm -rf "$units"
    [ -z "$out" ] || { echo "$out"; fail "systemd-analyze verify warned about the units"; }
    echo "systemd units: ok"
else
    fail "systemd-analyze is missing (Debian package systemd)"
fi
for f in dist/DistrictHelp.htm; do
    [ ! -e "$f" ] || [ -e "$root/usr/share/quillmarsh/$(basename "$f")" ] || fail "the package lacks $(basename "$f")"
done
[ ! -e "$root/usr/bin/make-sample-data" ] || fail "make-sample-data is a build-tree tool"
# Its hints count too: the menu entry is clean, not merely valid.
desktop_out=$(desktop-file-validate "$root/usr/share/applications/quillmarsh.desktop" 2>&1) \
    || { echo "$desktop_out" >&2; fail "the menu entry does not validate"; }
[ -z "$desktop_out" ] || { echo "$desktop_out" >&2; fail "desktop-file-validate has remarks on the menu entry"; }
# Pedantic notes count too: the entry is clean, not merely valid.
appstream_out=$(appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/org.quillmarsh.quillmarsh.metainfo.xml" 2>&1) \
    || { echo "$appstream_out" >&2; fail "the software centres' entry does not validate"; }
if grep -qE '^[EWIP]:' <<<"$appstream_out"; then
    echo "$appstream_out" >&2
    fail "appstreamcli --pedantic has remarks on the software centres' entry"
fi
# The changelog's newest entry is this version, and the software centres' entry gives the same
# release and date.
gzip -dc "$root/usr/share/doc/quillmarsh/changelog.gz" >"$root/changelog"
changelog_version=$(dpkg-parsechangelog -l "$root/changelog" -S Version)
[ "$changelog_version" = "$version" ] \
    || fail "the changelog's newest entry is $changelog_version, the package is $version (CHANGELOG.md)"
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$root/changelog" -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$release_date\"" "$root/usr/share/metainfo/org.quillmarsh.quillmarsh.metainfo.xml" \
    || fail "the software centres' entry does not name release $version of $release_date"
# The manual pages: only compressed ones, each formats without a warning and has a NAME line
# whatis can read.
! ls "$root"/usr/share/man/man1/*.1 2>/dev/null || fail "uncompressed manual pages"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    lexgrog "$page" >/dev/null || fail "$(basename "$page") has no NAME section whatis can read"
done
# --help and --version in the usual form, answered without a display.
for tool in quillmarsh quillmarsh-import quillmarsh-lookup; do
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/$tool" --version) || fail "$tool --version failed"
    [ "$said" = "$tool $version" ] || fail "$tool --version said: $said"
    "$root/usr/bin/$tool" --help | grep -q "^Usage: $tool" || fail "$tool --help gives no usage"
    # An option no program knows is named on standard error with status 2, never a window.
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/$tool" --bogus >"$root/bogus.out" 2>"$root/bogus.err" || status=$?
    [ "$status" = 2 ] && grep -q "bogus" "$root/bogus.err" && [ ! -s "$root/bogus.out" ] \
        || fail "$tool --bogus: status $status, said: $(cat "$root/bogus.err")"
done
! ldd "$root/usr/bin/quillmarsh" | grep 'not found' || fail "quillmarsh needs a library that is not installed"

# A data folder with small extracted archives, so that nothing is downloaded.
home="$root/home"
data="$home/.local/share/Quillmarsh"
mkdir -p "$data" "$root/work"
"$build/bin/make-sample-data" "$root/sample" --scale small --zips dist/postal_update.csv >/dev/null
cp -r "$root/sample/AMAT" "$root/sample/GMRS" "$root/sample/CADN" "$data/"
mkdir -p "$root/import"
cp -r "$root/sample/AMAT" "$root/sample/GMRS" "$root/sample/CADN" "$root/import/"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$root/none" XDG_CONFIG_HOME="$home/.config"
count() { sqlite3 "$1" "select count(*) from $2" 2>/dev/null || echo 0; }

# A stray fcc.sql in the folder the program is started from is not the program's own.
printf 'this is no schema;\n' >"$root/work/fcc.sql"
(cd "$root/work" && "$root/usr/bin/quillmarsh-import" "$root/import" >"$root/import.log" 2>&1) \
    || { cat "$root/import.log"; fail "the installed quillmarsh-import failed"; }
rm "$root/work/fcc.sql"
[ "$(count "$root/import/postal.db" zipcodes)" -gt 0 ] || fail "quillmarsh-import filled no zip table"
[ "$(count "$root/import/FCCdata.db" FCC_EN)" -gt 0 ] || fail "quillmarsh-import filled no licence table"
echo "installed quillmarsh-import: ok"
# The servers come from /etc's services.ini (the unpacked root standing in for /), a key the user
# sets in ~/.config/quillmarsh/services.ini over it. Loopback addresses nothing listens on: the
# update names the server it could not reach and changes nothing.
printf '[Services]\nFccDataServer=http://127.0.0.2:9\nCanadaDataServer=http://127.0.0.2:9\n' >"$root/etc/quillmarsh/services.ini"
upd_status=0
"$root/usr/bin/quillmarsh-import" --update "$root/upd" >"$root/upd.log" 2>&1 || upd_status=$?
{ [ "$upd_status" = 2 ] && grep -q '127.0.0.2' "$root/upd.log"; } || { cat "$root/upd.log"; fail "quillmarsh-import --update did not use /etc/quillmarsh/services.ini"; }
mkdir -p "$XDG_CONFIG_HOME/quillmarsh"
printf '[Services]\nFccDataServer=http://127.0.0.3:9\n' >"$XDG_CONFIG_HOME/quillmarsh/services.ini"
upd_status=0
"$root/usr/bin/quillmarsh-import" --update "$root/upd" >"$root/upd.log" 2>&1 || upd_status=$?
{ [ "$upd_status" = 2 ] && grep -q '127.0.0.3' "$root/upd.log"; } || { cat "$root/upd.log"; fail "the user's services.ini did not override /etc's"; }
rm -r "$XDG_CONFIG_HOME/quillmarsh" "$root/upd"
echo "services.ini from /etc, the user's over it: ok"
# The command-line look-up reads that data folder: an answer in the common layout, found or not.
lookup_status=0
"$root/usr/bin/quillmarsh-lookup" --data "$root/import" W1AW >"$root/lookup.json" 2>"$root/lookup.log" || lookup_status=$?
{ [ "$lookup_status" -le 1 ] && grep -q '"hamdb":{"version":"1"' "$root/lookup.json"; } \
    || { cat "$root/lookup.log"; fail "the installed quillmarsh-lookup gave no record (status $lookup_status)"; }
echo "installed quillmarsh-lookup: ok"

# The window program: its first start builds the databases from the shipped files.
cd "$root/work"
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
    "$1/usr/bin/quillmarsh" >"$1/quillmarsh.log" 2>&1 &
    pid=$!
    for _ in $(seq 120); do
        n=$(sqlite3 "$2/FCCdata.db" "select (select count(*) from FCC_EN) * (select count(*) from canada)" 2>/dev/null || echo 0)
        z=$(sqlite3 "$2/postal.db" "select count(*) from zipcodes" 2>/dev/null || echo 0)
        [ "${n:-0}" -gt 0 ] && [ "${z:-0}" -gt 0 ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.5
    done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true' _ "$root" "$data"
[ "$(count "$data/postal.db" zipcodes)" -gt 0 ] && [ "$(count "$data/FCCdata.db" FCC_EN)" -gt 0 ] \
    || { cat "$root/quillmarsh.log"; fail "the installed quillmarsh did not build its databases from the shipped files"; }
echo "installed quillmarsh: ok"
