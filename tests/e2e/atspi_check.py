#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the program's accessible objects through AT-SPI and checks their names.

atspi_check.py main    the main window
atspi_check.py focus   the items focus news name while keys walk the tree and the list
atspi_check.py dialog  the shortcut dialog open over it
"""
import re
import subprocess
import sys
import time

import pyatspi

APP = "Ярлыкарь 1.0"
failures = []


def fail(message):
    failures.append(message)


def find_app():
    deadline = time.time() + 60
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP:
                return app
        time.sleep(0.2)
    sys.exit("FAIL: the program is not on the accessibility bus")


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def role(node):
    return node.getRoleName()


def window(app, title):
    for w in app:
        if w is not None and w.name == title:
            return w
    sys.exit("FAIL: no window %r; windows: %r" % (title, [w.name for w in app]))


CONTROLS = {"push button", "toggle button", "check box", "combo box", "tree", "tree table",
            "list", "table", "text", "entry", "status bar", "progress bar", "menu item",
            "page tab list", "spin button"}


def every_control_named(root):
    for node in walk(root):
        if showing(node) and role(node) in CONTROLS and not node.name.strip():
            fail("a %s without a name (description %r)" % (role(node), node.description))


def check_main(app):
    main = window(app, APP)
    every_control_named(main)
    buttons = {n.name: n.description for n in walk(main)
               if role(n) in ("push button", "toggle button", "check box") and showing(n)}
    expected = ["Раскрыть дерево", "Свернуть дерево", "Добавить узел", "Удалить узел",
                "Редактировать узел", "Переместить узел", "Добавить ярлык", "Удалить ярлык",
                "Редактировать ярлык", "Переместить ярлык", "Крупные значки", "Мелкие значки",
                "Список", "Таблица"]
    for name in expected:
        if name not in buttons:
            fail("no button %r among %r" % (name, sorted(buttons)))
        elif "[" not in buttons[name]:
            fail("button %r: description %r names no key" % (name, buttons[name]))
    trees = [n for n in walk(main) if role(n) in ("tree", "tree table") and showing(n)]
    if [t.name for t in trees] != ["Дерево документов"]:
        fail("tree names: %r" % [t.name for t in trees])
    elif not trees[0].description:
        fail("the tree has no description")
    else:
        check_tree(trees[0])
    lists = [n for n in walk(main) if n.name == "Ярлыки" and role(n) in ("list", "table",
                                                                           "tree table")
             and showing(n)]
    if len(lists) != 1:
        fail("shortcut lists: %r" % [(role(n), n.name) for n in lists])
    else:
        # the demo catalogue's first shortcut: its caption, with the notes and path told too
        items = [(n.name, n.description) for n in walk(lists[0]) if n is not lists[0]]
        described = [d for (name, d) in items if d and "/" in d]
        if not items or not described:
            fail("the list items carry no path: %r" % items[:6])
    check_views(main)
    bars = [n for n in walk(main) if role(n) == "status bar"]
    if len(bars) != 1:
        fail("status bars: %d" % len(bars))
    else:
        texts = [bars[0].getChildAtIndex(i).name for i in range(bars[0].childCount)]
        if len(texts) != 3 or not re.fullmatch(r"\d\d\.\d\d\.\d{4}   \d\d:\d\d:\d\d", texts[2]):
            fail("status panels: %r" % texts)
        if len(texts) > 1 and not texts[1]:
            fail("the system panel has no text")


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def check_tree(tree):
    """The tree's children are its shown nodes, the root first; no header of any kind."""
    nodes = children(tree)
    headers = [(role(n), n.name) for n in nodes if "header" in role(n)]
    if headers:
        fail("the tree exposes a header: %r" % headers)
    if not nodes or nodes[0].name != "Все документы":
        fail("the tree's first item is not its root: %r" % [n.name for n in nodes[:3]])
    others = sorted({role(n) for n in nodes} - {"tree item", "table cell"})
    if others:
        fail("the tree has children that are no tree items: %r" % others)
    for i, n in enumerate(nodes[:50]):
        if n.getIndexInParent() != i:
            fail("tree item %d (%r) says it is child %d" % (i, n.name, n.getIndexInParent()))
            break


def press(main, name):
    for n in walk(main):
        if n.name == name and role(n) in ("push button", "toggle button", "check box"):
            action = n.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("Press", "Toggle"):
                    action.doAction(i)
                    return
    sys.exit("FAIL: no button %r to press" % name)


def shown_list(main, roles, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        shown = [n for n in walk(main) if n.name == "Ярлыки" and role(n) in roles and showing(n)]
        if len(shown) == 1:
            return shown[0]
        time.sleep(0.2)
    return None


def check_views(main):
    """The table view keeps its five columns (caption, notes, path, the times opened and
    added); the picture and list views give one item per shortcut: its caption as name, its
    notes and path as description."""
    press(main, "Таблица")
    table_view = shown_list(main, ("table", "tree table", "tree"))
    if table_view is None:
        fail("the table view is not shown after its button")
        return
    table = table_view.queryTable()
    if table.nColumns != 5:
        fail("the table view has %d columns" % table.nColumns)
        return
    rows = [tuple(table.getAccessibleAt(r, c).name for c in range(3)) for r in range(table.nRows)]
    if not rows:
        fail("the table view shows no shortcut")
        return
    for button in ("Крупные значки", "Мелкие значки", "Список"):
        press(main, button)
        view = shown_list(main, ("list",))
        if view is None:
            fail("%s: no list is shown" % button)
            continue
        items = children(view)
        if len(items) != len(rows):
            fail("%s: %d items for %d shortcuts" % (button, len(items), len(rows)))
            continue
        for i, (item, (caption, notes, path)) in enumerate(zip(items, rows)):
            problem = None
            if role(item) != "list item":
                problem = "role %r" % role(item)
            elif item.name != caption:
                problem = "name %r for %r" % (item.name, caption)
            elif notes not in item.description or path not in item.description:
                problem = "description %r for %r, %r" % (item.description, notes, path)
            elif item.getIndexInParent() != i:
                problem = "index in parent %d" % item.getIndexInParent()
            if problem:
                fail("%s, item %d: %s" % (button, i, problem))
                break
    press(main, "Крупные значки")
    shown_list(main, ("list",))


def check_focus(app):
    """Keys walk the tree and the list; every focus news names the current item of the shown
    view that has the focus, never one of a hidden view or a neighbour."""
    from gi.repository import GLib
    heard = []

    def on_focus(event):
        if not event.detail1 or event.source is None:
            return
        try:
            source = event.source
            heard.append((role(source), source.name, role(source.parent),
                          showing(source.parent) and
                          source.getState().contains(pyatspi.STATE_FOCUSED)))
        except Exception as e:  # an item gone while it is asked
            heard.append(("?", repr(e), "?", False))

    keys = ["F6", "Down", "Down", "F6", "Down", "Right", "F6", "Up"]

    def panes_heard():
        return {h[2] for h in heard if h[0] in ("list item", "tree item", "table cell")}

    deadline = time.time() + 60

    def next_key():
        if keys:
            subprocess.run(["xdotool", "key", keys.pop(0)], check=False)
            return True
        # the news of the keys may come late on a busy machine: listened to until both panes
        # were heard (the bound only ends a failed check), and a moment longer for the last
        if {"tree", "list"} <= panes_heard() or time.time() > deadline:
            GLib.timeout_add(800, lambda: pyatspi.Registry.stop() and False)
            return False
        return True

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(600, next_key)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    items = [h for h in heard if h[0] in ("list item", "tree item", "table cell")]
    panes = {h[2] for h in items}
    if not {"tree", "list"} <= panes:
        fail("focus news did not come from both panes: %r" % heard)
    wrong = [h for h in items if not h[3]]
    if wrong:
        fail("focus news name items that are hidden or not current: %r" % wrong)


def check_dialog(app):
    dialog = window(app, "Ярлык")
    every_control_named(dialog)
    names = {n.name for n in walk(dialog) if showing(n)}
    for name in ("Наименование ярлыка", "Путь до файла", "Примечания", "Обзор", "OK",
                 "Отмена"):
        if name not in names:
            fail("the shortcut dialog has no control named %r" % name)


def main():
    app = find_app()
    what = sys.argv[1] if len(sys.argv) > 1 else "main"
    {"main": check_main, "focus": check_focus, "dialog": check_dialog}[what](app)
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("ok:", what)


if __name__ == "__main__":
    main()
