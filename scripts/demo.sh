#!/usr/bin/env bash
# The main job from a fresh clone: installs what is missing, builds, and lets the dorvelt
# program fetch every picture of the camera simulator into ./pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target dorvelt dorvelt-camsim
build/release/tools/dorvelt/dorvelt demo "$@"
