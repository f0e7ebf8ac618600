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
# which walks through the windows by itself and quits when done, on a
# 1366x768 screen with a window manager (openbox, when installed), as the
# windows must fit it. With the raw Reuters-21578 files beside the corpus
# (raw/reuters21578), the import window is pictured importing them.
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
work="$(mktemp -d -t sortilo.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The walk's runs are kept in a history of its own, not the user's.
export SORTILO_DATA_DIR="$work/history"

# Runs the tool on a screen of its own with the window manager beside it.
run_tool() {
  xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    if command -v openbox > /dev/null; then openbox > /dev/null 2>&1 & sleep 1; fi
    "$@"' _ "$tool" "$@"
}

mkdir "$work/demo"
cp "$corpus"/*.txt "$work/demo"/
run_tool "$work/demo" "$out"

if [[ -f "$reuters/ReutersTraining.txt" ]]; then
  mkdir "$work/reuters"
  cp "$reuters"/Reuters*.txt "$work/reuters"/
  # The real stop list, as the user guide's steps use it.
  cp "$reuters/english.stop.txt" "$work/reuters"/
  sgml=()
  [[ -f "$reuters/raw/reuters21578/reut2-000.sgm" ]] && sgml=("$reuters/raw/reuters21578")
  run_tool "$work/reuters" "$out" reuters_ 0 "${sgml[@]}"
else
  echo "no Reuters corpus at $reuters: only the demo pictures" >&2
fi
ls -1 "$out"/*.png
