#!/usr/bin/env bash
# Each folder may include headers only from the folders above it in the layer order; its
# tests too, so a lower layer's tests never reach into a tool.
# resources/ uses nothing, so any folder may read the string table.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
order=(platform common raster docfile codec camera twain ui window)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }

bad=0
for folder in "${order[@]}"; do
    [ -d "$folder" ] || continue
    mine=$(rank "$folder")
    while IFS= read -r line; do
        file=${line%%:*}
        inc=$(sed -E 's/.*#include[[:space:]]+"([^/"]+)\/.*/\1/' <<<"${line#*:}")
        theirs=$(rank "$inc")
        if [ "$theirs" -gt "$mine" ] || [ "$inc" = ds ] || [ "$inc" = tools ] || [ "$inc" = tests ]; then
            echo "layer rule: $file includes $inc/"
            bad=1
        fi
    done < <(grep -rnE '#include[[:space:]]+"[^/"]+/' "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $bad
