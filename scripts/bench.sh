#!/usr/bin/env bash
# Builds optimised and runs every benchmark program; each prints itself beside its peer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
for b in build/release/bench/*_bench; do
    echo "=== $(basename "$b") ==="
    "$b" "$@"
done
