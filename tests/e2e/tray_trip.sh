#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A trip to the tray and back leaves the window where it was, to the pixel: in a first run
# without a stored placement and in a run that restored one. The window is minimized into the
# tray by the window manager, shown again by a click on the tray icon, and at last closed from
# the tray menu, which keeps the place it had on the desktop; run inside harness.sh --tray.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:?}"
bin=${FERLAX_BIN_DIR:?}
title="Ярлыкарь 1.0"
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

key() { e2e_ini_key "$ini" TfmMain "$1"; }
# The client area's place on the screen, "X,Y", and the outer edges the window manager gives it
# (its frame extents added), "LEFT,TOP,RIGHT,BOTTOM" as the settings file keeps them.
client_at() {
    xwininfo -id "$1" 2>/dev/null |
        awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{if (x != "") print x "," y}'
}
outer_edges() {
    local l r t b
    IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
    xwininfo -id "$1" | awk -v l="$l" -v r="$r" -v t="$t" -v b="$b" '
        /Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
        END{print x - l "," y - t "," x + w + r "," y + h + b}'
}
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }
is_at() { [ "$(client_at "$1")" = "$2" ]; }
# The tray menu: a shown window of the program wider than its tray icon, other than the main one.
tray_menu() {
    local w width
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$w" = "$wid" ] && continue
        width=$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/{print $2}')
        [ -n "$width" ] && [ "$width" -gt 64 ] && return 0
    done
    return 1
}
start() {
    (cd "$dir" && exec "$bin/ferlax") &
    pid=$!
    wid=$(e2e_wait_window 30 "$title") || e2e_fail "$1: the main window did not appear"
    e2e_wait 10 framed "$wid" || e2e_fail "$1: the window manager did not frame the window"
    icon=$(e2e_wait_tray_icon 10 "$pid" "$wid") || e2e_fail "$1: no tray icon of the program"
}
to_tray() {
    xdotool windowminimize "$wid"
    e2e_wait 10 e2e_unmapped "$wid" || e2e_fail "$1: minimizing did not hide the window"
}
# A trip into the tray and back with a click on the tray icon: the client area comes back to
# where it was.
round_trip() {
    local before
    before=$(client_at "$wid")
    to_tray "$1"
    xdotool mousemove --window "$icon" 4 4 click 1
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "$1: the tray icon's click did not show the window"
    e2e_wait 10 framed "$wid" || e2e_fail "$1: the window came back without its frame"
    e2e_wait 5 is_at "$wid" "$before" ||
        e2e_fail "$1: the window came back at $(client_at "$wid"), it was at $before"
}
# Into the tray, and "Закрыть" (the menu's last item) from there: the settings keep the outer
# edges the window had on the desktop.
close_from_tray() {
    local edges
    edges=$(outer_edges "$wid")
    to_tray "$1"
    xdotool mousemove --window "$icon" 4 4 click 3
    e2e_wait 10 tray_menu || e2e_fail "$1: no tray menu"
    xdotool key Up Return
    e2e_wait_exit 15 "$pid" || e2e_fail "$1: the program did not end from the tray menu"
    [ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "$1: exit code $E2E_EXIT_CODE"
    [ "$(key NormPos)" = "$edges" ] ||
        e2e_fail "$1: NormPos $(key NormPos) after closing from the tray, the window was at $edges"
    [ "$(key ShowCmd)" = 2 ] || e2e_fail "$1: ShowCmd $(key ShowCmd) after closing from the tray"
}

e2e_home
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT
dir=$home/catalogue
ini=$dir/Ferlax.ini
e2e_demo_catalogue "$bin" "$dir"
printf '[Options]\nConfirmExit=0\n' >"$ini"

# ---- a first run: no placement stored ---------------------------------------------------------
start "first run"
first=$(client_at "$wid")
round_trip "first run"
round_trip "first run, again"
close_from_tray "first run"

# ---- a run that restores the stored placement: the same place, also after the tray -----------
sed -i 's/^ShowCmd=.*/ShowCmd=1/' "$ini"
start "stored placement"
e2e_wait 5 is_at "$wid" "$first" ||
    e2e_fail "the stored placement put the window at $(client_at "$wid"), it was at $first"
round_trip "stored placement"
close_from_tray "stored placement"
echo "PASS"
