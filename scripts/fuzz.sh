#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": AddressSanitizer, UBSan, libFuzzer)
# and runs each over its seed corpus for a fixed number of runs with a fixed
# seed. A crash, a sanitizer report, a leak or a hang fails.
#
#   bash scripts/fuzz.sh              every target, 2000 runs each (CI)
#   bash scripts/fuzz.sh 100000 login one target for longer
# Each run starts from the committed corpus alone, which it only reads; the
# new inputs that add coverage go to build-fuzz/corpus/<target> (emptied
# first), crashes to build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-2000}"
shift || true
targets=("$@")
# The longest runs first, so that none of them starts last and runs alone.
((${#targets[@]})) || targets=(sealed rich layout frames servers social play editor login catalog prefs orders
                               world_answers update pictures)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p build-fuzz/artifacts
# Some paths depend on where memory lies; without address randomisation a
# run with the same seed makes the same inputs.
fixed=()
if setarch -R true 2>/dev/null; then fixed=(setarch -R); fi
# Targets run side by side, one per core; each writes its own log.
run_target() {
  local t=$1 start=$SECONDS
  local args=()
  [ "$t" = editor ] || args+=(-dict=tests/fuzz/json.dict)
  # Layout's seeds include a 32,000-character refusal; mutating inputs that long
  # costs a minute per 2,000 runs. The work bound it checks is caught at 4 KiB.
  [ "$t" = layout ] && args+=(-max_len=4096)
  # Sealing asks the key store on a task of its own: how often its blocks run
  # and when it frees what it held are the system's choice, and libFuzzer
  # runs an input again when its allocations and frees do not pair up. So
  # sealed is guided by which edges run, not how often, and has no leak check
  # per input, and a run with one seed repeats.
  [ "$t" = sealed ] && args+=(-use_counters=0 -detect_leaks=0)
  rm -rf "build-fuzz/corpus/$t"
  mkdir -p "build-fuzz/corpus/$t"
  if ! "${fixed[@]}" build-fuzz/tests/fuzz/fuzz_"$t" -seed=1 -runs="$runs" -reload=0 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build-fuzz/artifacts/$t-" "${args[@]}" -print_final_stats=1 \
       "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1; then
    echo "$t" >>build-fuzz/failed
    return
  fi
  echo "fuzz: $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$t.log" | grep -o '[0-9]*$') runs," \
       "$(grep -o 'cov: [0-9]* ft: [0-9]*' "build-fuzz/$t.log" | tail -n 1), $((SECONDS - start)) s"
}
rm -f build-fuzz/failed
par=$(nproc)
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= par)); do wait -n || true; done
  run_target "$t" &
done
wait
if [ -s build-fuzz/failed ]; then
  while read -r t; do
    tail -n 60 "build-fuzz/$t.log"
    echo "fuzz: $t failed (log build-fuzz/$t.log)"
  done <build-fuzz/failed
  exit 1
fi
