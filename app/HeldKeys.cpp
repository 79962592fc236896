// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HeldKeys.h"
#include "catalog/store/BusyWait.h"
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

// QtGui's own path of a key press through the shortcut map, the one QTest's key clicks take:
// the focused object is asked first (ShortcutOverride), then the window's shortcuts; true when
// a shortcut took the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

void InstallHeldKeyReplay() {
    TInputHold::SetKeyReplay([](QObject* receiver, const QEvent& event) {
        const auto& key = static_cast<const QKeyEvent&>(event);
        QWindow* window = qobject_cast<QWindow*>(receiver);
        if (!window)
            if (auto* widget = qobject_cast<QWidget*>(receiver))
                window = widget->window()->windowHandle();
        if (!window)
            return false;
        return qt_sendShortcutOverrideEvent(window, ulong(key.timestamp()), key.key(),
                                            key.modifiers(), key.text(), key.isAutoRepeat(),
                                            ushort(key.count()));
    });
}
