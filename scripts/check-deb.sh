#!/usr/bin/env bash
# Builds the Debian package with cpack, installs it with dpkg -i, checks what it placed, its
# dependencies and that the programs run and load the source, then removes it with dpkg -r
# and checks that nothing of it is left. Needs root or sudo.
# Usage: scripts/check-deb.sh [BUILD_DIR]   (default build/release, configured already)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

fail() { echo "check-deb: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' dorvelt 2>/dev/null | grep -q installed; then
    fail "a dorvelt package is installed already; this check leaves it alone"
fi

cmake --build "$build" --target dorvelt dorvelt-camsim twainhost DORVELT32.DS
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/dorvelt_*.deb | head -n 1)
[ -f "$deb" ] || fail "cpack made no package"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libjpeg62-turbo; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

files=(/usr/bin/dorvelt /usr/bin/dorvelt-camsim /usr/bin/twainhost
       /usr/lib/twain/dorvelt/dorvelt32.ds)
listed=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do
    grep -q " \.$f\$" <<<"$listed" || fail "the package lacks $f"
done

$sudo dpkg -i "$deb" >/dev/null
removed=0
cleanup() { if [ $removed -eq 0 ]; then $sudo dpkg -r dorvelt >/dev/null || true; fi; }
trap cleanup EXIT

for f in "${files[@]}"; do [ -f "$f" ] || fail "dpkg -i placed no $f"; done
/usr/bin/dorvelt --help >/dev/null || fail "dorvelt --help failed"
/usr/bin/dorvelt-camsim --help >/dev/null || fail "dorvelt-camsim --help failed"
# The installed source loads in a TWAIN application and opens.
lock=$(mktemp -d)
out=$(DORVELT_SESSION_LOCK="$lock/session.lock" /usr/bin/twainhost \
    /usr/lib/twain/dorvelt/dorvelt32.ds open close 2>&1) || fail "twainhost: $out"
rm -r "$lock"

$sudo dpkg -r dorvelt >/dev/null
removed=1
for f in "${files[@]}"; do [ ! -e "$f" ] || fail "dpkg -r left $f"; done
[ ! -e /usr/lib/twain/dorvelt ] || fail "dpkg -r left /usr/lib/twain/dorvelt"
echo "check-deb: $(basename "$deb") installs, runs and removes cleanly (Depends: $depends)"
