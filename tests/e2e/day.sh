#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole day of one user with the installed program, run inside harness.sh --tray: the program
# is installed into a throw-away prefix and started through its desktop entry in a throw-away
# HOME; the catalogue is built from an empty one with the keyboard and the toolbar, files are
# dropped from a second X client, every view style is shown, a document is opened through its
# desktop handler, a group and two shortcuts are moved, the window goes to the tray and back,
# an option is changed, the program is closed with its question and started again, and it must
# come back as it was left. A screenshot of each step is kept as day-*.png.
#
# Widgets are reached by keyboard and by positions inside the main window's client area (tree
# pane 261 wide on the left, its button strip and the list's button strip at the top).
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:?}"
[ -n "${E2E_TRACE:-}" ] && set -x # every step on stderr, to read a failure
build=${FERLAX_BUILD_DIR:?}
dragsource=${E2E_DRAGSOURCE:?}
artefacts=${E2E_ARTEFACTS:-.}
title="Ярлыкарь 1.0"
for tool in sqlite3 gio update-mime-database convert compare; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
[ -x "$dragsource" ] || e2e_fail "no drag source helper $dragsource"

work=$(mktemp -d)
helper_pids=()
cleanup() {
    local p
    for p in "${helper_pids[@]}"; do kill "$p" 2>/dev/null; done
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
rm -f "$artefacts"/day-*.png

# Cyrillic text is typed through a second keyboard group, so that xdotool finds every letter in
# the keymap instead of remapping a spare key for each one (which loses letters).
command -v setxkbmap >/dev/null && setxkbmap -layout us,ru

# ---- the installed tree and a throw-away desktop environment -----------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; e2e_fail "cmake --install"; }
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_DIRS=$prefix/share:/usr/share
export XDG_RUNTIME_DIR=$work/run
export PATH=$prefix/bin:$PATH
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
entry=$prefix/share/applications/io.github.ferlax.Ferlax.desktop
folder=$XDG_DATA_HOME/ferlax
db=$folder/DB
ini=$folder/Ferlax.ini

# A document type of its own with a handler that records what it was asked to open.
opened=$work/opened.txt
cat >"$work/handler.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$opened"
EOF
chmod +x "$work/handler.sh"
mkdir -p "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/mime/packages/x-dayplan.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-dayplan">
    <comment>Day plan</comment>
    <glob pattern="*.dayplan"/>
  </mime-type>
</mime-info>
EOF
update-mime-database "$XDG_DATA_HOME/mime" >/dev/null 2>&1 || e2e_fail "update-mime-database"
cat >"$XDG_DATA_HOME/applications/dayplan-handler.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Day plan handler
Exec=$work/handler.sh %f
MimeType=application/x-dayplan;
NoDisplay=true
EOF
printf '[Default Applications]\napplication/x-dayplan=dayplan-handler.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"

# The user's documents.
docs=$HOME/Документы
mkdir -p "$docs/Квитанции" "$docs/scans"
for f in report.txt budget.csv "contract 2024.txt" recipes.odt old-plan.pdf notes.md letter.odt \
    "scans/скан 3.txt"; do
    echo "$f" >"$docs/$f"
done
echo "plan" >"$docs/advance.dayplan"
convert -size 40x30 xc:orange "$docs/photo.png"
convert -size 40x30 xc:teal "$docs/scans/scan1.jpg"
convert -size 40x30 xc:navy "$docs/scans/scan2.jpg"

# ---- helpers -----------------------------------------------------------------------------------
sql() { # sql TABLE QUERY
    sqlite3 "$db/$1.db" "$2"
}
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
gone() {
    ! kill -0 "$1" 2>/dev/null
}
T=$E2E_TIMEOUT
shot() {
    e2e_screenshot "$artefacts/day-$1.png"
}
# [crop=tree_crop] shot_changed NAME BEFORE AFTER: waits until the list pane (or the tree) differs from the crop BEFORE (none:
# any) and has settled (two pictures in a row alike), keeps the screenshot as NAME and the crop
# as AFTER; fails when the list never changes.
shot_changed() {
    local deadline=$((SECONDS + T)) last="$work/settle.png"
    rm -f "$last"
    while ((SECONDS < deadline)); do
        e2e_screenshot "$artefacts/day-$1.png"
        ${crop:-list_crop} "$artefacts/day-$1.png" "$3"
        if [ -z "$2" ] || differs "$2" "$3"; then
            [ -f "$last" ] && ! differs "$last" "$3" && return 0
            cp "$3" "$last"
        fi
        sleep 0.2
    done
    return 1
}
origin() { # the client area's screen position: "X Y"
    xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
geometry() { # "X Y W H" of the client area
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
click() { # click X Y [REPEAT]: at a point of the main window's client area
    local o
    read -r -a o < <(origin)
    xdotool mousemove --sync $((o[0] + $1)) $((o[1] + $2)) click --repeat "${3:-1}" --delay 120 1
}
# openbox gives the focus neither to a new window that skips the taskbar nor back to it when a
# dialog over it closes, so the main window is activated before each key or click.
focus_main() {
    e2e_focus "$wid" || e2e_fail "the main window does not take the focus"
}
dialog() { # dialog CAPTION: waits for the modal dialog and its focus, prints its id
    local d
    d=$(e2e_wait_window $T "$1") || e2e_fail "no dialog \"$1\""
    e2e_focus "$d" || e2e_fail "dialog \"$1\" has no focus"
    echo "$d"
}
typein() {
    xdotool type --delay 30 -- "$1"
}
start() {
    gio launch "$entry" >"$work/launch.log" 2>&1 || e2e_fail "gio launch: $(cat "$work/launch.log")"
    wid=$(e2e_wait_window $T "$title") || e2e_fail "the main window did not appear"
    pid=$(xdotool getwindowpid "$wid") || e2e_fail "the main window has no process id"
    # the first activation, which restores the placement, comes before the focus
    focus_main
}
close_confirmed() {
    local ask
    focus_main
    xdotool key alt+F4
    ask=$(dialog "Подтверждение") || e2e_fail "closing did not ask"
    shot "$1"
    e2e_key "$ask" Return
    e2e_wait $T gone "$pid" || e2e_fail "the program did not end after the answer"
    pid=""
    # the program's output goes where gio launch's went; a sanitizer build reports there
    ! grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/launch.log" ||
        e2e_fail "the program reported: $(cat "$work/launch.log")"
}
group_id() {
    sql Group "SELECT ID FROM \"Group\" WHERE Name = '$1'"
}
has_group() { # has_group NAME PARENT
    [ "$(sql Group "SELECT Parent FROM \"Group\" WHERE Name = '$1'")" = "$2" ]
}
doc_count() { # doc_count GROUPID
    sql Docs "SELECT COUNT(*) FROM Docs WHERE GroupID = $1"
}
has_doc() { # has_doc NAME PATH GROUPID
    [ "$(sql Docs "SELECT GroupID FROM Docs WHERE Name = '$1' AND Path = '$2'")" = "$3" ]
}
add_group() { # add_group ctrl+Insert|button NAME PARENT
    focus_main
    if [ "$1" = button ]; then click 74 51; else xdotool key "$1"; fi
    dialog "Узел" >/dev/null
    typein "$2"
    xdotool key Return
    e2e_wait_gone $T "Узел" || e2e_fail "the group dialog stayed open for \"$2\""
    e2e_wait $T has_group "$2" "$3" ||
        e2e_fail "group \"$2\" not stored under $3: $(sql Group 'SELECT * FROM "Group"')"
}
add_doc() { # add_doc Insert|button NAME PATH GROUPID: name, Tab past the notes, the path, Enter
    focus_main
    if [ "$1" = button ]; then click 280 51; else xdotool key "$1"; fi
    dialog "Ярлык" >/dev/null
    typein "$2"
    xdotool key Tab Tab
    typein "$3"
    xdotool key Return
    e2e_wait_gone $T "Ярлык" || e2e_fail "the shortcut dialog stayed open for \"$2\""
    e2e_wait $T has_doc "$2" "$3" "$4" ||
        e2e_fail "shortcut \"$2\" not stored in group $4: $(sql Docs 'SELECT * FROM Docs')"
}
select_group() { # select_group ROW: the tree's root, then ROW nodes down with the keyboard
    focus_main
    crop=tree_crop shot_changed select "" "$work/before-select.png" || e2e_fail "the tree does not settle"
    click 100 97 # below "Недавние", the root
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Down; done
    # the tree shows the selection on another node than before
    crop=tree_crop shot_changed select "$work/before-select.png" "$work/selected.png" ||
        e2e_fail "selecting row $1 of the tree changed nothing"
}
list_crop() { # list_crop SHOT OUT: the list pane of a screenshot
    local g
    read -r -a g < <(geometry "$wid")
    convert "$1" -crop 420x320+$((g[0] + 270))+$((g[1] + 72)) +repage "$2"
}
tree_crop() { # tree_crop SHOT OUT: the tree pane of a screenshot
    local g
    read -r -a g < <(geometry "$wid")
    convert "$1" -crop 250x300+$((g[0] + 4))+$((g[1] + 66)) +repage "$2"
}
differs() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]
}

# ---- first start on an empty catalogue ---------------------------------------------------------
start
[ -f "$db/Group.db" ] && [ -f "$db/Docs.db" ] || e2e_fail "the launcher made no catalogue"
[ "$(sql Docs 'SELECT COUNT(*) FROM Docs')$(sql Group 'SELECT COUNT(*) FROM "Group"')" = 00 ] ||
    e2e_fail "the first catalogue is not empty"
[ -n "$(xdotool search --classname trayer)" ] || e2e_fail "no tray"
shot 01-first-start

# ---- three groups and ten shortcuts with the keyboard and the toolbar --------------------------
add_group ctrl+Insert "Работа" 0 # the root is selected: a top-level group, then selected
work_id=$(group_id "Работа")
add_doc Insert "Отчёт за май" "$docs/report.txt" "$work_id"
add_doc Insert "Смета" "$docs/budget.csv" "$work_id"
add_doc button "Договор поставки" "$docs/contract 2024.txt" "$work_id"
add_doc Insert "Фото" "$docs/photo.png" "$work_id"
shot 02-work-group

select_group 0
add_group button "Дом" 0
home_id=$(group_id "Дом")
add_doc button "Аванс" "$docs/advance.dayplan" "$home_id"
add_doc Insert "Квитанции" "$docs/Квитанции" "$home_id"
add_doc button "Рецепты" "$docs/recipes.odt" "$home_id"

add_group ctrl+Insert "Архив" "$home_id" # under the selected group
archive_id=$(group_id "Архив")
add_doc Insert "Старый план" "$docs/old-plan.pdf" "$archive_id"
add_doc Insert "Заметки" "$docs/notes.md" "$archive_id"
add_doc button "Письмо" "$docs/letter.odt" "$archive_id"
[ "$(sql Docs 'SELECT COUNT(*) FROM Docs')" = 10 ] || e2e_fail "not ten shortcuts"
shot 03-archive-group

# ---- files dropped from another program --------------------------------------------------------
"$dragsource" "day-dragsource" "$docs/scans/scan1.jpg" "$docs/scans/scan2.jpg" \
    "$docs/scans/скан 3.txt" >"$work/drag.log" 2>&1 &
helper_pids+=($!)
src=$(e2e_wait_window $T "day-dragsource") || e2e_fail "the drag source did not appear"
xdotool windowmove --sync "$src" 20 20 2>/dev/null || xdotool windowmove "$src" 20 20
e2e_wait $T sh -c "xwininfo -id $src | grep -q 'Absolute upper-left X: *2[0-9]\$'" ||
    e2e_fail "the drag source did not move"
read -r -a s < <(geometry "$src")
read -r -a o < <(origin)
xdotool mousemove --sync $((s[0] + 40)) $((s[1] + 40)) mousedown 1
tx=$((o[0] + 480)) ty=$((o[1] + 230))
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((s[0] + 40 + (tx - s[0] - 40) * step / 10)) \
        $((s[1] + 40 + (ty - s[1] - 40) * step / 10))
done
xdotool mousemove $((tx + 3)) $((ty + 3))
# released only once the main window has told the source that it takes the drop
accepts() { [ "$(grep -E '^(accepts|ignores)$' "$work/drag.log" | tail -n1)" = accepts ]; }
e2e_wait $T accepts || e2e_fail "the main window did not accept the drag: $(cat "$work/drag.log")"
xdotool mouseup 1
e2e_wait $T grep -Eqx 'dropped|refused' "$work/drag.log" || e2e_fail "the drag did not end"
grep -qx dropped "$work/drag.log" || e2e_fail "the main window refused the drop: $(cat "$work/drag.log")"
e2e_wait $T has_doc "скан 3.txt" "$docs/scans/скан 3.txt" "$archive_id" ||
    e2e_fail "dropped files not stored: $(sql Docs 'SELECT * FROM Docs')"
has_doc "scan1.jpg" "$docs/scans/scan1.jpg" "$archive_id" || e2e_fail "scan1.jpg not stored"
has_doc "scan2.jpg" "$docs/scans/scan2.jpg" "$archive_id" || e2e_fail "scan2.jpg not stored"
dropped=$(sql Docs "SELECT Name FROM Docs WHERE ID > 10 ORDER BY ID" | tr '\n' '|')
[ "$dropped" = "scan1.jpg|scan2.jpg|скан 3.txt|" ] || e2e_fail "drop order or count: $dropped"
kill "${helper_pids[0]}" 2>/dev/null
shot 04-dropped

# ---- a group moved through the move dialog: Архив to the top level -----------------------------
focus_main
click 149 51
dialog "Переместить" >/dev/null
shot 05-move-group-dialog
xdotool key Home Return
e2e_wait_gone $T "Переместить" || e2e_fail "the move dialog stayed open"
e2e_wait $T has_group "Архив" 0 || e2e_fail "Архив not moved to the top level"
[ "$(doc_count "$archive_id")" = 6 ] || e2e_fail "the moved group lost its shortcuts"

# ---- the four view styles, on the group Работа ------------------------------------------------
select_group 1 # root, Работа, Дом, Архив
styles=(large small list table)
for i in 0 1 2 3; do
    focus_main
    click $((389 + 25 * i)) 51
    if ((i == 0)); then # the style the window starts in
        shot_changed "06-view-${styles[i]}" "" "$work/view$i.png" || e2e_fail "the list does not settle"
    else
        shot_changed "06-view-${styles[i]}" "$work/view$((i - 1)).png" "$work/view$i.png" ||
            e2e_fail "view style ${styles[i]} looks like ${styles[i - 1]}"
    fi
done
for i in 1 2 3; do
    differs "$work/view$((i - 1)).png" "$work/view$i.png" ||
        e2e_fail "view style ${styles[i]} looks like ${styles[i - 1]}"
done

# ---- two shortcuts moved through the move dialog: from Работа to Дом --------------------------
click 330 100 # the first row of the table view
xdotool key shift+Down
focus_main
click 355 51
dialog "Переместить" >/dev/null
xdotool key Down Return # the dialog starts on Работа; Дом is the next node
e2e_wait_gone $T "Переместить" || e2e_fail "the shortcut move dialog stayed open"
e2e_wait $T sh -c "[ \"\$(sqlite3 '$db/Docs.db' 'SELECT COUNT(*) FROM Docs WHERE GroupID = $home_id')\" = 5 ]" ||
    e2e_fail "two shortcuts not moved to Дом: $(sql Docs 'SELECT ID, GroupID, Name FROM Docs')"
[ "$(doc_count "$work_id")" = 2 ] || e2e_fail "Работа does not keep two shortcuts"
shot 07-moved-shortcuts

# ---- a document opened by its desktop handler: Аванс sorts first in Дом ------------------------
focus_main
click 330 100 2
e2e_wait $T test -s "$opened" || e2e_fail "the handler did not run"
[ "$(cat "$opened")" = "$docs/advance.dayplan" ] || e2e_fail "the handler got: $(cat "$opened")"
e2e_window "Ошибка" >/dev/null && e2e_fail "an error box came with the opened document"
shot 08-opened

# ---- to the tray and back ----------------------------------------------------------------------
xdotool windowminimize "$wid"
e2e_wait $T e2e_in_tray "$wid" || e2e_fail "minimizing did not hide the window"
icon=$(e2e_wait_tray_icon $T "$pid" "$wid") || e2e_fail "no tray icon of the program"
shot 09-in-tray
xdotool mousemove --window "$icon" 4 4 click --repeat 2 --delay 80 1
e2e_wait $T e2e_mapped "$wid" || e2e_fail "the tray icon did not restore the window"

# ---- options: icons off -----------------------------------------------------------------------
focus_main
shot_changed 10-restored "" "$work/icons-on.png" || e2e_fail "the restored window does not settle"
click 59 10 # "Параметры" in the menu bar
opt=$(dialog "Параметры")
shot 11-options
# the first control that takes the focus is the tree's check box; the icons' one is next
xdotool key Tab space
shot 11-options-changed
xdotool key Return
e2e_wait_gone $T "Параметры" || e2e_fail "the options dialog stayed open"
shot_changed 12-icons-off "$work/icons-on.png" "$work/icons-off.png" ||
    e2e_fail "switching icons off changed nothing"
differs "$work/icons-on.png" "$work/icons-off.png" || e2e_fail "switching icons off changed nothing"

# ---- a new place and size, then close with the question ---------------------------------------
xdotool windowsize --sync "$wid" 760 540 2>/dev/null || xdotool windowsize "$wid" 760 540
xdotool windowmove --sync "$wid" 60 40 2>/dev/null || xdotool windowmove "$wid" 60 40
placed() { [ "$(geometry "$wid" | cut -d' ' -f3-4)" = "760 540" ]; }
e2e_wait $T placed || e2e_fail "the window did not take its new size: $(geometry "$wid")"
left=$(geometry "$wid")
rows=$(sql Group 'SELECT * FROM "Group" ORDER BY ID'; sql Docs 'SELECT * FROM Docs ORDER BY ID')
close_confirmed 13-close-question
option() {
    sed -n '/^\[Options\]/,/^\[/p' "$ini" | sed -n "s/^$1=//p" | head -n1
}
[ "$(option ShowIcon)" = 0 ] || e2e_fail "ShowIcon not stored off: $(cat "$ini")"
[ "$(option ListState)" = 3 ] || e2e_fail "ListState not the table view: $(cat "$ini")"
[ "$(option ConfirmExit)" = 1 ] || e2e_fail "ConfirmExit changed: $(cat "$ini")"
grep -q '^NormPos=' "$ini" || e2e_fail "no placement stored: $(cat "$ini")"

# ---- the next morning: everything as it was left -----------------------------------------------
start
e2e_wait $T sh -c "[ \"\$(xwininfo -id $wid | awk '/Absolute upper-left X/{x=\$4} /Absolute upper-left Y/{y=\$4} /Width:/{w=\$2} /Height:/{h=\$2} END{print x, y, w, h}')\" = '$left' ]" ||
    e2e_fail "placement not restored: left at $left, back at $(geometry "$wid")"
[ "$rows" = "$(sql Group 'SELECT * FROM "Group" ORDER BY ID'; sql Docs 'SELECT * FROM Docs ORDER BY ID')" ] ||
    e2e_fail "the catalogue changed across the restart"
"$prefix/bin/ferlax-db" check "$db" >/dev/null || e2e_fail "the catalogue is not sound"
shot 14-next-start
close_confirmed 15-close-again
echo "PASS"
