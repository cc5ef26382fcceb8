#!/usr/bin/env bash
# Runs each benchmark program once for a minimal time, all at once: each must
# start, finish and print its figures, which are not judged here (a busy
# machine makes them meaningless). The soaks run for a second.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QV_BUILD_DIR:-build}
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export QV_SOAK_SECONDS=1 QV_SOAK_DROP_EVERY=1
# A figure's line: its name, then a time and its unit.
figure='^[^ ]+ +[0-9.]+ (ns|us|ms|s) '
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
declare -A pid
for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    name=$(basename "$b")
    (start=$SECONDS rc=0
     "$b" --benchmark_min_time=0.001 >"$out/$name" 2>&1 || rc=$?
     echo "$rc $((SECONDS - start))" >"$out/$name.end") &
    pid[$name]=$!
done
failed=0
for name in $(printf '%s\n' "${!pid[@]}" | sort); do
    wait "${pid[$name]}"
    read -r rc took <"$out/$name.end"
    if [ "$rc" -ne 0 ] || ! grep -Eq "$figure" "$out/$name"; then
        tail -n 40 "$out/$name"
        echo "bench: $name failed (status $rc)" >&2
        failed=1
        continue
    fi
    echo "bench: $name: $(grep -Ec "$figure" "$out/$name") figures, $took s"
done
exit "$failed"
