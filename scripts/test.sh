#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless
# (ctest), the scripted tour beside it, each benchmark once for a moment, each
# fuzz target for a short fixed number of runs and last, alone, the threaded
# tests again under ThreadSanitizer. Each step prints its wall time, and the
# run ends saying how each background build ended and how long it all took,
# failed or not. QV_WERROR=ON (CI sets it) makes every compiler warning of the
# default build an error.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export QV_WERROR="${QV_WERROR:-OFF}"
jobs=$(nproc)
begun=$SECONDS

# step NAME COMMAND...: one step, with its wall time.
step() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    trap 'echo "== $name: failed after $((SECONDS - start)) s"' ERR
    "$@"
    trap - ERR
    echo "== $name: $((SECONDS - start)) s"
}

# The sanitizer builds (named targets only) compile at low priority beside the
# default build, in the cores its links leave idle. Each runs in a session of
# its own, which the scheduler shares out as a group: the group's niceness is
# what yields, and a step that needs a build's share raises its group (lowering
# a group's niceness needs root, as CI has; elsewhere they stay behind). Each
# writes build/ci-PRESET.log, its time last. Their warnings do not fail the run:
# the sanitizers' code at -O1 makes g++ warn of values it cannot follow
# (maybe-uninitialized); the default build holds every file of src/ and tests/
# to no warning.
#
# The steps whose tests wait on sockets and clocks run with nothing but builds
# beside them: the default build's tests and the tour beside the ThreadSanitizer
# build, then its tests beside the rest of the fuzz build, still at low priority
# (it takes only the cores the tests leave idle), and last the benchmarks' and
# the fuzz targets' short runs, which only have to finish: no test is starved
# by a step that merely has to end.
declare -A bg_pid bg_end
# Two builds beside the default one: fewer compilers each keeps memory in bounds.
bg_jobs=$(( (jobs * 3 + 3) / 4 ))
start_build() {
    local preset=$1
    setsid bash -c 'start=$SECONDS
        echo 19 >/proc/self/autogroup 2>/dev/null || true
        nice -n 19 cmake --preset "$1" -DQV_WERROR=OFF >/dev/null &&
        nice -n 19 cmake --build --preset "$1" -j "$2" || exit 1
        echo "built in $((SECONDS - start)) s"' _ "$preset" "$bg_jobs" >"build/ci-$preset.log" 2>&1 &
    bg_pid[$preset]=$!
}
# raise PRESET: the build's group shares the machine evenly from now on.
raise() {
    echo 0 >"/proc/${bg_pid[$1]}/autogroup" 2>/dev/null || true
}
# wait_build PRESET: the build's own line, or the end of its log when it failed.
wait_build() {
    local preset=$1 rc=0
    raise "$preset"
    wait "${bg_pid[$preset]}" || rc=$?
    bg_end[$preset]=$rc
    if [ "$rc" -ne 0 ]; then
        tail -n 80 "build/ci-$preset.log"
        return 1
    fi
    echo "$preset build: $(tail -n 1 "build/ci-$preset.log") (in the background from the start)"
}
# On the way out, failed or not: how each background build ended, and the
# whole run's time. Builds still running are stopped: a failed run leaves none behind.
finish() {
    local rc=$? p how
    for p in "${!bg_pid[@]}"; do
        if [ -n "${bg_end[$p]:-}" ]; then
            [ "${bg_end[$p]}" -eq 0 ] && how=done || how="failed (log build/ci-$p.log)"
        elif kill -0 "${bg_pid[$p]}" 2>/dev/null; then
            kill -- "-${bg_pid[$p]}" 2>/dev/null || true
            how="stopped unfinished"
        elif wait "${bg_pid[$p]}" 2>/dev/null; then
            how=done
        else
            how="failed (log build/ci-$p.log)"
        fi
        echo "== $p build (background): $how"
    done
    if [ "$rc" -eq 0 ]; then
        echo "== all: passed in $((SECONDS - begun)) s"
    else
        echo "== all: FAILED after $((SECONDS - begun)) s"
    fi
}
trap finish EXIT

tests_and_tour() {
    local start=$SECONDS tour failed=0
    (rc=0; bash scripts/tour.sh >build/ci-tour.log 2>&1 || rc=$?; echo "$((SECONDS - start))" >build/ci-tour.took; exit "$rc") &
    tour=$!
    ctest --preset default -j "$jobs" || failed=1
    echo "ctest: $((SECONDS - start)) s"
    wait "$tour" || { cat build/ci-tour.log; echo "the tour failed" >&2; failed=1; }
    grep -E '^tour\.sh: [a-z]+ took' build/ci-tour.log || true
    echo "tour: $(cat build/ci-tour.took) s, beside ctest"
    return "$failed"
}

# The sealing key's real home: a Secret Service on a private session bus, its
# keyring unlocked in folders of its own (the daemon keeps its sockets in
# XDG_RUNTIME_DIR, which a root shell or a fresh container may not have). A
# skipped test tested nothing: under CI (CI=true) that fails the step, saying
# what was missing.
secret_service() {
    local dir out rc=0 why
    dir=$(mktemp -d)
    mkdir -m 700 "$dir/run" "$dir/data"
    out=$(XDG_RUNTIME_DIR="$dir/run" XDG_DATA_HOME="$dir/data" dbus-run-session -- sh -c '
        printf ci | gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
            { echo "secret service: the keyring daemon did not start unlocked"; exit 1; }
        build/tests/platform_tests --gtest_filter="SecretService.*"' 2>&1) || rc=$?
    rm -rf "$dir"
    # The summary, and what a failure or a skip said.
    printf '%s\n' "$out" | awk 'why { print; why = 0 } /: (Failure|Skipped)$/ { print; why = 1 }
        /^\[  (PASSED|FAILED|SKIPPED) +\] [0-9]+ tests?/ || /^secret service:/ { print }'
    [ "$rc" -eq 0 ] || return "$rc"
    if printf '%s\n' "$out" | grep -q '^\[  SKIPPED \]'; then
        why=$(printf '%s\n' "$out" | grep -A1 ': Skipped$' | tail -n 1)
        echo "secret service: its test was skipped, so nothing was tested: ${why:-no reason given}" >&2
        [ "${CI:-}" != true ] || return 1
    fi
}

tsan_tests() {
    wait_build tsan
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan -j "$jobs"
}

# The benchmarks' and the fuzz targets' short runs only have to finish: they
# share the machine with each other. Each says its own wall time.
bench_and_fuzz() {
    local start=$SECONDS bench rc=0 brc took
    (brc=0; bash scripts/bench_smoke.sh >build/ci-bench.log 2>&1 || brc=$?
     echo "$brc $((SECONDS - start))" >build/ci-bench.end) &
    bench=$!
    { wait_build fuzz && bash scripts/fuzz.sh && echo "fuzz: $((SECONDS - start)) s"; } || rc=1
    wait "$bench" || true
    read -r brc took <build/ci-bench.end
    cat build/ci-bench.log
    echo "benchmarks: $took s"
    [ "$brc" -eq 0 ] || rc=1
    return "$rc"
}

echo "disk free: $(df -h --output=avail . | tail -n 1)"
step deps bash scripts/deps.sh
mkdir -p build
start_build fuzz
start_build tsan
step build bash -c 'cmake --preset default -DQV_WERROR="$QV_WERROR" >/dev/null && cmake --build --preset default'
# The ThreadSanitizer build ends the run: it shares the machine evenly from now on.
raise tsan
step "tests and tour" tests_and_tour
step "secret service" secret_service
step "threaded tests under ThreadSanitizer" tsan_tests
step "benchmarks and fuzz" bench_and_fuzz
# Three builds share the disk: what they took, and what is left.
du -sh build build-tsan build-fuzz 2>/dev/null | tr '\n' ' ' || true; df -h --output=avail . | tail -n 1
