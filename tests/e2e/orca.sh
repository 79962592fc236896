#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program under the Orca screen reader: Orca runs with speech-dispatcher's dummy output on
# a private session bus and accessibility bus, and its debug log says what it would speak. A
# user who has only the keyboard adds a shortcut and a group, edits, moves and deletes, finds
# and undoes; the tables hold the rows, and the log shows each current item, each message of
# the status bar and each message box (its title, text and buttons) spoken. Run inside harness.sh.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:-$(dirname "$0")/harness.sh}"
bin=${FERLAX_BIN_DIR:?}
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "SKIP: no $launcher (package at-spi2-core)"; exit 77; }
command -v orca >/dev/null || { echo "SKIP: orca is not installed"; exit 77; }
command -v speech-dispatcher >/dev/null || { echo "SKIP: speech-dispatcher is not installed"; exit 77; }
[ -x /usr/lib/speech-dispatcher-modules/sd_dummy ] ||
    { echo "SKIP: no dummy output module of speech-dispatcher"; exit 77; }
command -v sqlite3 >/dev/null || { echo "SKIP: sqlite3 is not installed"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed"; exit 77; }

if [ -z "$ORCA_PRIVATE_BUS" ]; then
    # a session bus of this test's own, gone with it
    export ORCA_PRIVATE_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

e2e_home
launcher_pid=""
orca_pid=""
pid=""
log=$home/orca.log
cleanup() {
    local p
    for p in $pid $orca_pid $launcher_pid; do
        kill "$p" 2>/dev/null
        e2e_wait 10 sh -c "! kill -0 $p" || kill -KILL "$p" 2>/dev/null
    done
    [ -f "$home/speech/speechd.pid" ] && kill "$(cat "$home/speech/speechd.pid")" 2>/dev/null
    # what Orca spoke stays beside the test's other artefacts
    [ -n "$E2E_ARTEFACTS" ] && [ -f "$log" ] && grep -a 'SPEECH OUTPUT' "$log" >"$E2E_ARTEFACTS/orca-speech.log"
    [ -n "$failed" ] && [ -n "$E2E_ARTEFACTS" ] && [ -f "$log" ] && cp "$log" "$E2E_ARTEFACTS/orca-debug.log"
    if [ -n "$failed" ] && [ -f "$log" ]; then
        echo "--- what Orca spoke ---" >&2
        grep -a 'SPEECH OUTPUT' "$log" | tail -n 60 >&2
    fi
    rm -rf "$home"
}
failed=""
trap cleanup EXIT
fail() {
    failed=1
    e2e_fail "$@"
}
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# speech-dispatcher, started by Orca's client on its own socket, speaks through the dummy module
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_DATA_HOME/orca"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
EOF
# Orca's settings: its desktop layout (Insert is its modifier), speech on, no tutorial hints
cat >"$XDG_DATA_HOME/orca/user-settings.conf" <<'EOF'
{
    "general": {
        "enableSpeech": true,
        "speechServerFactory": "speechdispatcherfactory",
        "keyboardLayout": 1,
        "orcaModifierKeys": ["Insert", "KP_Insert"],
        "enableTutorialMessages": false,
        "activeProfile": ["Default", "default"],
        "startingProfile": ["Default", "default"],
        "profile": ["Default", "default"]
    },
    "profiles": {"default": {"profile": ["Default", "default"]}},
    "pronunciations": {},
    "keybindings": {}
}
EOF
# Orca writes its debug log through a buffer: each line goes out as it is written, so that the
# test can follow what is spoken
cat >"$XDG_DATA_HOME/orca/orca-customizations.py" <<'EOF'
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
EOF

"$launcher" --launch-immediately >"$home/launcher.log" 2>&1 &
launcher_pid=$!
bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
}
e2e_wait 20 bus_up || fail "the accessibility bus did not start"

# Orca runs once for each user: another one (a desktop's own) is waited for
no_other_orca() { ! pgrep -u "$(id -u)" -x orca; }
e2e_wait 120 no_other_orca ||
    { echo "SKIP: another Orca of this user is running, and Orca runs only once a user"; exit 77; }
orca --debug-file "$log" >"$home/orca.out" 2>&1 &
orca_pid=$!
started() { grep -aq 'ORCA: Starting registry' "$log"; }
if ! e2e_wait 60 started; then
    tail -n 20 "$home/orca.out" >&2
    kill -0 $orca_pid 2>/dev/null || { echo "SKIP: Orca cannot run here"; exit 77; }
    fail "Orca did not start"
fi

# --- helpers: what Orca spoke after a mark ---
spoken() { grep -a 'SPEECH OUTPUT:' "$log" | sed -n "$((${1:-0} + 1)),\$p"; }
mark() { grep -ac 'SPEECH OUTPUT:' "$log"; }
# waits until Orca spoke TEXT (fixed, the start of an utterance) after the mark
said() { spoken "$1" | grep -aqF "SPEECH OUTPUT: '$2"; }
wait_said() { # wait_said MARK TEXT WHAT
    e2e_wait 20 said "$1" "$2" || fail "$3: Orca did not speak '$2'"
}
# Opens the focused pane's menu by its key and walks it with Down until Orca speaks ITEM;
# Enter runs it.
menu_pick() { # menu_pick KEY ITEM
    local m
    m=$(mark)
    xdotool key "$1"
    for _ in $(seq 14); do
        m=$(mark)
        xdotool key Down
        e2e_wait 10 sh -c "[ \$(grep -ac 'SPEECH OUTPUT:' '$log') -gt $m ]" ||
            fail "menu: Orca spoke nothing after Down"
        if said "$m" "$2"; then
            xdotool key Return
            return 0
        fi
    done
    fail "menu: no item '$2'"
}
# Presses KEY until Orca speaks TEXT: after each press, Orca's focus moves, then it speaks.
focus_moves() { grep -ac 'ORCA: Changing locusOfFocus' "$log"; }
press_until() { # press_until KEY TEXT
    local m f
    for _ in $(seq 12); do
        m=$(mark)
        f=$(focus_moves)
        xdotool key "$1"
        e2e_wait 10 sh -c "[ \$(grep -ac 'ORCA: Changing locusOfFocus' '$log') -gt $f ]" ||
            fail "Orca's focus did not move after $1"
        e2e_wait 5 said "$m" "$2" && return 0
    done
    fail "no '$2' after $1"
}
# Walks a pane from its top with KEY until Orca speaks ITEM.
walk_to() { # walk_to KEY ITEM
    local m
    m=$(mark)
    xdotool key Home
    e2e_wait 5 said "$m" "$2" && return 0
    press_until "$1" "$2"
}
docs() { sqlite3 "$cat_dir/DB/Docs.db" "$1"; }
groups() { sqlite3 "$cat_dir/DB/Group.db" "$1"; }
is() { [ "$(eval "$1")" = "$2" ]; }
wait_rows() { # wait_rows COMMAND EXPECTED WHAT
    e2e_wait 20 is "$1" "$2" || fail "$3: the tables hold '$(eval "$1")', not '$2'"
}
# waits until Orca spoke a message box after the mark: "alert" and its title, its text, and its
# focused button (a box answered before Orca has caught up is never spoken)
box_said() { # box_said MARK TITLE TEXT BUTTON
    wait_said "$1" "alert $2" "the box '$2'"
    wait_said "$1" "$3" "the text of the box '$2'"
    wait_said "$1" "$4 push button" "the focused button of the box '$2'"
}
dialog() { # dialog TITLE: waits for it and for its focus
    local w
    w=$(e2e_wait_window 20 "$1") || fail "no window '$1'"
    e2e_wait 20 sh -c "[ \"\$(xdotool getactivewindow)\" = $w ]" || fail "'$1' has no focus"
}

# waits until the dialog TITLE is gone and the main window has the focus again
closed() {
    e2e_wait_gone 20 "$1" || fail "the dialog '$1' stayed"
    e2e_wait 20 sh -c "[ \"\$(xdotool getactivewindow)\" = $wid ]" ||
        fail "the main window has no focus after '$1'"
}

cat_dir=$home/catalogue
mkdir -p "$cat_dir"
"$bin/ferlax-db" demo "$cat_dir" --groups 3 --docs 4 >/dev/null || fail "ferlax-db demo failed"
target=$cat_dir/files/orca-note.txt
echo note >"$target"
m=$(mark)
(cd "$cat_dir" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$bin/ferlax") >"$home/ferlax.log" 2>&1 &
pid=$!
wid=$(e2e_wait_window 30 "Ярлыкарь 1.0") || fail "the main window did not appear"
xdotool windowactivate --sync "$wid" 2>/dev/null
e2e_wait 20 sh -c "[ \"\$(xdotool getactivewindow)\" = $wid ]" || fail "the window has no focus"

# the tree has the focus: Orca speaks its current item, not the pane alone
wait_said "$m" "Ярлыкарь 1.0 frame" "start"
wait_said "$m" "Все документы" "the tree's current item"

# a shortcut, added from the list's menu
m=$(mark)
xdotool key F6
wait_said "$m" "Ярлыки" "into the list"
menu_pick Menu "Добавить ярлык"
dialog "Ярлык"
xdotool type --delay 20 "Orcatest"
xdotool key Tab
xdotool type --delay 20 "typed notes"
xdotool key Tab
xdotool type --delay 20 "$target"
xdotool key Return
wait_rows "docs \"select Name, Notes, Path from Docs where Name like 'Orca%'\"" \
    "Orcatest|typed notes|$target" "a shortcut added by keys"
closed "Ярлык"

# the list speaks the new shortcut with its notes and path, once; the table view too
m=$(mark)
walk_to Right "Orcatest"
wait_said "$m" "typed notes; $target" "the shortcut's description"
m=$(mark)
xdotool key F6
wait_said "$m" "Все документы" "back into the tree"
m=$(mark)
xdotool key F6
wait_said "$m" "Orcatest" "back into the list: its current item"
m=$(mark)
xdotool key ctrl+4
wait_said "$m" "$target" "the table view's path cell"
n=$(spoken "$m" | grep -acF "typed notes")
[ "$n" = 1 ] || fail "the table view speaks the notes $n times"
m=$(mark)
xdotool key ctrl+1
wait_said "$m" "Ярлыки" "back to the large icons"

# edit: the name field takes the new name
menu_pick Menu "Редактировать"
dialog "Ярлык"
xdotool key ctrl+a
xdotool type --delay 20 "Orcaedit"
xdotool key Return
wait_rows "docs \"select Name from Docs where Path = '$target'\"" "Orcaedit" "an edit by keys"
closed "Ярлык"

# find: the count is announced
# (Orca follows the focus into the field, but may stay silent while keys are pressed)
focus_n=$(grep -ac 'ORCA: Changing locusOfFocus' "$log")
xdotool key ctrl+f
in_find() {
    grep -a 'ORCA: Changing locusOfFocus' "$log" | sed -n "$((focus_n + 1)),\$p" |
        grep -aqF 'to [text | Найти]'
}
e2e_wait 20 in_find || fail "Orca did not follow the focus into the find field"
m=$(mark)
xdotool type --delay 20 "Orcaedit"
wait_said "$m" "Найдено: 1" "the find's count"
xdotool key Escape

# a group, added from the tree's menu
press_until F6 "Дерево документов"
menu_pick Menu "Добавить узел"
dialog "Узел"
xdotool type --delay 20 "Orcagroup"
xdotool key Return
wait_rows "groups \"select count(*) from \\\"Group\\\" where Name = 'Orcagroup'\"" 1 \
    "a group added by keys"
closed "Узел"

# move the shortcut into the first group of the tree, then delete it
walk_to Down "Все документы"
xdotool key F6
walk_to Right "Orcaedit"
menu_pick Menu "Переместить"
dialog "Переместить"
xdotool key Down Return
wait_rows "docs \"select GroupID != 0 from Docs where Name = 'Orcaedit'\"" 1 "a move by keys"
closed "Переместить"
moved=$(docs "select GroupID from Docs where Name = 'Orcaedit'")
# the group it went to shows it
press_until F6 "Дерево документов"
walk_to Down "$(groups "select Name from \"Group\" where ID = $moved")"
xdotool key F6
walk_to Right "Orcaedit"
m=$(mark)
menu_pick Menu "Удалить"
# the question takes the focus; Orca speaks it, then its focused button; Tab reaches the other
# one, and Enter answers yes
e2e_wait 20 sh -c "w=\$(xdotool getactivewindow) && [ \"\$w\" != $wid ]" ||
    fail "the delete asked nothing"
box_said "$m" "Подтверждение" "Вы действительно хотите удалить выделенные ярлыки?" "Да"
m=$(mark)
xdotool key Tab
wait_said "$m" "Нет push button" "the question's other button"
m=$(mark)
xdotool key shift+Tab
wait_said "$m" "Да push button" "back to the question's yes"
xdotool key Return
wait_rows "docs \"select count(*) from Docs where Name = 'Orcaedit'\"" 0 "a delete by keys"

# undo brings it back and says so; redo, and a refusal, are spoken too
m=$(mark)
xdotool key ctrl+z
wait_rows "docs \"select count(*) from Docs where Name = 'Orcaedit'\"" 1 "an undo by keys"
wait_said "$m" "Отменено: " "the undo's text"
m=$(mark)
xdotool key ctrl+y
wait_rows "docs \"select count(*) from Docs where Name = 'Orcaedit'\"" 0 "a redo by keys"
wait_said "$m" "Повторено: " "the redo's text"
m=$(mark)
xdotool key ctrl+y
wait_said "$m" "Нечего повторять" "a refusal in the status bar"

# an error box is spoken the same way: the whole catalogue's node cannot be deleted
press_until F6 "Дерево документов"
walk_to Down "Все документы"
m=$(mark)
xdotool key ctrl+Delete
box_said "$m" "Ошибка" 'Нельзя удалять узел "Все документы".' "OK"
xdotool key Return
closed "Ошибка"

# and the group's delete question: yes deletes the group
walk_to Down "Orcagroup"
m=$(mark)
menu_pick Menu "Удалить узел"
box_said "$m" "Подтверждение" "Вы действительно хотите удалить узел из дерева ?" "Да"
xdotool key Return
wait_rows "groups \"select count(*) from \\\"Group\\\" where Name = 'Orcagroup'\"" 0 \
    "a group deleted by keys"
exit 0
