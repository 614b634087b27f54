#!/bin/bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs each of them.
#   scripts/fuzz.sh            each target a fixed number of inputs with a fixed seed (CI; about a minute)
#   scripts/fuzz.sh SECONDS    each target for SECONDS, with a random seed (by hand, to search longer)
# New inputs go to build-fuzz/fuzz/work/<target>/ (never into the committed corpus); a crash
# leaves its input in build-fuzz/fuzz/crashes/. Copy an input worth keeping into
# fuzz/corpus/<target>/, and a crash, once fixed, into fuzz/regressions/<target>/ with a test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-}"
if [ -n "$seconds" ] && ! [ "$seconds" -gt 0 ] 2>/dev/null; then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
build=build-fuzz
# Line tables are all a crash's stack needs, and much cheaper to build than full debug data.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON -DQM_UNITY=ON -DQM_WERROR="${QM_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target qm_fuzzers
crashes="$build/fuzz/crashes"
mkdir -p "$crashes"
# Targets whose code reads files write them in a scratch folder; memory is faster than disk.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The targets run side by side, one per core; each one's result line is printed as it ends, and
# a failure's log once all have ended.
results="$build/fuzz/results"
rm -rf "$results" && mkdir -p "$results"
run_target() {
    local name=$1 runs=$2 corpus=$3 regressions=$4
    local work="$build/fuzz/work/$name"
    mkdir -p "$work"
    local dirs=("$work" "$corpus")
    [ -d "$regressions" ] && dirs+=("$regressions")
    local limits
    if [ -n "$seconds" ]; then
        limits=(-max_total_time="$seconds")
    else
        rm -rf "$work" && mkdir -p "$work"
        limits=(-runs="$runs" -seed=1)
    fi
    local start
    start=$(date +%s)
    if "$build/fuzz/$name" "${limits[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/$name-" -print_final_stats=1 "${dirs[@]}" >"$build/fuzz/$name.log" 2>&1; then
        echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/$name.log" | grep -o '[0-9]*$') inputs, $(( $(date +%s) - start )) s)"
    else
        echo "fuzz $name: FAILED, see $build/fuzz/$name.log; inputs in $crashes"
        touch "$results/$name.failed"
    fi
}
parallel=$(nproc 2>/dev/null || echo 1)
while read -r name runs corpus regressions; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    run_target "$name" "$runs" "$corpus" "$regressions" </dev/null &
done <"$build/fuzz/targets.txt"
wait
failed=0
for marker in "$results"/*.failed; do
    [ -e "$marker" ] || continue
    name=$(basename "$marker" .failed)
    echo "=== fuzz $name failed:"
    tail -n 40 "$build/fuzz/$name.log"
    failed=1
done
exit $failed
