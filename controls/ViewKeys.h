// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keys that the tree and the list pass by although Qt's item views would act on them.

#include <QKeyEvent>

namespace ViewKeys {
// Ctrl+Ins, also on the keypad: the window's "add a group", which Qt's item views take for Copy
// as well and answer by putting the current item's text on the clipboard.
inline bool IsCopyInsert(const QKeyEvent* event) {
    return event->key() == Qt::Key_Insert &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
} // namespace ViewKeys
