#!/usr/bin/env bash
# The sound variants against scikit-learn on the same files, judged the same
# way (micro-averaged F1 over (document, category) pairs of the test file):
#   sound naive Bayes (one process: training with threshold learning,
#   classification, summary) against ComplementNB's whole process, and
#   sound k-NN against the multi-label cosine KNeighborsClassifier (k 10);
#   MultinomialNB and one-vs-rest LinearSVC for reference.
# Reuters (stop-word list english.stop.txt) is timed: Sortilo best of RUNS
# (default 5), scikit-learn best of SKRUNS (default 3); Medline is run once
# for its figures.
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n SKRUNS=n bench/sound_vs_sklearn.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
skruns="${SKRUNS:-3}"
cp "$corpora"/Reuters*.txt "$corpora"/MedlineTraining.txt "$corpora"/MedlineTest.txt "$corpora"/english.stop.txt "$work"/
# sklearn MODEL CORPUS: the command line of a scikit-learn run.
sklearn() { echo /usr/bin/python3 "$root/bench/sklearn_sound.py" "$1" "$work/$2Training.txt" "$work/$2Test.txt" "$work/english.stop.txt"; }
f1_of() { awk '/^Mikro F1:/{print $3; exit} /^micro_f1 /{print $2; exit}' "$work/out.txt"; }

printf "%-44s %9s %9s %10s\n" "Reuters" "micro-F1" "wall s" "peak MiB"
row() { printf "%-44s %9s %9.3f %10s\n" "$1" "$2" "$3" "$(mib "$4")"; }
for pair in "nb cnb" "knn knn"; do
  read -r algorithm model <<< "$pair"
  read -r s kib < <(measure "$runs" "$cli" -C "$work" --variant sound --dataset 0 --algorithm "$algorithm")
  f1=$(f1_of)
  read -r ss skib < <(measure "$skruns" $(sklearn "$model" Reuters))
  sf1=$(f1_of)
  row "Sortilo sound $algorithm" "$f1" "$s" "$kib"
  row "scikit-learn $model (whole process)" "$sf1" "$ss" "$skib"
  awk "BEGIN{printf \"  speed-up %.1fx\n\", $ss/$s}"
done
for model in mnb svc; do
  read -r ss skib < <(measure 1 $(sklearn "$model" Reuters))
  row "scikit-learn $model (whole process)" "$(f1_of)" "$ss" "$skib"
done

echo
echo "Medline micro-F1"
for algorithm in nb knn; do
  measure 1 "$cli" -C "$work" --variant sound --dataset 1 --algorithm "$algorithm" > /dev/null
  printf "  Sortilo sound %-4s %s\n" "$algorithm" "$(f1_of)"
done
for model in cnb knn mnb svc; do
  measure 1 $(sklearn "$model" Medline) > /dev/null
  printf "  scikit-learn %-5s %s\n" "$model" "$(f1_of)"
done
