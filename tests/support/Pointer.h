// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pointer entering and leaving a widget, as the window system reports them.

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

inline void PointerEnters(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
}

inline void PointerLeaves(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}
