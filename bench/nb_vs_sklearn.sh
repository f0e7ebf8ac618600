#!/usr/bin/env bash
# Naive Bayes on Reuters (stop-word rule, minimum occurrences 3, both files
# written) as one Sortilo process, side by side with scikit-learn's
# CountVectorizer + MultinomialNB on the same two files. Prints wall time and
# peak memory of each, best of RUNS runs (default 5).
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n bench/nb_vs_sklearn.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
cp "$corpora"/ReutersTraining.txt "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$work"/

read -r sortilo_s sortilo_kib < <(measure "$runs" "$cli" -C "$work" --algorithm nb --dataset 0 --rule stopwords \
  --min-occurrences 3 --write-learned --write-results)
read -r sklearn_s sklearn_kib < <(measure "$runs" /usr/bin/python3 "$root/bench/sklearn_nb.py" \
  "$work/ReutersTraining.txt" "$work/ReutersTest.txt")
printf "sortilo naive Bayes: %6.3f s  peak %6s MiB\n" "$sortilo_s" "$(mib "$sortilo_kib")"
printf "scikit-learn NB:     %6.3f s  peak %6s MiB\n" "$sklearn_s" "$(mib "$sklearn_kib")"
awk "BEGIN{printf \"speed-up: %.1fx\n\", $sklearn_s/$sortilo_s}"
