#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings file across real starts: a first start without a file, a confirmed close that
# writes both sections, a second start that comes back where the window was left, and a start
# minimized to the tray; run inside harness.sh --tray.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:?}"
bin=${FERLAX_BIN_DIR:?}
title="Ярлыкарь 1.0"
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

key() { e2e_ini_key "$ini" TfmMain "$1"; } # the value of a key of section TfmMain
# Closes the window with Alt+F4 and answers the exit question with Enter.
close_confirmed() {
    e2e_key "$1" alt+F4
    local ask
    ask=$(e2e_wait_dialog "Подтверждение") || {
        e2e_windows >&2
        xprop -id "$1" WM_STATE _NET_WM_STATE WM_PROTOCOLS >&2
        e2e_fail "closing did not ask ($3)"
    }
    e2e_key "$ask" Return
    # waited for here, not in a subshell, which could not wait for this shell's child
    e2e_wait "$E2E_TIMEOUT" sh -c "! kill -0 $2" || e2e_fail "the program did not end after the answer"
    wait "$2"
    local code=$?
    [ "$code" = 0 ] || e2e_fail "exit code $code after a confirmed close"
}
at_edges() { [ "$(e2e_edges "$1")" = "$2" ]; }
start() {
    (cd "$dir" && exec "$bin/ferlax") &
    pid=$!
}

e2e_home
trap 'rm -rf "$home"' EXIT
dir=$home/catalogue
ini=$dir/Ferlax.ini
e2e_demo_catalogue "$bin" "$dir"

# ---- no settings file: the defaults ask before closing; both sections written -----------------
start
wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "the main window did not appear"
[ -e "$ini" ] && e2e_fail "the settings file exists before any close"
# the focus comes after the first activation, which places the window: moved only then
e2e_focus "$wid" || e2e_fail "the main window did not take the focus"
e2e_wait "$E2E_TIMEOUT" e2e_edges "$wid" || e2e_fail "the main window got no frame"
xdotool windowmove --sync "$wid" 60 50 2>/dev/null || xdotool windowmove "$wid" 60 50
moved() { e2e_edges "$wid" | grep -q '^60,50,'; }
e2e_wait "$E2E_TIMEOUT" moved || e2e_fail "the window did not move: it is at $(e2e_edges "$wid")"
close_confirmed "$wid" "$pid" "the first start"
[ -f "$ini" ] || e2e_fail "no settings file after the close"
head -n1 "$ini" | grep -qx '\[TfmMain\]' || e2e_fail "section TfmMain does not come first: $(cat "$ini")"
grep -qx '\[Options\]' "$ini" || e2e_fail "section Options not written: $(cat "$ini")"
order=$(sed -n '/^\[TfmMain\]/,/^$/p' "$ini" | sed -n 's/[=(].*//p' | tr '\n' ' ')
[ "$order" = "FormVersion Flags ShowCmd PixelsPerInch MinMaxPos MinMaxPos NormPos NormPos Visible " ] ||
    e2e_fail "placement keys out of order: $order"
options=$(sed -n '/^\[Options\]/,$p' "$ini" | tr '\n' ' ')
[ "$options" = "[Options] ShowResources=1 SoundUse=1 Sound=0 AutoExpandTree=0 ShowIcon=1 ConfirmExit=1 ListState=0 " ] ||
    e2e_fail "section Options: $options"
grep -q '^NormPos(1024x768)=' "$ini" || e2e_fail "no NormPos for the screen size: $(cat "$ini")"
first=$(key NormPos)
[ "$(key ShowCmd)" = 1 ] || e2e_fail "ShowCmd $(key ShowCmd) after a normal close"

# ---- the second start comes back to the same rectangle (no drift by the frame) ----------------
start
wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "the main window did not appear again"
# the stored rectangle is taken once the window has its frame: closed only when it is there
e2e_wait "$E2E_TIMEOUT" at_edges "$wid" "$first" ||
    e2e_fail "the second start is at $(e2e_edges "$wid"), not at the stored $first"
close_confirmed "$wid" "$pid" "the second start"
[ "$(key NormPos)" = "$first" ] || e2e_fail "NormPos moved from $first to $(key NormPos)"

# ---- ShowCmd 2: the next start ends its first activation in the tray ----------------------------
sed -i 's/^ShowCmd=.*/ShowCmd=2/' "$ini"
start
icon=$(e2e_wait_tray_icon "$E2E_TIMEOUT" "$pid") || e2e_fail "no tray icon of the program"
# the window may show for a moment before its first activation takes it into the tray
e2e_wait_gone "$E2E_TIMEOUT" "$title" || e2e_fail "the main window is on the desktop, not in the tray"
kill -0 $pid || e2e_fail "the program ended at a minimized start"
xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "the tray icon did not restore the window"
close_confirmed "$wid" "$pid" "the window restored from the tray"
[ "$(key ShowCmd)" = 1 ] || e2e_fail "ShowCmd $(key ShowCmd) after closing the restored window"
[ "$(key NormPos)" = "$first" ] || e2e_fail "NormPos moved from $first to $(key NormPos) via the tray"
echo "PASS"
