#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, then an AddressSanitizer +
# UndefinedBehaviorSanitizer build that stops at the first error.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
status=0

run_suite() {
    local name=$1; shift
    local dir=build/$name
    echo "=== $name build ==="
    cmake -G Ninja -S . -B "$dir" "$@" >/dev/null || return 1
    cmake --build "$dir" -j "$jobs" || return 1
    echo "=== $name tests ==="
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite release -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt
run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DDORVELT_SANITIZE=ON || status=1

if [ $status -ne 0 ]; then echo "TESTS FAILED"; else echo "ALL TESTS PASSED"; fi
exit $status
