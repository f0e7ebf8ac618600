#!/usr/bin/env bash
# Runs Sortilo on a copy of the demo corpus in out/demo/: the desktop
# application when a display is available, otherwise the batch runner for
# each algorithm (its files in out/demo/nb/ and out/demo/knn/).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out/demo
cp data/demo/*.txt out/demo/
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/sortilo ]; then
  exec build/bin/sortilo out/demo
fi
for algorithm in nb knn; do
  mkdir -p "out/demo/$algorithm"
  cp data/demo/*.txt "out/demo/$algorithm/"
  echo "== $algorithm, Medline bez K31 (demo), files in out/demo/$algorithm/ =="
  build/bin/sortilo-cli -C "out/demo/$algorithm" --algorithm "$algorithm" --dataset 2 \
    --write-learned --write-results --time
done
