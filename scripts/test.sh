#!/usr/bin/env bash
# Builds Sortilo and runs every test: once in a Release build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. Set CI=true to make the
# real-corpus tests fail, rather than skip, when ../shared/corpora is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
bash scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
bash scripts/build.sh build-asan -DSORTILO_SANITIZE=ON -DSORTILO_BUILD_BENCH=OFF
(cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
# A short run of every fuzz target (about a minute; see scripts/fuzz.sh).
bash scripts/fuzz.sh 15
