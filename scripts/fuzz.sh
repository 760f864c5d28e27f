#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each for SECONDS (default 60) from its committed corpus, one after another.
#     scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs the fuzzer finds go to build/fuzz/corpus/<target>/, crashing ones to
# build/fuzz/findings/<target>/. Copy a crashing input into fuzz/corpus/<target>/ once its fault
# is mended: the test command replays that folder, so the fault stays mended.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
# Absolute paths: a target may change its working folder to keep the files it makes apart.
root=$PWD
build=$root/build/fuzz

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -nE 's/^dorvelt_fuzz_target\(([a-z_]+).*/\1/p' fuzz/CMakeLists.txt)
fi

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh needs clang (Debian: apt-get install clang)" >&2
    exit 1
fi
CC=clang CXX=clang++ cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDORVELT_FUZZ=ON >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}" || exit 1

# The shared runtime is linked in, though not always first in the list.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
summary=()
status=0
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t
    findings=$build/findings/$t
    log=$build/$t.log
    mkdir -p "$corpus" "$findings"
    dictionary=()
    [ -f "$root/fuzz/$t.dict" ] && dictionary=(-dict="$root/fuzz/$t.dict")
    echo "=== $t: $seconds s ==="
    "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$findings/" "${dictionary[@]}" \
        "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1
    executions=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -1)
    found=$(find "$findings" -type f | wc -l)
    [ "$found" -gt 0 ] && status=1
    summary+=("$(printf '%-16s %12s executions %3d findings' "$t" "${executions:-?}" "$found")")
done
echo "=== summary ==="
printf '%s\n' "${summary[@]}"
exit $status
