#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed desktop program: `cmake --install` into a throw-away prefix puts every file in
# place, the desktop entry and the metainfo pass the desktop's validators, the launcher makes a
# new user's working folder with an empty catalogue and starts the program there, a second start
# in the same folder hands over to the running program.
#
#   install.sh     (FERLAX_BUILD_DIR: the build tree)
set -u
build=${FERLAX_BUILD_DIR:?}
id=io.github.ferlax.Ferlax
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$(dirname "$0")/tree.sh"

wait_for() { # seconds command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.1
    done
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
check_tree "$prefix"

# A new user: no data folder at all. The launcher runs from anywhere and by a symlink.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data dir \$(touch pwned)"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ln -s "$prefix/bin/ferlax-launch" "$work/launch-link"
(cd / && exec "$work/launch-link") >"$work/first.log" 2>&1 &
pids+=($!)
first=$!
folder="$XDG_DATA_HOME/ferlax"
wait_for 20 test -f "$folder/DB/Docs.db" || fail "no catalogue made on first use"
"$prefix/bin/ferlax-db" check "$folder/DB" >/dev/null || fail "the new catalogue is not sound"
[ -e "$work/pwned" ] || [ -e pwned ] && fail "the data folder's name was run as a command"
# The program is up once it listens for later starts; it must not have ended with the
# opening error.
wait_for 20 sh -c "ls '$XDG_RUNTIME_DIR' | grep -q '^ferlax-.*\.lock\$'" ||
    fail "the program did not start: $(cat "$work/first.log")"
sleep 0.5
kill -0 "$first" 2>/dev/null || fail "the program ended at once: $(cat "$work/first.log")"

# A second start in the same folder hands over and ends; the first one goes on.
"$prefix/bin/ferlax-launch" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
wait_for 20 sh -c "! kill -0 $second 2>/dev/null" || fail "a second copy started"
wait "$second" || fail "the second start failed: $(cat "$work/second.log")"
kill -0 "$first" 2>/dev/null || fail "the running program ended on the second start"

# Existing tables are never recreated or replaced.
sum=$(md5sum "$folder/DB/Group.db" "$folder/DB/Docs.db")
kill "$first"
wait "$first" 2>/dev/null
[ "$sum" = "$(md5sum "$folder/DB/Group.db" "$folder/DB/Docs.db")" ] ||
    fail "the launcher changed an existing catalogue"

# After the first program ended (even killed), a new start is the primary again.
"$prefix/bin/ferlax-launch" >"$work/third.log" 2>&1 &
third=$!
pids+=($third)
sleep 1.5
kill -0 "$third" 2>/dev/null || fail "no new start after the program ended: $(cat "$work/third.log")"
kill -9 "$third"
wait "$third" 2>/dev/null
"$prefix/bin/ferlax-launch" >"$work/fourth.log" 2>&1 &
fourth=$!
pids+=($fourth)
sleep 1.5
kill -0 "$fourth" 2>/dev/null || fail "a killed program's lock blocks new starts: $(cat "$work/fourth.log")"
echo "installed tree, launcher and single start: ok"
