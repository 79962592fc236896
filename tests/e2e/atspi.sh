#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader gets from the real program: the program runs with the accessibility
# bridge on a private session bus and its own accessibility bus, and atspi_check.py reads the
# names through AT-SPI; run inside harness.sh.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:-$(dirname "$0")/harness.sh}"
here=$(cd "$(dirname "$0")" && pwd)
bin=${FERLAX_BIN_DIR:?}
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "SKIP: no $launcher (package at-spi2-core)"; exit 77; }
# the system interpreter: the Debian package installs the module for it
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: no python3-pyatspi"; exit 77; }

if [ -z "$ATSPI_PRIVATE_BUS" ]; then
    # a session bus of this test's own, gone with it
    export ATSPI_PRIVATE_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

e2e_home
launcher_pid=""
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$launcher" --launch-immediately >"$home/launcher.log" 2>&1 &
launcher_pid=$!
bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
}
e2e_wait "$E2E_TIMEOUT" bus_up || e2e_fail "the accessibility bus did not start"

cat_dir=$home/catalogue
e2e_demo_catalogue "$bin" "$cat_dir"
(cd "$cat_dir" && QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$bin/ferlax") &
pid=$!
wid=$(e2e_wait_window "$E2E_TIMEOUT" "Ярлыкарь 1.0") || e2e_fail "the main window did not appear"
# the first activation, which fills the list, comes before the focus
e2e_focus "$wid" || e2e_fail "the main window did not take the focus"
"$py" "$here/atspi_check.py" main || exit 1
e2e_focus "$wid" || e2e_fail "the main window did not take the focus"
"$py" "$here/atspi_check.py" focus || exit 1

# the shortcut dialog, opened by its key
e2e_key "$wid" Insert
dialog=$(e2e_wait_dialog "Ярлык") || e2e_fail "Ins opened no shortcut dialog"
"$py" "$here/atspi_check.py" dialog || exit 1
e2e_key "$dialog" Escape
exit 0
