#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Dialogs over the main window and the tray: with a dialog open the tray icon and its menu
# bring the window back with the dialog over it, minimizing a dialog never strands the program,
# no window of the program has a taskbar button where a tray holds it, and without a tray a
# minimized window has one. Run inside harness.sh, with --tray for "tray", without for "notray".
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:-$(dirname "$0")/harness.sh}"
mode=${1:?tray or notray}
bin=${FERLAX_BIN_DIR:?}
artefacts=${E2E_ARTEFACTS:-.}
title="Ярлыкарь 1.0"
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

state_has() { # window state
    xprop -id "$1" _NET_WM_STATE | grep -q "$2"
}
skips_taskbar() { state_has "$1" _NET_WM_STATE_SKIP_TASKBAR; }
in_taskbar() { xprop -id "$1" _NET_WM_STATE >/dev/null 2>&1 && ! skips_taskbar "$1"; }
iconic() { xprop -id "$1" WM_STATE | grep -q "Iconic"; }
T=$E2E_TIMEOUT
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
open_group_dialog() {
    e2e_key "$wid" ctrl+Insert
    e2e_wait_dialog "Узел"
}
dialog_takes_esc() { # dialog id
    e2e_key "$1" Escape
    e2e_wait_gone $T "Узел" || e2e_fail "$2: the dialog did not take Esc"
}
# Opens the tray icon's menu and waits for it to be mapped and painted: the program takes the
# keyboard for a menu as it shows it, before the menu's first paint. A right click that comes
# while the program is still closing the menu it showed before opens nothing: the click is
# given again (the pointer brought to the icon anew) until the menu is there.
open_tray_menu() {
    local menu="" deadline=$((SECONDS + T))
    until [ -n "$menu" ]; do
        ((SECONDS >= deadline)) && e2e_fail "the tray icon's menu did not open"
        xdotool mousemove 300 300 mousemove --window "$icon" 4 4 click 3
        menu=$(e2e_wait_output 3 tray_menu)
    done
    e2e_wait $T painted "$menu" || e2e_fail "the tray icon's menu was not painted"
}
painted() { # more than two colours where the window is on the screen
    local g
    g=$(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{printf "%dx%d+%d+%d", w, h, x, y}')
    [ "$(import -window root -crop "$g" -format '%k' info: 2>/dev/null)" -gt 2 ]
}
# A popup menu of the program: a mapped window of it, override-redirect, other than its icon.
tray_menu() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        [ "$w" = "$icon" ] || [ "$w" = "$wid" ] && continue
        e2e_mapped "$w" && xwininfo -id "$w" | grep -q "Override Redirect State: yes" &&
            { echo "$w"; return 0; }
    done
    return 1
}

e2e_home
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT
cat_dir=$home/catalogue
e2e_demo_catalogue "$bin" "$cat_dir"
printf '[Options]\nConfirmExit=0\n' >"$cat_dir/Ferlax.ini"
(cd "$cat_dir" && exec "$bin/ferlax") &
pid=$!
wid=$(e2e_wait_window $T "$title") || e2e_fail "the main window did not appear"
e2e_wait $T skips_taskbar "$wid" || e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the first show"
e2e_focus "$wid" || e2e_fail "the main window did not take the focus"

if [ "$mode" = tray ]; then
    icon=$(e2e_wait_tray_icon $T "$pid" "$wid") || e2e_fail "no tray icon of the program"

    # ---- the main window minimized under a dialog: the tray icon's double click ----------------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    e2e_wait $T skips_taskbar "$dialog" || e2e_fail "the dialog has a taskbar button beside the tray"
    xdotool windowminimize "$wid"
    e2e_wait $T e2e_in_tray "$wid" || e2e_fail "minimizing under a dialog did not hide the window"
    e2e_wait $T e2e_unmapped "$dialog" || e2e_fail "the dialog stayed on the desktop without its window"
    xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
    e2e_wait $T e2e_mapped "$wid" || e2e_fail "the tray icon's double click under a dialog did nothing"
    e2e_wait $T e2e_mapped "$dialog" || e2e_fail "the dialog did not come back with the window"
    e2e_wait $T skips_taskbar "$wid" || { xprop -id $wid | grep -i state; xprop -id $dialog | grep -i -e state -e transient; e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the restore"; }
    e2e_wait $T is_active "$dialog" || e2e_fail "the dialog is not in front after the restore"
    e2e_screenshot "$artefacts/e2e-dialog-restored.png"
    dialog_takes_esc "$dialog" "after the double click"

    # ---- the dialog itself minimized: the program goes into the tray, one click restores -------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    xdotool windowminimize "$dialog"
    e2e_wait $T e2e_in_tray "$wid" || e2e_fail "minimizing the dialog left the window on the desktop"
    kill -0 $pid || e2e_fail "the program ended"
    xdotool mousemove --window "$icon" 4 4 click 1
    e2e_wait $T e2e_mapped "$wid" || e2e_fail "the tray icon's click did not restore the window"
    e2e_wait $T e2e_mapped "$dialog" || e2e_fail "the minimized dialog did not come back"
    dialog_takes_esc "$dialog" "after minimizing the dialog"

    # ---- the tray menu under a dialog: "Восстановить" ---------------------------------------------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    xdotool windowminimize "$wid"
    e2e_wait $T e2e_in_tray "$wid" || e2e_fail "minimizing under a dialog did not hide the window"
    e2e_wait $T e2e_unmapped "$dialog" || e2e_fail "the dialog stayed on the desktop"
    open_tray_menu
    e2e_screenshot "$artefacts/e2e-tray-menu-under-dialog.png"
    xdotool key Down Return
    e2e_wait $T e2e_mapped "$wid" || e2e_fail "the tray menu's first item under a dialog did nothing"
    e2e_wait $T e2e_mapped "$dialog" || e2e_fail "the dialog did not come back from the tray menu"
    dialog_takes_esc "$dialog" "after the tray menu"

    # ---- a dialog opened from the tray while the window is hidden: no taskbar button -----------
    xdotool windowminimize "$wid"
    e2e_wait $T e2e_in_tray "$wid" || e2e_fail "minimizing did not hide the window"
    open_tray_menu
    xdotool key Down Down Down Down Down Return # "Найти…", "Ярлыки", "Недавние", "Восстановить", "О программе ..."
    about=$(e2e_wait_dialog "О программе") || e2e_fail "the tray menu opened no About window"
    e2e_wait $T skips_taskbar "$about" || e2e_fail "the About window from the tray has a taskbar button"
    e2e_unmapped "$wid" || e2e_fail "the About window brought the hidden main window along"
    e2e_key "$about" Escape
    e2e_wait_gone $T "О программе" || e2e_fail "Esc did not close the About window"
    kill -0 $pid || e2e_fail "the program ended with the About window"
    xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
    e2e_wait $T e2e_mapped "$wid" || e2e_fail "the tray icon did not restore the window"
else
    # ---- no tray: a minimized window has a taskbar button until it is shown again --------------
    xdotool windowminimize "$wid"
    e2e_wait $T iconic "$wid" || e2e_fail "minimizing did not iconify the window"
    e2e_wait $T in_taskbar "$wid" || e2e_fail "the minimized window has no taskbar button"
    e2e_screenshot "$artefacts/e2e-no-tray-minimized.png"
    e2e_focus "$wid" || e2e_fail "the minimized window could not be brought back"
    e2e_wait $T e2e_mapped "$wid" || e2e_fail "the window did not come back"
    e2e_wait $T skips_taskbar "$wid" || e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the restore"

    # ---- a dialog minimized without a tray: the window goes onto the taskbar with it -----------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    xdotool windowminimize "$dialog"
    e2e_wait $T iconic "$wid" || e2e_fail "minimizing the dialog left the window on the desktop"
    e2e_wait $T in_taskbar "$wid" || e2e_fail "nothing of the program is on the taskbar"
    xdotool windowactivate "$wid"
    e2e_wait $T e2e_mapped "$wid" || e2e_fail "the window did not come back"
    e2e_wait $T e2e_mapped "$dialog" || e2e_fail "the dialog did not come back with the window"
    dialog_takes_esc "$dialog" "without a tray"
fi

e2e_key "$wid" alt+F4
e2e_wait_exit $T $pid || e2e_fail "the program did not end on Alt+F4"
echo "PASS"
