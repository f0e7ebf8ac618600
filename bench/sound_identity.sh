#!/usr/bin/env bash
# Everything a sound run gives, for holding a faster build to a slower one
# byte for byte: on Reuters and the stand-ins of bench/make_standins.py,
# both algorithms, 1 and 2 threads, the summary without its times, the
# JSON report, the predictions CSV and the model file (its date and
# checksum masked) go to OUT, one file each. Two folders made by two
# builds must then be the same (`diff -r A B`).
#   BUILD=build-dir CORPORA=corpora-dir STANDINS=dir bench/sound_identity.sh OUT
# STANDINS keeps the stand-ins between calls (made there when missing).
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="${1:?usage: sound_identity.sh OUT}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
c="${STANDINS:-$work/corpora}"
[ -f "$c/MedlineK31Test.txt" ] || /usr/bin/python3 "$root/bench/make_standins.py" "$corpora" "$c" > /dev/null
for corpus in Reuters R8 R52 Titles R8Titles Medline MedlineK31; do
  for algorithm in nb knn; do
    for threads in 1 2; do
      name="$out/$corpus-$algorithm-$threads"
      "$cli" -C "$c" --variant sound --algorithm "$algorithm" --threads "$threads" \
        --train "${corpus}Training.txt" --test "${corpus}Test.txt" --report "$work/report.json" --predictions "$work/predictions.csv" \
        2> /dev/null | grep -v '^Trajanje' > "$name.txt"
      mv "$work/report.json" "$name.json"
      mv "$work/predictions.csv" "$name.csv"
      "$cli" train -C "$c" --variant sound --algorithm "$algorithm" --threads "$threads" \
        --train "$c/${corpus}Training.txt" --model "$work/model.bin" > /dev/null 2>&1
      # The training date and the checksum after it differ from run to run.
      /usr/bin/python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read()[:-32]
sys.stdout.buffer.write(re.sub(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", b"DATE", data))' "$work/model.bin" > "$name.model"
      rm -f "$work/model.bin"
    done
  done
done
