#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for the given
# number of seconds (default 15), starting from the seeds in fuzz/seeds/.
# New inputs go to a scratch folder, never into the repository. For a long
# run: bash scripts/fuzz.sh 3600, or run one target by hand, e.g.
#   build-fuzz/bin/passes_fuzz -max_total_time=36000 -jobs=2 CORPUS_DIR fuzz/seeds/passes
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
# Under CI every run starts from the same random seed, so that a finding
# there can be replayed; elsewhere each run explores afresh.
seed=0
[ "${CI:-}" = true ] && seed=1
CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORTILO_FUZZ=ON \
  -DSORTILO_BUILD_UI=OFF -DSORTILO_BUILD_TESTS=OFF -DSORTILO_BUILD_BENCH=OFF > /dev/null
cmake --build build-fuzz -j "$(nproc)" > /dev/null
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in settings corpus stopwords passes sound predictions history model import_csv import_reuters import_smart import_folders; do
  mkdir -p "$scratch/$target"
  # Whole passes get small inputs, so that each execution stays short.
  case "$target" in passes | sound) max_len=2048 ;; *) max_len=65536 ;; esac
  echo "fuzz: $target for ${seconds} s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/bin/${target}_fuzz" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=0 "$scratch/$target" "$PWD/fuzz/seeds/$target" 2> "$scratch/$target.log" ||
    { tail -50 "$scratch/$target.log"; exit 1; }
  grep -E "^Done|DONE" "$scratch/$target.log" | tail -1 || true
done
