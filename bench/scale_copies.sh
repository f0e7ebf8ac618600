#!/usr/bin/env bash
# Scaling: naive Bayes and k-NN (stop-word rule, minimum occurrences 3, k 3;
# "Rezultati.txt" written, and the learned-data file of naive Bayes: k-NN's
# would take over a gigabyte of /tmp) trained on Reuters and on a training file of COPIES
# copies of it (default 30) with new record numbers, generated under /tmp
# at run time and removed afterwards; the test file stays ReutersTest.txt.
# Prints the wall time and peak memory of each run (best of RUNS, default 1)
# and the peak memory against the size of the training file.
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n COPIES=n bench/scale_copies.sh
set -euo pipefail
RUNS="${RUNS:-1}"
source "$(dirname "$0")/common.sh"
copies="${COPIES:-30}"
mkdir "$work/one" "$work/many"
for dir in "$work/one" "$work/many"; do
  cp "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$dir"/
done
cp "$corpora"/ReutersTraining.txt "$work/one/"
/usr/bin/python3 "$root/bench/make_copies.py" "$corpora/ReutersTraining.txt" "$copies" "$work/many/ReutersTraining.txt"
args=(--dataset 0 --rule stopwords --min-occurrences 3 --k 3 --write-results)

for algorithm in nb knn; do
  for dir in one many; do
    size=$(stat -c %s "$work/$dir/ReutersTraining.txt")
    extra=()
    [ "$algorithm" = nb ] && extra=(--write-learned)
    read -r s kib < <(measure "$runs" "$cli" -C "$work/$dir" --algorithm "$algorithm" "${args[@]}" "${extra[@]}")
    printf "%-3s %-4s training %7.1f MiB: %7.2f s  peak %7s MiB  (%.2fx the training file)\n" "$algorithm" \
      "$dir" "$(awk "BEGIN{print $size/1048576}")" "$s" "$(mib "$kib")" "$(awk "BEGIN{print $kib*1024/$size}")"
  done
done
