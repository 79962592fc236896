#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's start, its taskbar hint, minimizing to the tray, closing, and the start in a
# folder without a catalogue; run inside harness.sh --tray.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:-$(dirname "$0")/harness.sh}"
bin=${FERLAX_BIN_DIR:?}
artefacts=${E2E_ARTEFACTS:-.}
title="Ярлыкарь 1.0"
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

skips_taskbar() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR
}

e2e_home
trap 'rm -rf "$home"' EXIT

# ---- a demo catalogue: the window appears without a taskbar button --------------------------
cat_dir=$home/catalogue
e2e_demo_catalogue "$bin" "$cat_dir"
printf '[Options]\nConfirmExit=1\n' >"$cat_dir/Ferlax.ini"
(cd "$cat_dir" && exec "$bin/ferlax") &
pid=$!
wid=$(e2e_wait_window "$E2E_TIMEOUT" "$title") || e2e_fail "the main window did not appear"
e2e_wait "$E2E_TIMEOUT" skips_taskbar "$wid" || e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the first show"

# ---- the keyboard reaches the window without a click, also after a dialog closed ------------
# (a window off the taskbar gets no focus from openbox by itself: the program asks for it)
e2e_wait "$E2E_TIMEOUT" e2e_focused "$wid" || e2e_fail "the main window did not get the focus at the start"
e2e_screenshot "$artefacts/e2e-main-window.png"
xdotool key ctrl+Insert
dialog=$(e2e_wait_dialog "Узел") || e2e_fail "Ctrl+Ins without a click opened no group dialog"
e2e_key "$dialog" Escape
e2e_wait_gone "$E2E_TIMEOUT" "Узел" || e2e_fail "Esc did not close the group dialog"
e2e_wait "$E2E_TIMEOUT" e2e_focused "$wid" || e2e_fail "the main window did not take the focus back"
xdotool key ctrl+Insert
dialog=$(e2e_wait_dialog "Узел") || e2e_fail "after a dialog the keys did not reach the window"
e2e_key "$dialog" Escape
e2e_wait_gone "$E2E_TIMEOUT" "Узел" || e2e_fail "Esc did not close the group dialog"

# ---- minimize into the tray and restore from it ------------------------------------------------
xdotool windowminimize "$wid"
e2e_wait "$E2E_TIMEOUT" e2e_in_tray "$wid" || e2e_fail "minimizing did not hide the window"
kill -0 $pid || e2e_fail "the program ended on minimize"
icon=$(e2e_wait_tray_icon "$E2E_TIMEOUT" "$pid" "$wid") || e2e_fail "no tray icon of the program"
xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
e2e_wait "$E2E_TIMEOUT" e2e_mapped "$wid" || e2e_fail "the tray icon did not restore the window"
e2e_wait "$E2E_TIMEOUT" skips_taskbar "$wid" || e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the restore"

# ---- closing asks and ends on Enter -----------------------------------------------------------
# the window manager's close key reaches the window that has the focus
e2e_key "$wid" alt+F4
ask=$(e2e_wait_dialog "Подтверждение") || e2e_fail "closing did not ask"
e2e_key "$ask" Return
e2e_wait_exit "$E2E_TIMEOUT" $pid || e2e_fail "the program did not end after the answer"
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after a confirmed close"
grep -q '^\[Options\]' "$cat_dir/Ferlax.ini" || e2e_fail "section Options not written"

# ---- a folder without a catalogue: only the error box, nothing written ----------------------------
empty=$home/empty
mkdir -p "$empty"
(cd "$empty" && exec "$bin/ferlax") &
pid=$!
box=$(e2e_wait_dialog "Ошибка") || e2e_fail "no error box without a catalogue"
e2e_window "$title" >/dev/null && e2e_fail "the main window showed without a catalogue"
e2e_screenshot "$artefacts/e2e-no-catalogue.png"
e2e_key "$box" Return
e2e_wait_exit "$E2E_TIMEOUT" $pid || e2e_fail "the program did not end after the error box"
e2e_window "$title" >/dev/null && e2e_fail "the main window showed after the error box"
[ -z "$(ls -A "$empty")" ] || e2e_fail "files were written: $(ls -A "$empty")"
echo "PASS"
