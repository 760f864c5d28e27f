#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, and only those.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    libjpeg62-turbo-dev
    libgtest-dev libgmock-dev
    libbenchmark-dev
    # the acquisition window: Qt 6 Widgets with its platform plugins, a font to draw text, and
    # xcb to find the application's window
    qt6-base-dev qt6-qpa-plugins fonts-dejavu-core libxcb1-dev
    # independent readers the tests compare against
    python3-pil libjpeg-turbo-progs libtiff-tools
    # the TIFF benchmark's peer
    libtiff-dev
    # the Debian package's dependencies (scripts/check-deb.sh)
    dpkg-dev
    # the window tests: a virtual display, real input, and a reader for printed PDF pages
    xvfb xauth xdotool poppler-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
