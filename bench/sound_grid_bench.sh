#!/usr/bin/env bash
# The sound variants, with their settings and decision chosen on the folds of
# each training file, against scikit-learn on the same files, on Reuters and
# on stand-ins built from the shared corpora (bench/make_standins.py, in a
# temporary folder): R8, R52, Reuters titles alone, R8 titles alone (short
# single-label headlines), three close categories of those titles (Titles3),
# full Medline and Medline bez K31. Per corpus: micro- and macro-F1 of sound naive Bayes and sound
# k-NN (with the settings they chose), and of MultinomialNB, ComplementNB,
# cosine k-NN (best k of 3..30, similarity-weighted) and LinearSVC
# (bench/sklearn_grid.py baselines). Then the speed on Reuters: each whole
# sound run (best of RUNS, default 3) against the matching single
# scikit-learn process (bench/sklearn_sound.py cnb / knn, best of SKRUNS,
# default 1) and against GridSearchCV over the same grid and folds (once;
# GRID=0 skips it, it takes minutes).
# SOUND_ARGS adds options to every sound run (e.g. "--words letters").
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n SKRUNS=n GRID=0|1 SOUND_ARGS=... bench/sound_grid_bench.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
skruns="${SKRUNS:-1}"
grid="${GRID:-1}"
c="$work/corpora"
/usr/bin/python3 "$root/bench/make_standins.py" "$corpora" "$c"
py() { (cd "$root/bench" && /usr/bin/python3 "$@"); }
field() { awk -v key="$1" 'index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$work/out.txt"; }
sound() {
  # shellcheck disable=SC2086
  measure "${2:-1}" "$cli" -C "$c" --variant sound --algorithm "$1" ${SOUND_ARGS:-} --train "$3Training.txt" --test "$3Test.txt"
}

printf "%-10s %-20s %8s %8s  %s\n" corpus model micro-F1 macro-F1 "settings (sound: chosen on the training folds)"
for corpus in Reuters R8 R52 Titles R8Titles Titles3 Medline MedlineK31; do
  for algorithm in nb knn; do
    sound "$algorithm" 1 "$corpus" > /dev/null
    printf "%-10s %-20s %8s %8s  %s; %s\n" "$corpus" "sound $algorithm" "$(field 'Mikro F1: ')" "$(field 'Makro F1: ')" \
      "$(field 'Postavke')" "$(field 'Odluka: ')"
  done
  py sklearn_grid.py baselines "$c/${corpus}Training.txt" "$c/${corpus}Test.txt" "$c/english.stop.txt" 2> /dev/null |
    while read -r model micro macro; do printf "%-10s %-20s %8s %8s\n" "$corpus" "scikit-learn $model" "$micro" "$macro"; done
done

echo
printf "%-48s %9s %9s %10s\n" "Reuters, whole process ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))" "wall s" "CPU s" "peak MiB"
for pair in "nb cnb" "knn knn"; do
  read -r algorithm model <<< "$pair"
  read -r s kib < <(sound "$algorithm" "$runs" Reuters)
  printf "%-48s %9.3f %9s %10s\n" "Sortilo sound $algorithm (choice included)" "$s" "$(cat "$work/cpu.txt")" "$(mib "$kib")"
  read -r ss skib < <(measure "$skruns" /usr/bin/python3 "$root/bench/sklearn_sound.py" "$model" \
    "$c/ReutersTraining.txt" "$c/ReutersTest.txt" "$c/english.stop.txt")
  printf "%-48s %9.3f %9s %10s   %.1fx\n" "scikit-learn $model, one fit" "$ss" "$(cat "$work/cpu.txt")" "$(mib "$skib")" \
    "$(awk "BEGIN{print $ss/$s}")"
  if [ "$grid" = 1 ]; then
    read -r gs gkib < <(measure 1 /usr/bin/python3 "$root/bench/sklearn_grid.py" gridsearch "$algorithm" \
      "$c/ReutersTraining.txt" "$c/english.stop.txt")
    printf "%-48s %9.3f %9s %10s   %.1fx (%s candidates)\n" "scikit-learn GridSearchCV $algorithm, same grid and folds" \
      "$gs" "$(cat "$work/cpu.txt")" "$(mib "$gkib")" "$(awk "BEGIN{print $gs/$s}")" "$(awk '/^candidates/{print $2}' "$work/out.txt")"
  fi
done
