#!/usr/bin/env bash
# Runs each benchmark program once for a minimal time: it must start, finish
# and print its figures, which are not judged here (a busy machine makes them
# meaningless). The soaks run for a second.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QV_BUILD_DIR:-build}
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export QV_SOAK_SECONDS=1 QV_SOAK_DROP_EVERY=1
failed=0
for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    start=$SECONDS
    if ! out=$("$b" --benchmark_min_time=0.001 2>&1) || ! grep -q '^BM_' <<<"$out"; then
        printf '%s\n' "$out" | tail -n 40
        echo "bench: $(basename "$b") failed" >&2
        failed=1
        continue
    fi
    echo "bench: $(basename "$b"): $(grep -c '^BM_' <<<"$out") figures, $((SECONDS - start)) s"
done
exit "$failed"
