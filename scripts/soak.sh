#!/usr/bin/env bash
# Link faults under load, on demand (not part of the test command):
#     scripts/soak.sh [PICTURES (default 500)] [SEED (default random)] [EVERY (default 40)]
# The simulator makes a seeded random fault in about one data block or command echo in EVERY
# while the dorvelt program fetches pictures; see scripts/soak.py for what is checked.
# Run it at normal priority: the simulator judges each byte it reads by the speed the host's
# end has at that moment, so a starved simulator takes an acknowledgement sent just before a
# speed change for one sent after it, and reports the camera left at the raised speed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target dorvelt dorvelt-camsim >/dev/null
exec /usr/bin/python3 scripts/soak.py build/release "$@"
