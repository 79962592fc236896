#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A throw-away X11 desktop for end-to-end tests: Xvfb on a free display, the openbox window
# manager and, on request, an XEmbed tray (trayer). Runs one test command in it and tears the
# desktop down afterwards, whatever the command's outcome.
#
#   harness.sh [--tray] [--size WxH] -- COMMAND [ARGS...]
#
# COMMAND runs with DISPLAY set to the new display and QT_QPA_PLATFORM=xcb; the harness exits
# with COMMAND's exit code (or 1 when the desktop could not be started). The helpers below are
# for the test scripts: source this file with E2E_HARNESS_LIB=1 to get them without starting
# anything.
#
#   e2e_wait TIMEOUT_SECONDS COMMAND...   poll COMMAND every 0.1 s until it succeeds
#   e2e_window NAME                       id of a visible window whose name is exactly NAME
#   e2e_wait_output TIMEOUT COMMAND...    poll COMMAND until it succeeds, print its output then
#   e2e_wait_window TIMEOUT NAME          wait for it and print its id
#   e2e_wait_gone TIMEOUT NAME            wait until no visible window has that name
#   e2e_mapped ID, e2e_unmapped ID        whether the window is viewable (mapped, and its
#                                         parents too), or not
#   e2e_in_tray ID                        whether the window is withdrawn (hidden by the program
#                                         itself, as into the tray), not only minimized by the
#                                         window manager
#   e2e_tray_icon PID [EXCEPT]            id of the process's tray icon: a mapped window of it,
#                                         8 to 64 pixels wide, other than the window EXCEPT
#   e2e_wait_tray_icon TIMEOUT PID [EXCEPT]
#                                         wait for it and print its id
#   e2e_wait_exit TIMEOUT PID             wait for a child process to end (not in a subshell:
#                                         its exit code is left in E2E_EXIT_CODE)
#   e2e_home                              a throw-away HOME with XDG folders of its own; its path
#                                         is left in $home, for the caller's trap to remove
#   e2e_demo_catalogue BIN DIR            the demo catalogue of BIN/ferlax-db, made in DIR
#   e2e_screenshot FILE                   the whole screen as a PNG
#   e2e_fail MESSAGE                      print the message and exit 1
#   e2e_focused ID                        whether the window is the window manager's active one
#                                         (_NET_ACTIVE_WINDOW) and holds the X input focus
#   e2e_focus ID                          activate the window and wait until e2e_focused holds
#   e2e_wait_dialog NAME                  wait for a window of that name, mapped and focused
#                                         (activated if it did not get the focus by itself);
#                                         print its id
#   e2e_key ID KEY...                     focus the window, then press the keys in it
#   e2e_edges ID                          the window's outer edges, frame included, as the
#                                         settings file stores them: "left,top,right,bottom"
#                                         (fails while the window has no frame)
#
# Every wait is for a state; its timeout only ends a test that failed. A loaded machine (a
# sanitizer build, parallel tests) may take many seconds for a step, so the scripts' bounds
# are generous: E2E_TIMEOUT seconds (60 unless set) for anything the program has to do.

E2E_TIMEOUT=${E2E_TIMEOUT:-60}

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

e2e_wait() {
    local timeout=$1
    shift
    local deadline=$((SECONDS + timeout))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
    return 0
}

e2e_window() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        echo "$id"
        return 0
    done
    return 1
}

# Polls COMMAND every 0.1 s until it succeeds and prints what it printed then.
e2e_wait_output() {
    local out=""
    local deadline=$((SECONDS + $1))
    shift
    while ! out=$("$@"); do
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
    echo "$out"
}

e2e_wait_window() {
    e2e_wait_output "$1" e2e_window "$2"
}

e2e_wait_gone() {
    local deadline=$((SECONDS + $1))
    while e2e_window "$2" >/dev/null; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
    return 0
}

e2e_mapped() {
    xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

e2e_unmapped() {
    ! e2e_mapped "$1"
}

e2e_in_tray() {
    e2e_unmapped "$1" && xprop -id "$1" WM_STATE 2>/dev/null | grep -q "not found"
}

e2e_tray_icon() {
    local w width
    for w in $(xdotool search --pid "$1" 2>/dev/null); do
        [ "$w" = "${2:-}" ] && continue
        width=$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/{print $2}')
        if [ -n "$width" ] && [ "$width" -le 64 ] && [ "$width" -ge 8 ] && e2e_mapped "$w"; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

e2e_wait_tray_icon() {
    e2e_wait_output "$1" e2e_tray_icon "$2" "${3:-}"
}

e2e_wait_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$2" 2>/dev/null; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
    wait "$2"
    E2E_EXIT_CODE=$?
    return 0
}

e2e_focused() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# The activation (which also brings back a minimized window) is asked for again every 2 s: a
# request the window manager got while the window was not yet managed is dropped.
e2e_focus() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) other
    until e2e_focused "$1"; do
        if ((SECONDS >= deadline)); then
            other=$(xdotool getactivewindow 2>/dev/null)
            echo "window $1 has no focus; the active window is ${other:-none}" \
                "(\"$(xdotool getwindowname "${other:-0}" 2>/dev/null)\")" >&2
            [ -n "$other" ] && xwininfo -id "$other" | grep -E "Map State|upper-left" >&2 &&
                xprop -id "$other" WM_STATE _NET_WM_STATE >&2
            xwininfo -id "$1" | grep -E "Map State" >&2
            xprop -id "$1" WM_STATE _NET_WM_STATE >&2
            return 1
        fi
        xdotool windowactivate "$1" 2>/dev/null
        e2e_wait 2 e2e_focused "$1" && return 0
    done
    return 0
}

# What the desktop shows, for a failure's report: each visible window's id and name, and the
# active one.
e2e_windows() {
    local id
    echo "active: $(xdotool getactivewindow 2>/dev/null) focus: $(xdotool getwindowfocus 2>/dev/null)"
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "window $id \"$(xdotool getwindowname "$id" 2>/dev/null)\""
    done
}

e2e_wait_dialog() {
    local id
    id=$(e2e_wait_window "$E2E_TIMEOUT" "$1") || return 1
    e2e_wait "$E2E_TIMEOUT" e2e_mapped "$id" || return 1
    e2e_focus "$id" || return 1
    echo "$id"
}

e2e_key() {
    local id=$1
    shift
    e2e_focus "$id" || e2e_fail "window $id did not take the focus for the keys $*"
    xdotool key "$@"
}

e2e_edges() {
    local x y w h l r t b
    read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4}
        /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
    IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -n "$b" ] && [ -n "$h" ] || return 1
    echo "$((x - l)),$((y - t)),$((x + w + r)),$((y + h + b))"
}

e2e_home() {
    home=$(mktemp -d)
    export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
}

e2e_demo_catalogue() {
    mkdir -p "$2" && "$1/ferlax-db" demo "$2" >/dev/null || e2e_fail "ferlax-db demo failed"
}

e2e_screenshot() {
    import -window root "$1"
}

# The value of a key in one section of an INI file; nothing when it is not there.
e2e_ini_key() { # e2e_ini_key FILE SECTION NAME
    sed -n "/^\[$2\]/,/^\[/p" "$1" | sed -n "s/^$3=//p" | head -n1
}

[ -n "$E2E_HARNESS_LIB" ] && return 0

tray=0
size=1024x768
while [ $# -gt 0 ]; do
    case "$1" in
    --tray) tray=1 ;;
    --size) size=$2; shift ;;
    --) shift; break ;;
    *) break ;;
    esac
    shift
done
[ $# -gt 0 ] || { echo "usage: $0 [--tray] [--size WxH] -- COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb openbox xdotool xprop import; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null
        # a service that does not end on its own within 5 s is killed: teardown never hangs
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the pipe. A key is held from its
# press to its release, which on a loaded machine may come seconds later: the server's key
# repeat starts only after 65 s, so that a held key never types twice.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -ardelay 65000 -arinterval 65000 \
    3>"$work/displayfd" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t "$E2E_TIMEOUT" number <"$work/displayfd" || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
e2e_wait "$E2E_TIMEOUT" xprop -root || { echo "display $DISPLAY does not answer" >&2; exit 1; }

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
e2e_wait "$E2E_TIMEOUT" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { cat "$work/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }
# The first synthesized key moves the server's keyboard to the XTEST device, which tells every
# client that the key map changed: openbox then drops its key bindings and takes them again, and
# a key of a binding sent meanwhile (Alt+F4) would reach the focused window instead. That first
# key is sent here, to the empty desktop. Openbox handles its requests in order: once it has
# answered a change of the number of desktops asked for after the key, it has taken the map.
has_desktops() { [ "$(xdotool get_num_desktops 2>/dev/null)" = "$1" ]; }
# openbox publishes its number of desktops while it starts, after the check window
counted() { [[ "$(xdotool get_num_desktops 2>/dev/null)" =~ ^[1-9][0-9]*$ ]]; }
e2e_wait "$E2E_TIMEOUT" counted || { echo "openbox published no number of desktops" >&2; exit 1; }
desktops=$(xdotool get_num_desktops)
xdotool key shift
xdotool set_num_desktops $((desktops + 1))
e2e_wait "$E2E_TIMEOUT" has_desktops $((desktops + 1)) &&
    xdotool set_num_desktops "$desktops" && e2e_wait "$E2E_TIMEOUT" has_desktops "$desktops" ||
    { echo "openbox did not answer after the first synthesized key:" \
        "$(xdotool get_num_desktops 2>&1) desktops, $desktops before" >&2; exit 1; }

if [ $tray = 1 ]; then
    command -v trayer >/dev/null || { echo "SKIP: trayer is not installed" >&2; exit 77; }
    trayer --edge bottom --align right --width 10 --height 24 --SetDockType true \
        >"$work/trayer.log" 2>&1 &
    pids+=($!)
    # trayer maps its panel once it owns the tray selection
    e2e_wait "$E2E_TIMEOUT" sh -c 'xdotool search --classname trayer' ||
        { cat "$work/trayer.log" >&2; echo "trayer did not start" >&2; exit 1; }
fi

# The command's output goes through a file, so that a program it started which outlives it (a
# desktop service started on demand, say) cannot keep the caller's output open after the end.
"$@" >"$work/command.log" 2>&1 </dev/null
status=$?
cat "$work/command.log"
exit $status
