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
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    e2e_wait 5 is_active "$1"
}
open_group_dialog() {
    activate "$wid"
    xdotool key ctrl+Insert
    e2e_wait_window 10 "Узел"
}
dialog_takes_esc() { # dialog id
    e2e_wait 5 is_active "$1" || activate "$1"
    xdotool key Escape
    e2e_wait_gone 10 "Узел" || e2e_fail "$2: the dialog did not take Esc"
}

e2e_home
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT
cat_dir=$home/catalogue
e2e_demo_catalogue "$bin" "$cat_dir"
printf '[Options]\nConfirmExit=0\n' >"$cat_dir/Ferlax.ini"
(cd "$cat_dir" && exec "$bin/ferlax") &
pid=$!
wid=$(e2e_wait_window 30 "$title") || e2e_fail "the main window did not appear"
e2e_wait 10 skips_taskbar "$wid" || e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the first show"
sleep 0.5

if [ "$mode" = tray ]; then
    icon=$(e2e_wait_tray_icon 10 "$pid" "$wid") || e2e_fail "no tray icon of the program"

    # ---- the main window minimized under a dialog: the tray icon's double click ----------------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    e2e_wait 10 skips_taskbar "$dialog" || e2e_fail "the dialog has a taskbar button beside the tray"
    xdotool windowminimize "$wid"
    e2e_wait 10 e2e_unmapped "$wid" || e2e_fail "minimizing under a dialog did not hide the window"
    e2e_wait 10 e2e_unmapped "$dialog" || e2e_fail "the dialog stayed on the desktop without its window"
    xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "the tray icon's double click under a dialog did nothing"
    e2e_wait 10 e2e_mapped "$dialog" || e2e_fail "the dialog did not come back with the window"
    e2e_wait 10 skips_taskbar "$wid" || { xprop -id $wid | grep -i state; xprop -id $dialog | grep -i -e state -e transient; e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the restore"; }
    e2e_wait 5 is_active "$dialog" || e2e_fail "the dialog is not in front after the restore"
    e2e_screenshot "$artefacts/e2e-dialog-restored.png"
    dialog_takes_esc "$dialog" "after the double click"

    # ---- the dialog itself minimized: the program goes into the tray, one click restores -------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    xdotool windowminimize "$dialog"
    e2e_wait 10 e2e_unmapped "$wid" || e2e_fail "minimizing the dialog left the window on the desktop"
    kill -0 $pid || e2e_fail "the program ended"
    xdotool mousemove --window "$icon" 4 4 click 1
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "the tray icon's click did not restore the window"
    e2e_wait 10 e2e_mapped "$dialog" || e2e_fail "the minimized dialog did not come back"
    dialog_takes_esc "$dialog" "after minimizing the dialog"

    # ---- the tray menu under a dialog: "Восстановить" ---------------------------------------------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    xdotool windowminimize "$wid"
    e2e_wait 10 e2e_unmapped "$dialog" || e2e_fail "the dialog stayed on the desktop"
    xdotool mousemove --window "$icon" 4 4 click 3
    sleep 0.5
    e2e_screenshot "$artefacts/e2e-tray-menu-under-dialog.png"
    xdotool key Down Return
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "the tray menu's first item under a dialog did nothing"
    e2e_wait 10 e2e_mapped "$dialog" || e2e_fail "the dialog did not come back from the tray menu"
    dialog_takes_esc "$dialog" "after the tray menu"

    # ---- a dialog opened from the tray while the window is hidden: no taskbar button -----------
    xdotool windowminimize "$wid"
    e2e_wait 10 e2e_unmapped "$wid" || e2e_fail "minimizing did not hide the window"
    xdotool mousemove --window "$icon" 4 4 click 3
    sleep 0.5
    xdotool key Down Down Down Return # "Ярлыки", "Восстановить", "О программе ..."
    about=$(e2e_wait_window 10 "О программе") || e2e_fail "the tray menu opened no About window"
    e2e_wait 10 skips_taskbar "$about" || e2e_fail "the About window from the tray has a taskbar button"
    e2e_unmapped "$wid" || e2e_fail "the About window brought the hidden main window along"
    activate "$about"
    xdotool key Escape
    e2e_wait_gone 10 "О программе" || e2e_fail "Esc did not close the About window"
    kill -0 $pid || e2e_fail "the program ended with the About window"
    xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "the tray icon did not restore the window"
else
    # ---- no tray: a minimized window has a taskbar button until it is shown again --------------
    xdotool windowminimize "$wid"
    e2e_wait 10 iconic "$wid" || e2e_fail "minimizing did not iconify the window"
    e2e_wait 10 in_taskbar "$wid" || e2e_fail "the minimized window has no taskbar button"
    e2e_screenshot "$artefacts/e2e-no-tray-minimized.png"
    activate "$wid" || e2e_fail "the minimized window could not be brought back"
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "the window did not come back"
    e2e_wait 10 skips_taskbar "$wid" || e2e_fail "no _NET_WM_STATE_SKIP_TASKBAR after the restore"

    # ---- a dialog minimized without a tray: the window goes onto the taskbar with it -----------
    dialog=$(open_group_dialog) || e2e_fail "Ctrl+Ins opened no group dialog"
    xdotool windowminimize "$dialog"
    e2e_wait 10 iconic "$wid" || e2e_fail "minimizing the dialog left the window on the desktop"
    e2e_wait 10 in_taskbar "$wid" || e2e_fail "nothing of the program is on the taskbar"
    activate "$wid"
    e2e_wait 10 e2e_mapped "$wid" || e2e_fail "the window did not come back"
    e2e_wait 10 e2e_mapped "$dialog" || e2e_fail "the dialog did not come back with the window"
    dialog_takes_esc "$dialog" "without a tray"
fi

activate "$wid"
xdotool key alt+F4
e2e_wait_exit 15 $pid || e2e_fail "the program did not end on Alt+F4"
echo "PASS"
