#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop knows the program by its desktop entry: on X11 the main window's class and its
# desktop-file hints, on Wayland (a headless weston) its app_id. Runs inside harness.sh.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:-$(dirname "$0")/harness.sh}"
bin=${FERLAX_BIN_DIR:?}
title="Ярлыкарь 1.0"
entry=io.github.ferlax.Ferlax
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

e2e_home
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$home"' EXIT
cat_dir=$home/catalogue
"$bin/ferlax-db" create "$cat_dir/DB" >/dev/null || e2e_fail "ferlax-db create failed"

# ---- X11 -----------------------------------------------------------------------------------
(cd "$cat_dir" && exec "$bin/ferlax") &
pid=$!
pids+=("$pid")
wid=$(e2e_wait_window 60 "$title") || e2e_fail "the main window did not appear"
class=$(xprop -id "$wid" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "ferlax", "Ferlax"' ] || e2e_fail "WM_CLASS is $class"
for hint in _KDE_NET_WM_DESKTOP_FILE _GTK_APPLICATION_ID; do
    value=$(xprop -id "$wid" "$hint")
    [ "$value" = "$hint(UTF8_STRING) = \"$entry\"" ] || e2e_fail "$hint is $value"
done
# the launcher's desktop entry names the same class
grep -qx "StartupWMClass=ferlax" "$FERLAX_SOURCE_DIR/install/$entry.desktop" ||
    e2e_fail "the desktop entry's StartupWMClass is not the window's class"
kill "$pid"
e2e_wait_exit 60 "$pid" || e2e_fail "the program did not end on SIGTERM"

# ---- Wayland: the app_id the program asks for ------------------------------------------------
if ! command -v weston >/dev/null || [ ! -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]; then
    echo "SKIP: weston or Qt's Wayland platform is not installed" >&2
    exit 77
fi
export XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wayland-ferlax --idle-time=0 \
    >"$home/weston.log" 2>&1 &
pids+=("$!")
e2e_wait 60 test -S "$XDG_RUNTIME_DIR/wayland-ferlax" || e2e_fail "weston did not start"
(cd "$cat_dir" && WAYLAND_DISPLAY=wayland-ferlax QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    exec "$bin/ferlax" 2>"$home/wayland.log") &
pid=$!
pids+=("$pid")
e2e_wait 60 grep -q 'xdg_toplevel@[0-9]*\.set_app_id(' "$home/wayland.log" ||
    e2e_fail "the window asked for no app_id"
app_id=$(grep -o 'set_app_id("[^"]*")' "$home/wayland.log" | head -n1)
[ "$app_id" = "set_app_id(\"$entry\")" ] || e2e_fail "the Wayland app_id is $app_id"
kill "$pid"
e2e_wait_exit 60 "$pid" || e2e_fail "the program did not end on SIGTERM"
echo "identity: X11 class and hints, Wayland app_id $entry"
