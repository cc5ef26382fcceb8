#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless
# (ctest), the scripted tour beside it, each benchmark once for a moment, the
# threaded tests again under ThreadSanitizer and each fuzz target for a short
# fixed number of runs. Each step prints its wall time. QV_WERROR=ON (CI sets
# it) makes every compiler warning of the default build an error.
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
# default build, in the cores its links leave idle. Then the ThreadSanitizer
# build shares the machine evenly with the default build's tests, which wait on
# sockets and clocks, since its tests end the run; the fuzz build keeps to the
# idle cores until the ThreadSanitizer build is done. Each runs in a session of
# its own, which the scheduler shares out as a group: the group's niceness is
# what yields. Each writes build/ci-PRESET.log and its time there. Their warnings do
# not fail the run: the sanitizers' code at -O1 makes g++ warn of values it
# cannot follow (maybe-uninitialized); the default build holds every file of
# src/ and tests/ to no warning.
declare -A bg_pid
# Three builds at once: fewer compilers each keeps their memory in bounds.
bg_jobs=$(( (jobs * 3 + 3) / 4 ))
# start_tsan: once built, the fuzz build's group is raised to its share.
start_tsan() {
    setsid bash -c 'start=$SECONDS
        echo 19 >/proc/self/autogroup 2>/dev/null || true
        nice -n 19 cmake --preset tsan -DQV_WERROR=OFF >/dev/null &&
        nice -n 19 cmake --build --preset tsan -j "$1" || exit 1
        echo "built in $((SECONDS - start)) s"
        echo 0 >"/proc/$2/autogroup" 2>/dev/null || true' _ "$bg_jobs" "${bg_pid[fuzz]}" >build/ci-tsan.log 2>&1 &
    bg_pid[tsan]=$!
}
# The fuzz targets run as soon as their build is done and the tests and tour
# have ended (their clocks and sockets want the cores), beside the rest of the
# ThreadSanitizer build and its tests: both leave cores idle at their ends.
start_fuzz() {
    rm -f build/ci-tests-done
    setsid bash -c 'start=$SECONDS
        echo 19 >/proc/self/autogroup 2>/dev/null || true
        nice -n 19 cmake --preset fuzz -DQV_WERROR=OFF >/dev/null &&
        nice -n 19 cmake --build --preset fuzz -j "$1" &&
        echo "built in $((SECONDS - start)) s" || exit 1
        while [ ! -e build/ci-tests-done ]; do sleep 1; done
        echo 0 >/proc/self/autogroup 2>/dev/null || true
        bash scripts/fuzz.sh && echo "fuzzed, $((SECONDS - start)) s after the build began"' _ "$bg_jobs" >build/ci-fuzz.log 2>&1 &
    bg_pid[fuzz]=$!
}
# A failed step leaves no build behind.
stop_builds() {
    local p
    for p in "${bg_pid[@]}"; do kill -- "-$p" 2>/dev/null || true; done
}
trap stop_builds EXIT
wait_build() {
    local preset=$1
    if ! wait "${bg_pid[$preset]}"; then
        tail -n 80 "build/ci-$preset.log"
        return 1
    fi
    echo "$preset: $(tail -n 1 "build/ci-$preset.log") (beside the steps before)"
}

tests_and_tour() {
    bash scripts/tour.sh >build/ci-tour.log 2>&1 &
    local tour=$! failed=0
    ctest --preset default -j "$jobs" || failed=1
    wait "$tour" || { cat build/ci-tour.log; echo "the tour failed" >&2; failed=1; }
    grep -E '^tour\.sh: [a-z]+ took' build/ci-tour.log || true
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

bench_result() {
    local rc=0
    wait "${bg_pid[bench]}" || rc=$?
    cat build/ci-bench.log
    return "$rc"
}

fuzz_result() {
    if ! wait "${bg_pid[fuzz]}"; then
        tail -n 80 build/ci-fuzz.log
        return 1
    fi
    grep -v '^\[' build/ci-fuzz.log
}

echo "disk free: $(df -h --output=avail . | tail -n 1)"
step deps bash scripts/deps.sh
mkdir -p build
start_fuzz
start_tsan
step build bash -c 'cmake --preset default -DQV_WERROR="$QV_WERROR" >/dev/null && cmake --build --preset default'
# The default build is done: the sanitizer builds now share the machine
# evenly with the tests, which mostly wait (lowering a group's niceness needs
# root, as CI has; elsewhere they stay behind).
echo 0 >"/proc/${bg_pid[tsan]}/autogroup" 2>/dev/null || true
step "tests and tour" tests_and_tour
touch build/ci-tests-done
# The benchmark smoke run only has to start, finish and print: it runs beside
# the threaded tests, and its step waits for it.
setsid bash scripts/bench_smoke.sh >build/ci-bench.log 2>&1 &
bg_pid[bench]=$!
step "secret service" secret_service
step "threaded tests under ThreadSanitizer" tsan_tests
step benchmarks bench_result
step fuzz fuzz_result
echo "== all: $((SECONDS - begun)) s"
# Three builds share the disk: what they took, and what is left.
du -sh build build-tsan build-fuzz 2>/dev/null | tr '\n' ' ' || true; df -h --output=avail . | tail -n 1
