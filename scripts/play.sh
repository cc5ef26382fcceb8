#!/usr/bin/env bash
# Installs what is missing, builds the client and the local game servers,
# starts the servers in the background and the client against them, and stops
# the servers when the client exits. Sign in as "demo" (password below) and
# play on the local world. Extra arguments go to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qvdesktop qvfake

login_port=47180 world_port=47181
log=build/qvfake.log
./build/tests/fake/qvfake --login "$login_port" --world "$world_port" >"$log" 2>&1 &
fake=$!
trap 'kill "$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true' EXIT
# qvfake writes its addresses once both servers listen.
for _ in $(seq 100); do
    grep -q '^demo account:' "$log" && break
    kill -0 "$fake" 2>/dev/null || { cat "$log" >&2; echo "play.sh: the local servers did not start" >&2; exit 1; }
    sleep 0.1
done
grep -q '^demo account:' "$log" || { cat "$log" >&2; echo "play.sh: the local servers did not start" >&2; exit 1; }
cat "$log"
./build/src/cmd/qvdesktop/qvdesktop -server "http://127.0.0.1:$login_port" "$@"
