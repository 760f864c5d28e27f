#!/usr/bin/env bash
# The whole product in one command, for a person with a display: the camera simulator plays a
# camera, and twainhost, a TWAIN application that waits without an event loop as the TWAIN
# Working Group's sample does, enables the source with its window. Press "Open Camera", select
# pictures, press "Get Picture": each arrives in ./twain-pictures. Close the window to end.
# Usage: scripts/twain-demo.sh [native|memory|file]
set -euo pipefail
cd "$(dirname "$0")/.."
mechanism=${1:-native}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "twain-demo: needs a display (DISPLAY or WAYLAND_DISPLAY)" >&2
    exit 1
fi
bash scripts/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target DORVELT32.DS twainhost dsm_recorder dorvelt-camsim

work=$(mktemp -d /tmp/dorvelt-twain-demo.XXXXXX)
build/release/tools/camsim/dorvelt-camsim --pictures 8 >"$work/camsim.out" &
camsim=$!
trap 'kill "$camsim" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/camsim.out" ] && break; sleep 0.1; done
device=$(head -n1 "$work/camsim.out")
echo "twain-demo: simulated camera on $device"

mkdir -p twain-pictures
# COM1 is the simulator; the demo keeps its settings apart from the user's own.
DORVELT_COM1="$device" XDG_CONFIG_HOME="$work/config" \
DORVELT_SESSION_LOCK="$work/session.lock" \
    build/release/tools/twainhost/twainhost build/release/ds/DORVELT32.DS \
    acquire "$mechanism" twain-pictures
