#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless,
# then the threaded core tests again under ThreadSanitizer, then each fuzz
# target for a short fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default

# The sealing key's real home: a Secret Service on a private session bus.
XDG_DATA_HOME="$(mktemp -d)" dbus-run-session -- sh -c \
  'printf ci | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
   build/tests/platform_tests --gtest_filter="SecretService.*"'
bash scripts/tour.sh

cmake --preset tsan >/dev/null
cmake --build --preset tsan --target game_tests platform_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan

bash scripts/fuzz.sh
