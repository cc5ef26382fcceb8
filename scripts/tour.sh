#!/usr/bin/env bash
# Runs the scripted tour headless against the local game servers five times:
# it registers a fresh account, signs in with it, then tours its account pages
# (two-factor login on, a new password, an e-mail change) on the way in; the
# local world's moderator signs in with its authenticator code, files a few
# reports and pictures the staff's report queue, then writes the world's welcome
# message with a dropped picture; last the super admin signs in
# the same way and pictures each tab of the administration console. Fails when a run does not
# end with status 0 or a picture of the road into the world is missing. The
# pictures stay in build/tour-shots/ (or $QV_BUILD_DIR/tour-shots/) to be
# looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QV_BUILD_DIR:-build}
client=$build/src/cmd/qvdesktop/qvdesktop
shots=$build/tour-shots
rm -rf "$shots"
mkdir -p "$shots"

log=$shots/qvfake.log
# Each run's lines are checked as well as its pictures: the road's steps say
# what they found.
# A standing clock, fixed random numbers and nothing kept from an earlier start
# (--no-state): the dates and keys the servers
# hand out, and so the pictures, are the same in every tour.
"$build/tests/fake/qvfake" --clock 2026-06-01T09:00:00Z --seed 1 --no-state >"$log" 2>&1 &
fake=$!
trap 'kill "$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -q '^demo account:' "$log" && break
    kill -0 "$fake" 2>/dev/null || break
    sleep 0.1
done
server=$(sed -n 's/^login server: //p' "$log")
[ -n "$server" ] || { cat "$log" >&2; echo "tour.sh: the local servers did not start" >&2; exit 1; }

# The local servers start empty for each tour, so one fixed name is free and
# the pictures that show it are the same in every tour.
user=tourist
export QV_LOGIN=$user QV_PASSWORD="lantern quay 58" QV_EMAIL="$user@quorvane.test"
# A new account's e-mail is not verified; the tour may still enter the worlds.
export QV_ALLOW_UNVERIFIED=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

failed=0
# run NAME PICTURES... : one tour into $shots/NAME, its lines in $shots/NAME.log.
run() {
    local name=$1 status=0 start=$SECONDS
    shift
    echo "tour.sh: $name"
    timeout -k 10 300 "$client" -server "$server" -shots "$shots/$name" >"$shots/$name.log" 2>&1 || status=$?
    cat "$shots/$name.log"
    if [ "$status" -ne 0 ]; then
        echo "tour.sh: $name ended with status $status" >&2
        failed=1
    fi
    for p in "$@"; do
        [ -f "$shots/$name/$p" ] || { echo "tour.sh: $name is missing $p" >&2; failed=1; }
    done
    # A run on the road into the world selected a castle and opened the move and fight dialogs on the way.
    if [[ " $* " == *" 12_fight.png "* ]]; then
        said "$name" 1 'auto: selected the castle at [0-9]+,[0-9]+: id [1-9][0-9]*$'
        said "$name" 1 '^auto: move dialog: Move\?$'
        said "$name" 1 '^auto: fight dialog: The fight$'
        said "$name" 1 '^auto: done: '
    fi
    echo "tour.sh: $name took $((SECONDS - start)) s"
}
# said NAME COUNT PATTERN: run NAME printed COUNT lines matching PATTERN.
said() {
    local n
    n=$(grep -cE "$3" "$shots/$1.log" || true)
    [ "$n" -eq "$2" ] || { echo "tour.sh: $1 printed $n lines like \"$3\", not $2" >&2; failed=1; }
}
# size PICTURE WIDTH HEIGHT: the PNG's own width and height.
size() {
    local got
    got=$(od -An -tu1 -j16 -N8 "$1" 2>/dev/null | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$got" = "$2x$3" ] || { echo "tour.sh: $1 is ${got:-unreadable}, not $2x$3" >&2; failed=1; }
}

road=(01_login.png 02_home.png 02_worlds.png 04_map.png 05_selected.png 06_zoomed_out.png 07_far.png
      08_castle_queue.png 09_workplace.png 10_construction.png 11_move.png 12_fight.png)
# A new player sees the world's welcome message on entering (03b_welcome.png).
QV_REGISTER=1 QV_RACE=2 run register 01b_register.png 03_race.png 03b_welcome.png "${road[@]}"
said register 1 '^auto: joining as race 2$'
size "$shots/register/01_login.png" 1280 720
run signin "${road[@]}" m1_inbox.png m2_message.png m3_compose.png r1_players.png r2_directory.png r3_empire.png \
    r4_player.png
# Each one-time code needs its own 30-second step, so this run takes a minute.
QV_ACCOUNT_TOUR=1 run account 03_account.png 04_2fa_start.png 05_2fa_qr.png 06_recovery_codes.png \
    07_account_2fa_on.png 08_change_password.png 09_password_changed.png 10_account_after_password.png \
    11_change_email.png 12_email_requested.png "${road[@]}"
# two_factor_run NAME LINE PICTURES...: a run as the account the servers print
# as "LINE: NAME, password "PASSWORD", authenticator key KEY".
two_factor_run() {
    local name=$1 line=$2 who user password key
    shift 2
    who=$(sed -n "s/^$line: //p" "$log")
    user=${who%%,*}
    password=$(printf '%s' "$who" | sed -n 's/.*password "\(.*\)", authenticator key .*/\1/p')
    key=${who##* }
    if [ -z "$user" ] || [ -z "$password" ] || [ -z "$key" ]; then
        echo "tour.sh: the local servers named no $line" >&2
        failed=1
        return
    fi
    QV_LOGIN=$user QV_PASSWORD=$password QV_EMAIL="" QV_AUTH_KEY=$key run "$name" "$@"
}
# The moderator, also the world's admin: it writes the welcome message with a picture.
two_factor_run staff "staff account" "${road[@]}" 13_reports.png 14_welcome_editor.png 15_welcome_preview.png
# The console's tabs: c01_users.png ... c07_feedback.png (src/desk/tour/console.cpp).
two_factor_run console "super admin account" 01_login.png 02_home.png c01_users.png c01_users_filtered.png \
    c01_users_profile.png c01_users_confirm.png c01_users_notes.png c01_users_log.png c02_worlds.png \
    c02b_world_detail.png c02c_world_rules.png c02d_world_access.png \
    c02e_world_hunger.png c02f_world_zones.png c02g_world_inactive.png c02h_world_staff.png \
    c02i_world_logs.png c02j_world_planned.png c02k_world_plan.png \
    c03_new_world.png c03b_new_world_settings.png \
    c03c_new_world_access.png c03d_new_world_created.png c04_review.png c04b_review_entry.png \
    c04c_review_activity.png c05_security.png c06_servers.png c06b_servers_events.png \
    c06c_server_instance.png c06d_server_charts.png c07_feedback.png \
    c07b_feedback_report.png
echo "tour.sh: pictures in $shots"
exit "$failed"
