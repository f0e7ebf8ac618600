#!/usr/bin/env bash
# Configures and builds Sortilo in build/ (Release), or in the folder given
# as the first argument with the CMake options that follow.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
cmake --build "$dir" -j "$(nproc)"
