#!/bin/bash
# A browser-based logger's view of the look-up service: the program runs (under Xvfb) with its
# service on, Debian's chromium opens headless a page served from another 127.0.0.1 port, and the
# page's script fetches /v1/{call}/json/{app} from the service and writes the name it read into
# the page, which this script then reads. The answer must be readable across origins (CORS) and
# the Host check must let the browser's own request through. Needs chromium, xvfb and python3
# (scripts/install-ci-deps.sh brings them).
#   usage: scripts/check-browser.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
fail() { echo "check-browser: $*" >&2; exit 1; }
command -v chromium >/dev/null || fail "chromium is missing (Debian package chromium)"

work=$(mktemp -d)
pids=()
# The program itself is stopped by its own process number: stopping xvfb-run alone would leave it
# running without its display.
cleanup() {
    [ -f "$work/quillmarsh.pid" ] && kill "$(cat "$work/quillmarsh.pid")" 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
home="$work/home"
data="$home/.local/share/Quillmarsh"
mkdir -p "$data" "$work/www"
"$build/bin/make-sample-data" "$work/sample" --scale small --zips dist/postal_update.csv --no-archives >/dev/null
cp -r "$work/sample/AMAT" "$work/sample/GMRS" "$work/sample/CADN" "$data/"
QM_DIST_DIR="$build/bin/dist" "$build/bin/quillmarsh-import" "$data" >"$work/import.log" 2>&1 || { cat "$work/import.log"; fail "the import failed"; }
call=$(head -1 "$work/sample/calls.txt")
name=$("$build/bin/quillmarsh-lookup" --data "$data" "$call" | python3 -c 'import json,sys; print(json.load(sys.stdin)["hamdb"]["callsign"]["name"])')
[ -n "$name" ] || fail "no name for $call in the sample data"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
page_port=$(free_port)
printf '[Settings]\r\nServeLookups=1\r\nServerPort=%s\r\n' "$port" >"$data/Quillmarsh.cfg"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
xvfb-run -a -s '-screen 0 1024x768x24' sh -c 'echo $$ >"$1" && exec "$0"' "$build/bin/quillmarsh" "$work/quillmarsh.pid" \
    >"$work/quillmarsh.log" 2>&1 &
pids+=($!)
for _ in $(seq 120); do
    python3 -c "import urllib.request,sys; urllib.request.urlopen('http://127.0.0.1:$port/health', timeout=1)" 2>/dev/null && break
    sleep 0.5
done
python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/health', timeout=2)" \
    || { cat "$work/quillmarsh.log"; fail "the program's look-up service did not answer on port $port"; }

cat >"$work/www/index.html" <<HTML
<!doctype html><html><head><title>logger</title></head><body><div id="out">waiting</div>
<script>
fetch("http://127.0.0.1:$port/v1/$call/json/browsercheck", {headers: {"Accept": "application/json"}})
  .then(r => r.json())
  .then(j => { document.getElementById("out").textContent = "NAME=" + j.hamdb.callsign.name + "|CALL=" + j.hamdb.callsign.call; })
  .catch(e => { document.getElementById("out").textContent = "FAILED " + e; });
</script></body></html>
HTML
python3 -m http.server "$page_port" --bind 127.0.0.1 --directory "$work/www" >"$work/www.log" 2>&1 &
pids+=($!)
sleep 1
dom=$(chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/chromium" \
      --virtual-time-budget=10000 --dump-dom "http://127.0.0.1:$page_port/index.html" 2>"$work/chromium.log") \
    || { cat "$work/chromium.log"; fail "chromium failed"; }
echo "$dom" | grep -q "NAME=$name|CALL=$call" \
    || { echo "$dom"; tail -5 "$work/chromium.log"; fail "the page did not read $call's name ($name) from the service"; }
echo "browser: a page on port $page_port read $call ($name) from the service on port $port"
