#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program unpacked from the package, run inside harness.sh --tray with a demo catalogue: the
# toolbar's speed buttons show their pictures and the tray icon sits in the tray. Both are SVG,
# drawn by the Qt SVG plugins: without them the buttons are blank and the tray stays empty.
#   (FERLAX_UNPACKED: the unpacked usr/bin, FERLAX_WORK: a scratch folder, ARTEFACTS: pictures)
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:?}"
bin=${FERLAX_UNPACKED:?}
work=${FERLAX_WORK:?}/desktop
artefacts=${ARTEFACTS:-.}
mkdir -p "$work/run" && chmod 700 "$work/run"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run

"$bin/ferlax-db" demo "$work/catalogue" --groups 8 --docs 20 >/dev/null || e2e_fail "ferlax-db demo"
(cd "$work/catalogue" && exec "$bin/ferlax") >"$work/ferlax.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wid=$(e2e_wait_window 30 "Ярлыкарь 1.0") || e2e_fail "no main window: $(cat "$work/ferlax.log")"

# pixels of a crop that are clearly coloured; the style's greys and the captions' text are not
coloured() { # PNG WxH+X+Y
    convert "$1" -crop "$2" +repage -depth 8 txt:- | awk -F'[(),]' 'NR > 1 {
        mx = $3; mn = $3
        for (i = 4; i <= 5; i++) { if ($i > mx) mx = $i; if ($i < mn) mn = $i }
        if (mx - mn > 60) n++
    } END { print n + 0 }'
}
# The tray icon: a small window of the program that the tray has taken in (an ancestor of it is
# trayer's window).
in_tray() { # window
    local w=$1 class
    while [ -n "$w" ] && [ "$((w))" != "$((root))" ]; do
        class=$(xprop -id "$w" WM_CLASS 2>/dev/null)
        [[ $class == *'"trayer"'* ]] && return 0
        w=$(xwininfo -children -id "$w" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    done
    return 1
}
tray_icon() {
    local w width
    for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do
        [ "$w" = "$wid" ] && continue
        width=$(xwininfo -id "$w" | sed -n 's/^ *Width: //p')
        [ -n "$width" ] && [ "$width" -le 64 ] && in_tray "$w" && { echo "$w"; return 0; }
    done
    return 1
}
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')

icon=""
e2e_wait 20 tray_icon && icon=$(tray_icon)
sleep 0.5 # the first paint settles
shot="$artefacts/package-desktop.png"
e2e_screenshot "$shot"
[ -n "$icon" ] || e2e_fail "no tray icon of the program in the tray: $(cat "$work/ferlax.log")"

# The first two speed buttons of the tree pane: below the menu bar and the pane's caption, at the
# left edge of the window.
eval "$(xdotool getwindowgeometry --shell "$wid")"
x=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left X: *//p')
y=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left Y: *//p')
n=$(coloured "$shot" "64x32+$x+$((y + 36))")
[ "$n" -ge 40 ] || e2e_fail "the speed buttons are blank ($n coloured pixels): see $shot"

eval "$(xdotool getwindowgeometry --shell "$icon")"
n=$(coloured "$shot" "${WIDTH}x${HEIGHT}+$X+$Y")
[ "$n" -ge 10 ] || e2e_fail "the tray icon is blank ($n coloured pixels): see $shot"
echo "pictures and tray icon of the unpacked program: ok"
