#!/usr/bin/env bash
# Naive Bayes on Reuters (stop-word rule, minimum occurrences 3, both files
# written) as one Sortilo process, side by side with scikit-learn's
# CountVectorizer + MultinomialNB on the same two files. Prints wall time and
# peak memory of each, best of N runs (default 5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
corpora="${CORPORA:-$root/../shared/corpora}"
runs="${RUNS:-5}"
cli="$root/build/bin/sortilo-cli"
if ! /usr/bin/python3 -c "import sklearn" 2>/dev/null; then
  echo "installing python3-sklearn"
  apt-get install -y --no-install-recommends python3-sklearn > /dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$corpora"/ReutersTraining.txt "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$work"/

measure() {  # prints "seconds peak_kib" of the best run (wall time to the microsecond)
  local best="" mem=""
  for _ in $(seq "$runs"); do
    local t0=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/time.txt" "$@" > /dev/null 2>&1
    local t1=$EPOCHREALTIME
    local s m
    s=$(echo "$t1 - $t0" | bc -l)
    read -r m < "$work/time.txt"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; mem=$m; fi
  done
  echo "$best $mem"
}

read -r sortilo_s sortilo_kib < <(measure "$cli" -C "$work" --algorithm nb --dataset 0 --rule stopwords \
  --min-occurrences 3 --write-learned --write-results)
read -r sklearn_s sklearn_kib < <(cd "$root/bench" && measure /usr/bin/python3 sklearn_nb.py \
  "$work/ReutersTraining.txt" "$work/ReutersTest.txt")
printf "sortilo naive Bayes: %6.3f s  peak %6.1f MiB\n" "$sortilo_s" "$(echo "$sortilo_kib/1024" | bc -l)"
printf "scikit-learn NB:     %6.3f s  peak %6.1f MiB\n" "$sklearn_s" "$(echo "$sklearn_kib/1024" | bc -l)"
printf "speed-up: %.1fx\n" "$(echo "$sklearn_s/$sortilo_s" | bc -l)"
