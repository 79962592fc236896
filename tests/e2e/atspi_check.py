#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the program's accessible objects through AT-SPI and checks their names.

atspi_check.py main    the main window
atspi_check.py dialog  the shortcut dialog open over it
"""
import re
import sys
import time

import pyatspi

APP = "Ярлыкарь 1.0"
failures = []


def fail(message):
    failures.append(message)


def find_app():
    deadline = time.time() + 20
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
        items = [n.name for n in walk(trees[0]) if role(n) in ("tree item", "table cell")]
        if "Все документы" not in items:
            fail("the tree does not expose its root: %r" % items[:10])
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
    bars = [n for n in walk(main) if role(n) == "status bar"]
    if len(bars) != 1:
        fail("status bars: %d" % len(bars))
    else:
        texts = [bars[0].getChildAtIndex(i).name for i in range(bars[0].childCount)]
        if len(texts) != 3 or not re.fullmatch(r"\d\d\.\d\d\.\d{4}   \d\d:\d\d:\d\d", texts[2]):
            fail("status panels: %r" % texts)
        if len(texts) > 1 and not texts[1]:
            fail("the system panel has no text")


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
    {"main": check_main, "dialog": check_dialog}[what](app)
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("ok:", what)


if __name__ == "__main__":
    main()
