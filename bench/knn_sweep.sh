#!/usr/bin/env bash
# The k sweep on Reuters (stop-word rule, minimum occurrences 3): one
# faithful k-NN run with k 3 against `sortilo-cli sweep --k 1-15`, each the
# best of RUNS (default 5) wall times; checks that the sweep's row for k 3
# carries the micro and macro F1 that the single run prints, and prints the
# ratio. With SKLEARN=1 it also runs bench/sklearn_knn_sweep.py (one search
# for k 15, then every k; about a minute).
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n SKLEARN=1 bench/knn_sweep.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
cp "$corpora"/ReutersTraining.txt "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$work"/
args=(--algorithm knn --dataset 0 --rule stopwords --min-occurrences 3)

read -r run_s run_kib < <(measure "$runs" "$cli" -C "$work" "${args[@]}" --k 3)
cp "$work/out.txt" "$work/run.txt"
read -r sweep_s sweep_kib < <(measure "$runs" "$cli" sweep -C "$work" "${args[@]}" --k 1-15)
cp "$work/out.txt" "$work/sweep.txt"

run_f1=$(awk -F': ' '/^Mikro F1/{m=$2} /^Makro F1/{print m "," $2}' "$work/run.txt")
sweep_f1=$(awk -F, '$1 == 3 {printf "%.4f,%.4f\n", $6, $7}' "$work/sweep.txt")
printf "one faithful k-NN run (k 3):  %6.2f s  peak %6s MiB\n" "$run_s" "$(mib "$run_kib")"
printf "sweep k 1-15 (15 rows):       %6.2f s  peak %6s MiB\n" "$sweep_s" "$(mib "$sweep_kib")"
awk "BEGIN{printf \"sweep / one run: %.2f\n\", $sweep_s/$run_s}"
echo "micro,macro F1 of k 3: run $run_f1, sweep $sweep_f1"
if [ "${SKLEARN:-0}" = 1 ]; then
  read -r sklearn_s sklearn_kib < <(measure 1 /usr/bin/python3 "$root/bench/sklearn_knn_sweep.py" \
    "$work/ReutersTraining.txt" "$work/ReutersTest.txt" "$work/english.stop.txt" 15)
  printf "scikit-learn sweep k 1-15:    %6.2f s  peak %6s MiB  (read to scores: %s s)\n" \
    "$sklearn_s" "$(mib "$sklearn_kib")" "$(awk '/^sklearn_seconds/{print $2}' "$work/out.txt")"
fi
[ "$run_f1" = "$sweep_f1" ]
