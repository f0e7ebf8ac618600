#!/usr/bin/env bash
# The floor of a naive Bayes run on Reuters: sortilo-floor reads the two
# files as the passes do, splits them into words with the product's
# tokenizer and the stop-word rule and finds each word in a hash table;
# beside it the whole naive Bayes job (stop-word rule, minimum occurrences
# 3, both files written). Best wall time of RUNS runs (default 5) of each
# and the ratio.
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n bench/nb_floor.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
cp "$corpora"/ReutersTraining.txt "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$work"/
floor="${BUILD:-$root/build}/bin/sortilo-floor"

read -r floor_s floor_kib < <(measure "$runs" "$floor" "$work/ReutersTraining.txt" "$work/ReutersTest.txt" \
  "$work/english.stop.txt")
read -r nb_s nb_kib < <(measure "$runs" "$cli" -C "$work" --algorithm nb --dataset 0 --rule stopwords \
  --min-occurrences 3 --write-learned --write-results)
printf "floor (read, split, look up): %6.3f s  peak %6s MiB\n" "$floor_s" "$(mib "$floor_kib")"
printf "sortilo naive Bayes:          %6.3f s  peak %6s MiB\n" "$nb_s" "$(mib "$nb_kib")"
awk "BEGIN{printf \"naive Bayes / floor: %.2fx\n\", $nb_s/$floor_s}"
