#!/usr/bin/env bash
# Builds the engine, the batch runner and their tests under ThreadSanitizer
# in build-tsan/ and runs those tests (the desktop suites are left out: Qt
# itself is not instrumented, so its event queue looks unsynchronised).
# ThreadSanitizer's runtime needs vm.mmap_rnd_bits of 28 or less; on a
# machine with more the script says so and stops without failing.
set -euo pipefail
cd "$(dirname "$0")/.."
bits="$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)"
if [ "$bits" -gt 28 ]; then
  echo "tsan.sh: vm.mmap_rnd_bits is $bits (ThreadSanitizer needs 28 or less); nothing run" >&2
  exit 0
fi
bash scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORTILO_TSAN=ON \
  -DSORTILO_BUILD_UI=OFF -DSORTILO_BUILD_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 abort_on_error=1" ctest --output-on-failure -j "$(nproc)")
