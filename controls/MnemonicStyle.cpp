// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/MnemonicStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Wraps the running application style so that shortcut underlines depend on the Alt key. One
// installed object is both the style and an application-wide event filter: the filter tracks Alt
// in FAltHeld, styleHint reads that flag, and a change of it repaints the visible windows. Install
// needs an existing QApplication.
void TMnemonicStyle::Install() {
    QStyle* current = QApplication::style();
    if (!current || qobject_cast<TMnemonicStyle*>(current))
        return;
    // The proxy builds its own base style from the name, so it does not depend on the old style
    // object, which setStyle replaces.
    QApplication::setStyle(new TMnemonicStyle(current->name()));
}

TMnemonicStyle::TMnemonicStyle(const QString& key) : QProxyStyle(key) {
    // every key of the program passes here before it reaches its widget
    qApp->installEventFilter(this);
}

int TMnemonicStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    const int base = QProxyStyle::styleHint(hint, option, widget, returnData);
    // Alt only lets the base style's answer through: a base of 0 stays 0.
    if (hint == SH_UnderlineShortcut)
        return FAltHeld ? base : 0;
    return base;
}

bool TMnemonicStyle::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt)
            SetAltHeld(true);
        else if (!(key->modifiers() & Qt::AltModifier))
            SetAltHeld(false); // the release went to another program
        break;
    }
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt)
            SetAltHeld(false);
        break;
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        // The release of Alt may not arrive once focus is elsewhere.
        SetAltHeld(false);
        break;
    default:
        break;
    }
    return QProxyStyle::eventFilter(watched, event);
}

void TMnemonicStyle::SetAltHeld(bool held) {
    if (held == FAltHeld)
        return;
    FAltHeld = held;
    // every shown window draws its labels again, with or without the underlines
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->update();
}
