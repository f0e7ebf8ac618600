#!/usr/bin/env bash
# Importing the raw Reuters-21578 files (reut2-*.sgm, ModApte split, NEWID
# 1199 left out) into ReutersTraining.txt and ReutersTest.txt as one
# `sortilo-cli import` process, side by side with a plain Python script that
# pulls out the same split, topics and text with the standard library (no
# sign-off or blank-line rules: a floor for a scripted converter). Prints
# wall time and peak memory of each, best of RUNS runs (default 5), and
# checks that Sortilo's files equal the shared corpus files.
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n bench/import_reuters.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
raw="$corpora/raw/reuters21578"

read -r sortilo_s sortilo_kib < <(measure "$runs" "$cli" import reuters-sgml "$raw"/reut2-*.sgm \
  --out "$work/sortilo" --name Reuters --leave-out 1199)
cmp "$work/sortilo/ReutersTraining.txt" "$corpora/ReutersTraining.txt"
cmp "$work/sortilo/ReutersTest.txt" "$corpora/ReutersTest.txt"
read -r python_s python_kib < <(measure "$runs" /usr/bin/python3 "$root/bench/python_reuters_import.py" \
  "$work/python" "$raw"/reut2-*.sgm)
printf "sortilo import:  %6.3f s  peak %6s MiB  (files equal the shared corpus)\n" "$sortilo_s" "$(mib "$sortilo_kib")"
printf "python script:   %6.3f s  peak %6s MiB\n" "$python_s" "$(mib "$python_kib")"
awk "BEGIN{printf \"speed-up: %.1fx\n\", $python_s/$sortilo_s}"
