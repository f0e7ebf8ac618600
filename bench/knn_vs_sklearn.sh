#!/usr/bin/env bash
# k-NN on Reuters (stop-word rule, minimum occurrences 3, k 3, both files
# written) as one Sortilo process with the indexed search, the same with the
# plain scan (--knn-plain), and scikit-learn's TfidfVectorizer +
# KNeighborsClassifier (k 3, brute force, Euclidean) on the same two files.
# Prints wall time and peak memory of each (Sortilo indexed: best of RUNS,
# default 5; the slow ones: one run each), checks that both Sortilo runs
# wrote the same files, and the speed-ups.
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n bench/knn_vs_sklearn.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
mkdir "$work/indexed" "$work/plain"
for dir in "$work/indexed" "$work/plain"; do
  cp "$corpora"/ReutersTraining.txt "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$dir"/
done
args=(--algorithm knn --dataset 0 --rule stopwords --min-occurrences 3 --k 3 --write-learned --write-results)

read -r indexed_s indexed_kib < <(measure "$runs" "$cli" -C "$work/indexed" "${args[@]}")
read -r plain_s plain_kib < <(measure 1 "$cli" -C "$work/plain" "${args[@]}" --knn-plain)
read -r sklearn_s sklearn_kib < <(measure 1 /usr/bin/python3 "$root/bench/sklearn_knn.py" \
  "$work/indexed/ReutersTraining.txt" "$work/indexed/ReutersTest.txt" "$work/indexed/english.stop.txt" 3)
sklearn_inner=$(awk '/^sklearn_seconds/{print $2}' "$work/out.txt")
same=yes
for file in Rezultati.txt NauceniPodaciDijagnostikaKNN.txt; do
  cmp -s "$work/indexed/$file" "$work/plain/$file" || same=NO
done
printf "sortilo k-NN, indexed search: %7.2f s  peak %6s MiB\n" "$indexed_s" "$(mib "$indexed_kib")"
printf "sortilo k-NN, plain scan:     %7.2f s  peak %6s MiB\n" "$plain_s" "$(mib "$plain_kib")"
printf "scikit-learn k-NN:            %7.2f s  peak %6s MiB  (read, fit, predict: %s s)\n" \
  "$sklearn_s" "$(mib "$sklearn_kib")" "$sklearn_inner"
echo "same files from both searches: $same"
awk "BEGIN{printf \"speed-up over the plain scan: %.1fx\n\", $plain_s/$indexed_s}"
awk "BEGIN{printf \"speed-up over scikit-learn: %.1fx (%.1fx against its read, fit and predict alone)\n\", \
  $sklearn_s/$indexed_s, $sklearn_inner/$indexed_s}"
[ "$same" = yes ]
