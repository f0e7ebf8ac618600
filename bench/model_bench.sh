#!/usr/bin/env bash
# Model files on Reuters: the load time of the naive Bayes and k-NN models;
# classifying the test file from a model as a whole process beside
# scikit-learn's predict with its pipeline loaded by joblib, and beside the
# read-and-tokenise floor of the test file; streaming throughput of JSON
# lines on one and two threads. Best wall time of RUNS runs (default 5).
#   BUILD=build-dir CORPORA=corpora-dir RUNS=n bench/model_bench.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
bin="${BUILD:-$root/build}/bin"
cp "$corpora"/ReutersTraining.txt "$corpora"/ReutersTest.txt "$corpora"/english.stop.txt "$work"/
test="$work/ReutersTest.txt"
: > "$work/empty.txt"

for algorithm in nb knn; do
  "$cli" train -C "$work" --dataset 0 --algorithm "$algorithm" --model "$work/$algorithm.model" > /dev/null
  "$bin/sortilo-model-load" "$work/$algorithm.model" 20
done

read -r floor_s _ < <(measure "$runs" "$bin/sortilo-floor" "$work/empty.txt" "$test" "$work/english.stop.txt")
printf "floor (read and tokenise the test file): %6.3f s\n" "$floor_s"
export PYTHONPATH="$root/bench"
for algorithm in nb knn; do
  read -r s kib < <(measure "$runs" "$cli" classify --model "$work/$algorithm.model" --input records "$test")
  /usr/bin/python3 "$root/bench/sklearn_model.py" fit "$algorithm" "$work/ReutersTraining.txt" "$work/$algorithm.joblib"
  read -r sk_s sk_kib < <(measure "$runs" /usr/bin/python3 "$root/bench/sklearn_model.py" predict \
    "$work/$algorithm.joblib" "$test")
  printf "%-3s from the model: %6.3f s, peak %6s MiB; scikit-learn joblib + predict: %6.3f s, peak %6s MiB;" \
    "$algorithm" "$s" "$(mib "$kib")" "$sk_s" "$(mib "$sk_kib")"
  awk "BEGIN{printf \" %.1fx faster; %.2fx the floor\n\", $sk_s/$s, $s/$floor_s}"
done

# Streaming: the test file's documents as JSON lines, ten times over.
/usr/bin/python3 - "$test" "$work/in.jsonl" <<'PY'
import json, sys
from corpus_reader import read_corpus
docs = read_corpus(sys.argv[1])
with open(sys.argv[2], "w", encoding="utf-8") as out:
    for copy in range(10):
        for i, (text, _) in enumerate(docs):
            out.write(json.dumps({"id": f"{copy}-{i}", "text": text}, ensure_ascii=False) + "\n")
PY
documents=$(wc -l < "$work/in.jsonl")
for algorithm in nb knn; do
  for threads in 1 2; do
    read -r s kib < <(measure "$runs" "$cli" classify --model "$work/$algorithm.model" --input jsonl \
      --threads "$threads" "$work/in.jsonl")
    printf "%-3s streaming %d documents, %d thread(s): %6.3f s, %8.0f documents/s, peak %6s MiB\n" \
      "$algorithm" "$documents" "$threads" "$s" "$(awk "BEGIN{print $documents/$s}")" "$(mib "$kib")"
  done
done
