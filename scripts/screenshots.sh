#!/usr/bin/env bash
# Renders the acquisition window offscreen into docs/screenshots/*.png: the Camera page connected
# to the camera simulator with thumbnails loaded and two pictures selected, the progress strip
# mid-transfer, a message dialog, the Folder page, Setup and Version. The pictures are taken by
# the Qt host test, which plays the user.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target window_qt_host_test
mkdir -p docs/screenshots
DORVELT_SCREENSHOTS="$PWD/docs/screenshots" DORVELT_TIME_SCALE=0.1 QT_QPA_PLATFORM=offscreen \
    build/release/tests/window_qt_host_test \
    --gtest_filter='*HandsOverPictures:*AsTheUserSeesThem' >/dev/null
ls docs/screenshots/*.png
