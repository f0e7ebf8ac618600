#!/usr/bin/env bash
# Pictures of every window of the desktop application, taken under Xvfb: the
# settings dialog, the About dialog, both menus before and after a run, the
# progress window of every pass, the learned-data dialogs and the results
# dialogs. Once on the demo corpus (docs/screenshots/*.png), and once on the
# shared Reuters corpus when ../shared/corpora is there
# (docs/screenshots/reuters_*.png).
#
#   scripts/screenshots.sh [BUILD_DIR] [CORPUS_DIR] [OUTPUT_DIR] [REUTERS_DIR]
#
# The pictures come from the tool sortilo-screenshots (tools/screenshots),
# which walks through the windows by itself and quits when done.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
corpus="${2:-$root/data/demo}"
out="${3:-$root/docs/screenshots}"
reuters="${4:-$root/../shared/corpora}"
tool="$build/bin/sortilo-screenshots"

if [[ ! -x "$tool" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j 2 --target sortilo-screenshots
fi
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }

mkdir -p "$out"
out="$(cd "$out" && pwd)"
# The corpus folders stay clean: the walk runs in scratch copies.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The walk's runs are kept in a history of its own, not the user's.
export SORTILO_DATA_DIR="$work/history"

mkdir "$work/demo"
cp "$corpus"/*.txt "$work/demo"/
xvfb-run -a -s "-screen 0 1400x900x24" "$tool" "$work/demo" "$out"

if [[ -f "$reuters/ReutersTraining.txt" ]]; then
  mkdir "$work/reuters"
  cp "$reuters"/Reuters*.txt "$work/reuters"/
  # The real stop list, as the user guide's steps use it.
  cp "$reuters/english.stop.txt" "$work/reuters"/
  xvfb-run -a -s "-screen 0 1400x900x24" "$tool" "$work/reuters" "$out" reuters_ 0
else
  echo "no Reuters corpus at $reuters: only the demo pictures" >&2
fi
ls -1 "$out"/*.png
