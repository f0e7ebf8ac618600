#!/usr/bin/env bash
# Installs what Sortilo needs, builds it, and runs it on the demo corpus:
# the desktop application when a display is available, otherwise the batch
# runner, which prints the results. Work files go to out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
bash scripts/run-demo.sh
