#!/usr/bin/env bash
# Runs Sortilo on a copy of the demo corpus in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out/demo
cp data/demo/*.txt out/demo/
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/sortilo ]; then
  exec build/bin/sortilo out/demo
fi
for algorithm in nb knn; do
  echo "== $algorithm, Medline bez K31 (demo) =="
  build/bin/sortilo-cli -C out/demo --algorithm "$algorithm" --dataset 2 --write-learned --write-results --time
done
echo "Files written in out/demo/: Rezultati.txt, NauceniPodaciDijagnostikaNB.txt, NauceniPodaciDijagnostikaKNN.txt"
