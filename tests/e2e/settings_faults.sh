#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings file under faults across real starts on a throw-away X11 desktop (run inside
# harness.sh): a termination signal closes without asking and saves both sections; a NormPos
# with numbers missing or letters keeps the present outer edges for them, frame included.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:?}"
bin=${FERLAX_BIN_DIR:?}
title="Ярлыкарь 1.0"
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

key() { e2e_ini_key "$ini" TfmMain "$1"; } # the value of a key of section TfmMain
start() {
    # the signals as a terminal would deliver them, not ignored as for a background job
    (cd "$dir" && exec env --default-signal=INT,HUP,TERM "$bin/ferlax") &
    pid=$!
}
# Ends the running program with the signal; it must ask nothing and exit 0.
stop_with() {
    kill -s "$1" "$pid"
    e2e_wait "$E2E_TIMEOUT" sh -c "! kill -0 $pid" || {
        e2e_window "Подтверждение" >/dev/null && e2e_fail "SIG$1: the close asked a question"
        e2e_fail "SIG$1: the program did not end"
    }
    wait "$pid"
    local code=$?
    [ "$code" = 0 ] || e2e_fail "SIG$1: exit code $code"
}
has_size() { # has_size ID WIDTHxHEIGHT: of the window, frame included
    local e
    e=$(e2e_edges "$1") && [ "$(size_of "$e")" = "$2" ]
}
size_of() { # "left,top,right,bottom" -> "WIDTHxHEIGHT"
    local l t r b
    IFS=, read -r l t r b <<<"$1"
    echo "$((r - l))x$((b - t))"
}

e2e_home
trap 'rm -rf "$home"' EXIT
dir=$home/catalogue
ini=$dir/Ferlax.ini
e2e_demo_catalogue "$bin" "$dir"

# ---- each signal: no question although ConfirmExit is on, both sections written -------------
for sig in TERM HUP INT; do
    rm -f "$ini"
    printf '; mine\n[Options]\nSound=2\nConfirmExit=1\n' >"$ini"
    start
    wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "SIG$sig: the main window did not appear"
    # the first activation, which reads the settings, comes before the focus
    e2e_focus "$wid" || e2e_fail "SIG$sig: the main window did not take the focus"
    stop_with "$sig"
    head -n1 "$ini" | grep -qx '; mine' || e2e_fail "SIG$sig: the comment is gone: $(cat "$ini")"
    grep -q '^NormPos=' "$ini" || e2e_fail "SIG$sig: placement not saved: $(cat "$ini")"
    grep -qx 'ListState=0' "$ini" || e2e_fail "SIG$sig: Options not saved: $(cat "$ini")"
    grep -qx 'Sound=2' "$ini" || e2e_fail "SIG$sig: Options changed: $(cat "$ini")"
done
designed=$(key NormPos)

# ---- a file made read-only: the signal still ends the program at once, the file stays -------
chmod 444 "$ini"
before=$(md5sum <"$ini")
start 2>"$home/err"
wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "read-only file: the main window did not appear"
e2e_focus "$wid" || e2e_fail "read-only file: the main window did not take the focus"
stop_with TERM
[ "$(md5sum <"$ini")" = "$before" ] || e2e_fail "the read-only file was written"
grep -q "Ferlax.ini" "$home/err" || e2e_fail "the failed save was not told on stderr: $(cat "$home/err")"
chmod 644 "$ini"
dsize=$(size_of "$designed")

# ---- a malformed NormPos: the numbers missing are the present edges, measured with the frame --
IFS=, read -r dl dt dr db <<<"$designed"
while IFS='|' read -r stored want; do
    printf '[TfmMain]\nNormPos=%s\n\n[Options]\nConfirmExit=0\n' "$stored" >"$ini"
    start
    wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "NormPos=$stored: no window"
    # the numbers missing are taken once the window has its frame: ended only when the window
    # has the size they give
    e2e_wait "$E2E_TIMEOUT" has_size "$wid" "$want" ||
        e2e_fail "NormPos=$stored: the window is at $(e2e_edges "$wid"), expected the size $want"
    stop_with TERM
    got=$(key NormPos)
    [ "$(size_of "$got")" = "$want" ] ||
        e2e_fail "NormPos=$stored: size $(size_of "$got") ($got), expected $want (designed $designed)"
done <<EOF_CASES
left,top,right,bottom|$dsize
$dl|$dsize
$dl,$dt|$dsize
$dl,$dt,$((dr + 40))|$((dr + 40 - dl))x$((db - dt))
$dl,$dt,$((dr - 30)),x|$((dr - 30 - dl))x$((db - dt))
EOF_CASES
echo "PASS"
