#!/usr/bin/env bash
# Pictures of every window of the desktop application, taken under Xvfb on
# the demo corpus: the settings dialog, the About dialog, both menus before
# and after a run, the progress window of every pass, the learned-data
# dialogs and the results dialogs. Writes docs/screenshots/*.png.
#
#   scripts/screenshots.sh [BUILD_DIR] [CORPUS_DIR] [OUTPUT_DIR]
#
# The application runs its walk-through when SORTILO_SCREENSHOTS names the
# output folder, and quits by itself when done.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
corpus="${2:-$root/data/demo}"
out="${3:-$root/docs/screenshots}"
app="$build/bin/sortilo"

if [[ ! -x "$app" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j "$(nproc)" --target sortilo
fi
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }

mkdir -p "$out"
out="$(cd "$out" && pwd)"
# The corpus folder stays clean: the walk-through writes no report files,
# but a run leaves nothing behind either way in a scratch copy.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$corpus"/*.txt "$work"/

SORTILO_SCREENSHOTS="$out" xvfb-run -a -s "-screen 0 1400x900x24" "$app" "$work"
ls -1 "$out"/*.png
