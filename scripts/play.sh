#!/usr/bin/env bash
# Installs what is missing, builds the client and the local game servers,
# starts the servers in the background and the client against them, and stops
# the servers when the client exits. Sign in as "demo" (password below) and
# play on the local world. Extra arguments go to the client. The servers'
# ports are QV_LOGIN_PORT and QV_WORLD_PORT (47180 and 47181 unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qvdesktop qvfake

login_port=${QV_LOGIN_PORT:-47180} world_port=${QV_WORLD_PORT:-47181}
log=build/qvfake.log
./build/tests/fake/qvfake --login "$login_port" --world "$world_port" >"$log" 2>&1 &
fake=$!
follow=
trap 'kill $follow "$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true' EXIT
# Says why the servers did not start, and which setting frees a busy port.
failed() {
    cat "$log" >&2
    if grep -q '^qvfake: the login server: .*in use' "$log"; then
        echo "play.sh: port $login_port is busy; choose another with QV_LOGIN_PORT=N scripts/play.sh" >&2
    elif grep -q '^qvfake: the world server: .*in use' "$log"; then
        echo "play.sh: port $world_port is busy; choose another with QV_WORLD_PORT=N scripts/play.sh" >&2
    fi
    echo "play.sh: the local servers did not start" >&2
    exit 1
}
# qvfake writes its addresses once both servers listen.
for _ in $(seq 100); do
    grep -q '^demo account:' "$log" && break
    kill -0 "$fake" 2>/dev/null || failed
    sleep 0.1
done
grep -q '^demo account:' "$log" || failed
shown=$(wc -l <"$log")
cat "$log"
echo "play.sh: the e-mails of the local login server (the link that verifies a new account) are shown" \
     "here and kept in $log"
# What the servers print from now on (a new account's link) shows here as well.
tail -n "+$((shown + 1))" -f "$log" &
follow=$!
./build/src/cmd/qvdesktop/qvdesktop -server "http://127.0.0.1:$login_port" "$@"
