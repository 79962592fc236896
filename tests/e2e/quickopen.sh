#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quick-open box from another program: with a text editor focused, the desktop-wide key
# (an X11 grab) shows the box, three letters and Enter open the document through its desktop
# handler in a throw-away XDG environment; a second press closes the box; `ferlax --quick-open`
# and `ferlax --open ID` reach the running program, and --quick-open starts one in the tray
# when none runs. Run inside harness.sh --tray.
E2E_HARNESS_LIB=1 source "${E2E_HARNESS:-$(dirname "$0")/harness.sh}"
bin=${FERLAX_BIN_DIR:?}
artefacts=${E2E_ARTEFACTS:-.}
T=$E2E_TIMEOUT
title="Ярлыкарь 1.0"
box_title="Найти ярлык — Ярлыкарь"
for tool in sqlite3 update-mime-database; do
    command -v $tool >/dev/null || { echo "no $tool: skipped" >&2; exit 77; }
done
[ -x "$bin/ferlax" ] || e2e_fail "no $bin/ferlax"

e2e_home
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$home"' EXIT

# ---- a document type with a handler that records what it was asked to open -----------------
export XDG_DATA_DIRS=/usr/share XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
opened=$home/opened.txt
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$opened" >"$home/handler.sh"
chmod +x "$home/handler.sh"
mkdir -p "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/mime/packages/x-dayplan.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-dayplan">
    <comment>Day plan</comment>
    <glob pattern="*.dayplan"/>
  </mime-type>
</mime-info>
XML
update-mime-database "$XDG_DATA_HOME/mime" >/dev/null 2>&1 || e2e_fail "update-mime-database"
cat >"$XDG_DATA_HOME/applications/dayplan-handler.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Day plan handler
Exec=$home/handler.sh %f
MimeType=application/x-dayplan;
NoDisplay=true
DESKTOP
mkdir -p "$XDG_CONFIG_HOME"
printf '[Default Applications]\napplication/x-dayplan=dayplan-handler.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"

# ---- the catalogue: the demo's, and two plans ----------------------------------------------------
cat_dir=$home/catalogue
e2e_demo_catalogue "$bin" "$cat_dir"
mkdir -p "$home/docs"
echo plan >"$home/docs/quarter.dayplan"
echo plan >"$home/docs/week.dayplan"
sqlite3 "$cat_dir/DB/Docs.db" \
    "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(-1, 'Quarterly plan', '$home/docs/quarter.dayplan', '');
     INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(-1, 'Weekly plan', '$home/docs/week.dayplan', '');" ||
    e2e_fail "adding the plans"
week_id=$(sqlite3 "$cat_dir/DB/Docs.db" "SELECT ID FROM Docs WHERE Name = 'Weekly plan'")
printf '[Options]\nConfirmExit=0\n' >"$cat_dir/Ferlax.ini"
(cd "$cat_dir" && exec "$bin/ferlax") 2>"$home/stderr.txt" &
pid=$!
pids+=($pid)
wid=$(e2e_wait_window "$T" "$title") || e2e_fail "the main window did not appear"
e2e_wait "$T" e2e_focused "$wid" || e2e_fail "the main window did not get the focus"
xdotool windowminimize "$wid"
e2e_wait "$T" e2e_in_tray "$wid" || e2e_fail "minimizing did not hide the window"

# ---- another program has the focus -------------------------------------------------------------
if command -v mousepad >/dev/null; then
    echo draft >"$home/scratch.txt"
    mousepad --disable-server "$home/scratch.txt" >"$home/mousepad.txt" 2>&1 &
    other_title='.*scratch\.txt.*'
else
    "${E2E_OTHER_WINDOW:?neither mousepad nor a window of the tests}" >/dev/null 2>&1 &
    other_title=${E2E_OTHER_TITLE:?}
fi
pids+=($!)
other=$(e2e_wait_window "$T" "$other_title") || e2e_fail "the other program's window did not appear"
e2e_focus "$other"
e2e_wait "$T" e2e_focused "$other" || e2e_fail "the other program did not get the focus"

# ---- the key, three letters and Enter open the document ---------------------------------------
xdotool key ctrl+alt+space
box=$(e2e_wait_window "$T" "$box_title") || e2e_fail "the key showed no quick-open box"
e2e_wait "$T" e2e_focused "$box" || e2e_fail "the quick-open box did not take the focus"
xdotool type --delay 60 "qua"
e2e_screenshot "$artefacts/e2e-quickopen-box.png"
xdotool key Return
e2e_wait "$T" test -s "$opened" || e2e_fail "Enter in the box opened nothing"
[ "$(cat "$opened")" = "$home/docs/quarter.dayplan" ] || e2e_fail "the handler got: $(cat "$opened")"
e2e_wait "$T" e2e_unmapped "$box" || e2e_fail "the box stayed after Enter"

# ---- a second press while the box is shown closes it -------------------------------------------
e2e_focus "$other"
e2e_wait "$T" e2e_focused "$other" || e2e_fail "the other program did not get the focus back"
xdotool key ctrl+alt+space
e2e_wait "$T" e2e_mapped "$box" || e2e_fail "the second use of the key showed no box"
e2e_wait "$T" e2e_focused "$box" || e2e_fail "the box did not take the focus the second time"
xdotool key ctrl+alt+space
e2e_wait "$T" e2e_unmapped "$box" || e2e_fail "a press while the box was shown did not close it"

# ---- the command line reaches the running program ---------------------------------------------
(cd "$cat_dir" && "$bin/ferlax" --quick-open) || e2e_fail "--quick-open failed: $?"
e2e_wait "$T" e2e_mapped "$box" || e2e_fail "--quick-open showed no box"
e2e_wait "$T" e2e_focused "$box" || e2e_fail "--quick-open's box did not take the focus"
xdotool key Escape
e2e_wait "$T" e2e_unmapped "$box" || e2e_fail "Esc did not close the box"
: >"$opened"
(cd "$cat_dir" && "$bin/ferlax" --open "$week_id") || e2e_fail "--open $week_id failed"
e2e_wait "$T" test -s "$opened" || e2e_fail "--open opened nothing"
[ "$(cat "$opened")" = "$home/docs/week.dayplan" ] || e2e_fail "--open opened: $(cat "$opened")"
(cd "$cat_dir" && "$bin/ferlax" --open 987654 2>"$home/none.txt")
[ $? = 1 ] || e2e_fail "--open of no shortcut did not exit 1"
grep -q 987654 "$home/none.txt" || e2e_fail "--open of no shortcut said: $(cat "$home/none.txt")"
e2e_in_tray "$wid" || e2e_fail "the window left the tray"

# ---- --quick-open with no program running starts one in the tray -----------------------------
second=$home/second
e2e_demo_catalogue "$bin" "$second"
(cd "$second" && exec "$bin/ferlax" --quick-open) 2>"$home/second.txt" &
pids+=($!)
# the first program's box and window are hidden: a box on screen is the started program's
box2=$(e2e_wait_window "$T" "$box_title") ||
    { e2e_windows >&2; cat "$home/second.txt" >&2; e2e_fail "--quick-open started no box"; }
[ "$box2" != "$box" ] || e2e_fail "the first program showed its box"
e2e_wait "$T" e2e_focused "$box2" || e2e_fail "the started program's box did not take the focus"
e2e_screenshot "$artefacts/e2e-quickopen-started.png"
e2e_window "$title" >/dev/null && e2e_fail "the started program showed its window"
# its key is the first program's: said once, on stderr
[ "$(grep -c "занята другой программой" "$home/second.txt")" = 1 ] ||
    e2e_fail "the taken key was not said once: $(cat "$home/second.txt")"
grep -q "занята" "$home/stderr.txt" && e2e_fail "the first program's key was said taken"
exit 0
