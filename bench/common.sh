# Shared by the benchmark scripts (sourced): folders, scikit-learn, timing.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
corpora="${CORPORA:-$root/../shared/corpora}"
runs="${RUNS:-5}"
cli="${BUILD:-$root/build}/bin/sortilo-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Debian's scikit-learn, installed when missing.
if ! /usr/bin/python3 -c "import sklearn" 2>/dev/null; then
  echo "installing python3-sklearn" >&2
  apt-get install -y --no-install-recommends python3-sklearn > /dev/null
fi

# measure N COMMAND...: runs the command N times (its output in
# $work/out.txt) and prints "seconds peak_kib" of the fastest run, wall time
# to the microsecond; that run's CPU seconds (user + system, all threads) go
# to $work/cpu.txt, as the machine may be shared.
measure() {
  local n="$1" best="" mem="" cpu="" t0 t1 s m u k
  shift
  for _ in $(seq "$n"); do
    t0=$EPOCHREALTIME
    /usr/bin/time -f "%M %U %S" -o "$work/time.txt" "$@" > "$work/out.txt" 2>&1
    t1=$EPOCHREALTIME
    s=$(awk "BEGIN{print $t1 - $t0}")
    read -r m u k < "$work/time.txt"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; mem=$m; cpu=$(awk "BEGIN{print $u + $k}"); fi
  done
  echo "$cpu" > "$work/cpu.txt"
  echo "$best $mem"
}

mib() { awk "BEGIN{printf \"%.1f\", $1/1024}"; }
